/*
 * Converts the dictionary between CP949 bytes on disk and QString, creating an absent file on
 * reading and refusing on writing a text that the code page cannot hold.
 */
#include "user_dictionary.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace pramek::gui {

bool readUserDictionary(const QString& path, QString& text, QString& error) {
  text.clear();
  QFile file(path);
  if (!file.exists()) {
    QSaveFile created(path);
    if (!created.open(QIODevice::WriteOnly) || !created.commit()) {
      error = created.errorString();
      return false;
    }
  }
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return false;
  }
  const QByteArray bytes = file.readAll();
  QStringDecoder decode("CP949");
  text = decode(bytes);
  return true;
}

bool writeUserDictionary(const QString& path, const QString& text, QString& error) {
  QStringEncoder encode("CP949", QStringConverter::Flag::Stateless);
  const QByteArray bytes = encode(text);
  if (encode.hasError()) {
    // Name the first character that does not survive the code page.
    QStringDecoder decode("CP949");
    // A character that cannot be encoded comes back as a replacement, so the first position where
    // the round trip differs from the text is the one to report.
    const QString back = decode(bytes);
    qsizetype i = 0;
    while (i < text.size() && i < back.size() && text[i] == back[i]) ++i;
    // A surrogate pair is quoted with both its units, as they form one character.
    const QString ch = i < text.size() ? text.mid(i, text[i].isHighSurrogate() ? 2 : 1) : QString();
    error = QString::fromUtf8("'%1' 문자는 사전의 코드 페이지(CP949)에 없습니다").arg(ch);
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace pramek::gui
