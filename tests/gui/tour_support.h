// The picture tours' shared part: the arguments, the folder the pictures go to, and saving
// one widget's own rendering there (a picture that cannot be written fails the tour).
#pragma once
#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>
#include <cstdio>

#include "dialog_units.h"

namespace pramek::gui::tour {

inline QString outDir;
inline int failures = 0;

inline void save(QWidget* w, const char* name) {
  QApplication::processEvents();
  const QString path = outDir + "/" + QString::fromUtf8(name) + ".png";
  if (!w->grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    ++failures;
  } else {
    std::printf("%s\n", qPrintable(path));
  }
}

// Checks for CONFIG OUTDIR, makes OUTDIR and sets the Korean font; false (usage printed)
// when the arguments are wrong.
inline bool begin(QApplication& app, int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CONFIG OUTDIR\n", argv[0]);
    return false;
  }
  outDir = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(outDir);
  app.setFont(koreanFont(10));
  return true;
}

}  // namespace pramek::gui::tour
