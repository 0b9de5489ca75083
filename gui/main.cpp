// pramek-gui: the desktop window of the analyser.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <cstdlib>

#include "dialog_units.h"
#include "main_window.h"
#include "startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("pramek-gui"));
  QApplication::setApplicationDisplayName(QStringLiteral("Pramek"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/pramek.svg")));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Pramek: Korean tagging in a window."));
  parser.addHelpOption();
  QCommandLineOption config(QStringList{QStringLiteral("config")},
                            QStringLiteral("Configuration file (default: $PRAMEK_CONFIG, then "
                                           "vekcfg.txt in the parent of the working folder, "
                                           "then the installed one)."),
                            QStringLiteral("FILE"));
  parser.addOption(config);
  parser.process(app);

  const std::string path = pramek::gui::findWindowConfig(
      parser.value(config).toStdString(), std::getenv("PRAMEK_CONFIG"),
      QDir::currentPath().toStdString(), QCoreApplication::applicationDirPath().toStdString());
  app.setFont(pramek::gui::koreanFont(10));
  pramek::gui::MainWindow window(QString::fromStdString(path));
  window.show();
  return app.exec();
}
