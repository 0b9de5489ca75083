// Files of the correction workbench: reading a loaded text in any of its encodings, and
// writing the work file so that the previous one survives any failure.
#pragma once
#include <QString>
#include <QStringList>

namespace pramek::gui {

enum class TextEncoding { Utf16, Ansi, Utf8 };

struct LoadedText {
  TextEncoding encoding = TextEncoding::Ansi;
  QStringList lines;  // non-empty lines only, without their line ends
  QString error;      // set when the file cannot be taken in; lines are then empty
};

// The longest line taken in, in bytes of the file's own encoding. Longer lines make the
// whole file refused: cutting one would silently lose part of a sentence.
constexpr qsizetype kWorkbenchLineLimit = 65535;

// Reads `path`: UTF-16LE when its first byte is FF, UTF-8 when it starts with the UTF-8
// byte-order mark or decodes as UTF-8 throughout, CP949 otherwise. CR LF, LF and lone CR
// all end a line. NUL bytes (outside UTF-16) or undecodable bytes mean a binary file.
LoadedText readWorkbenchText(const QString& path);

// The lines of a work file (UTF-16LE, byte-order mark optional), empty lines kept.
// False when the file is not a readable UTF-16 text.
bool readWorkFile(const QString& path, QStringList& lines, QString& error);

// Writes `lines` (each followed by CR LF) as UTF-16LE with a byte-order mark into `path`
// through a temporary file renamed over it; the old file stays whole on any failure.
bool writeWorkFile(const QString& path, const QStringList& lines, QString& error);

// UTF-8 bytes written atomically in the same way (exports).
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString& error);

}  // namespace pramek::gui
