/*
 * Turns text files of several encodings into lists of lines and writes such lists back as
 * UTF-16LE. Loading for the workbench picks the encoding from the leading bytes and a trial
 * decode, refuses over-long or undecodable input, and splits what is left into non-empty lines.
 * Work files take a separate path that keeps empty lines, so their line positions survive a write
 * and a read. Failures come back as message text, not exceptions, and the functions share no state
 * between calls.
 */
#include "workbench_io.h"

#include <iconv.h>

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace pramek::gui {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// CP949 bytes to text; false on a byte sequence the code page does not have.
bool fromCp949(const QByteArray& bytes, QString& out) {
  iconv_t cd = iconv_open("UTF-8", "CP949");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Two bytes out per byte in is ample: ASCII stays one byte, and a two-byte Hangul syllable
  // becomes three.
  QByteArray buffer(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.constData());
  size_t inLeft = static_cast<size_t>(bytes.size());
  char* outp = buffer.data();
  size_t outLeft = static_cast<size_t>(buffer.size());
  const size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) return false;
  out = QString::fromUtf8(buffer.constData(), buffer.size() - static_cast<qsizetype>(outLeft));
  return true;
}

// Splits at CR LF, LF and lone CR, dropping empty pieces.
QStringList splitLines(const QString& text) {
  QStringList out;
  qsizetype start = 0;
  const qsizetype n = text.size();
  // The pass at i == n closes a last line without a line end. In "a\r\nb" the CR yields "a" and
  // moves start to 2, so the LF at 2 finds an empty piece and adds nothing.
  for (qsizetype i = 0; i <= n; ++i) {
    if (i == n || text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')) {
      if (i > start) out << text.mid(start, i - start);
      start = i + 1;
    }
  }
  return out;
}

// The longest run between line ends, in units of `unit` bytes.
qsizetype longestLine(const QByteArray& bytes, int unit) {
  qsizetype best = 0, run = 0;
  for (qsizetype i = 0; i + unit - 1 < bytes.size(); i += unit) {
    const bool lf = bytes[i] == '\n' || bytes[i] == '\r';
    // In UTF-16LE the high byte must be zero too: U+AC0A is stored as 0A AC and is a syllable, not
    // a line end.
    const bool end = lf && (unit == 1 || bytes[i + 1] == '\0');
    if (end) {
      run = 0;
    } else {
      run += unit;
      best = std::max(best, run);
    }
  }
  return best;
}

}  // namespace

LoadedText readWorkbenchText(const QString& path) {
  LoadedText t;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    t.error = u("파일을 열지 못했습니다.");
    return t;
  }
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    t.error = u("파일을 열지 못했습니다.");
    return t;
  }
  QString text;
  // FF can begin neither UTF-8 nor a CP949 character, so this test takes no text from the other
  // branch.
  if (!bytes.isEmpty() && static_cast<unsigned char>(bytes[0]) == 0xFF) {
    t.encoding = TextEncoding::Utf16;
    if (bytes.size() % 2 != 0) {
      t.error = u("UTF-16 파일이 잘려 있습니다 (바이트 수가 홀수입니다).");
      return t;
    }
    const QByteArray body = bytes.mid(2);
    // Runs here grow by two bytes, so the longest line accepted is 65534 bytes, or 32767 UTF-16
    // units.
    if (longestLine(body, 2) > kWorkbenchLineLimit) {
      t.error = u("%1바이트보다 긴 줄이 있어 불러오지 않았습니다.").arg(kWorkbenchLineLimit);
      return t;
    }
    auto decode = QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result is assigned to a QString, so hasError() has to be
    // asked afterwards. Stateless makes a sequence cut off at the end count as an error.
    text = decode(body);
    if (decode.hasError() || text.contains(QChar(0))) {
      t.error = u("텍스트 파일이 아닙니다 (UTF-16으로 읽을 수 없는 내용).");
      return t;
    }
  } else {
    if (bytes.contains('\0')) {
      t.error = u("텍스트 파일이 아닙니다 (이진 파일).");
      return t;
    }
    if (longestLine(bytes, 1) > kWorkbenchLineLimit) {
      t.error = u("%1바이트보다 긴 줄이 있어 불러오지 않았습니다.").arg(kWorkbenchLineLimit);
      return t;
    }
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // UTF-8 is tried before CP949 because its rules are stricter: "가" in CP949 is B0 A1, and B0
    // cannot start a UTF-8 character.
    QString asUtf8 = decode(bom ? bytes.mid(3) : bytes);
    // A byte-order mark settles the encoding, so bad bytes after it are reported below instead of
    // being retried as CP949.
    if (bom || !decode.hasError()) {
      // Plain ASCII is valid in both; it reads the same either way, so it counts as ANSI.
      bool ascii = !bom;
      for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
      t.encoding = ascii ? TextEncoding::Ansi : TextEncoding::Utf8;
      text = asUtf8;
      if (bom && decode.hasError()) {
        t.error = u("UTF-8 파일에 읽을 수 없는 바이트가 있습니다.");
        return t;
      }
    } else {
      t.encoding = TextEncoding::Ansi;
      if (!fromCp949(bytes, text)) {
        t.error = u("텍스트 파일이 아닙니다 (CP949로도 UTF-8로도 읽을 수 없는 바이트).");
        return t;
      }
    }
  }
  t.lines = splitLines(text);
  return t;
}

bool readWorkFile(const QString& path, QStringList& lines, QString& error) {
  lines.clear();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    error = f.errorString();
    return false;
  }
  QByteArray bytes = f.readAll();
  if (bytes.startsWith("\xFF\xFE")) bytes.remove(0, 2);
  if (bytes.size() % 2 != 0) {
    error = u("작업 파일이 UTF-16 텍스트가 아닙니다.");
    return false;
  }
  auto decode = QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
  QString text = decode(bytes);
  if (decode.hasError() || text.contains(QChar(0))) {
    error = u("작업 파일이 UTF-16 텍스트가 아닙니다.");
    return false;
  }
  text.replace(u("\r\n"), u("\n"));
  // "a\r\n\r\nb\r\n" splits into "a", "", "b", "". An empty file gives one empty piece, which is
  // dropped below, leaving no lines.
  lines = text.split(QLatin1Char('\n'));
  // The last line end closes the last line; it does not open another one.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return true;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString& error) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    error = f.errorString();
    return false;
  }
  if (f.write(bytes) != bytes.size()) {
    error = f.errorString();
    f.cancelWriting();
    return false;
  }
  // The target is replaced only here; returning earlier discards the temporary file.
  if (!f.commit()) {
    error = f.errorString();
    return false;
  }
  return true;
}

bool writeWorkFile(const QString& path, const QStringList& lines, QString& error) {
  QByteArray bytes("\xFF\xFE", 2);
  QString text;
  for (const QString& l : lines) text += l + u("\r\n");
  // size() counts UTF-16 units of two bytes each. On a little-endian machine the single line "가"
  // gives FF FE 00 AC 0D 00 0A 00.
  bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  return writeFileAtomically(path, bytes, error);
}

}  // namespace pramek::gui
