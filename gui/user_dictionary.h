// The user dictionary file of the options dialog: text in the engine's code page (CP949),
// which the analyzer reads as it is.
#pragma once
#include <QString>

namespace pramek::gui {

// Reads the file as text; a missing file is created empty first. False with `error`
// when it can be neither read nor created (`text` is then empty).
bool readUserDictionary(const QString& path, QString& text, QString& error);
// Writes `text` in the code page, replacing the file atomically. False with `error`, and
// the file untouched, when it cannot be written or `text` holds a character the code
// page lacks (the analyzer could not read it back).
bool writeUserDictionary(const QString& path, const QString& text, QString& error);

}  // namespace pramek::gui
