// pramek-gui: the desktop window of the analyzer.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>
#include <string>

#include "dialog_units.h"
#include "main_window.h"
#include "startup.h"
#include "workbench.h"

namespace {

// Looks through the raw arguments before any application object exists, so that main() can choose
// which kind to create.
bool asksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all") return true;
  }
  return false;
}

// Shared by both parsers in main(), so that the usage text and the real parse know the same
// options.
void describe(QCommandLineParser& parser, QCommandLineOption& config) {
  parser.setApplicationDescription(QStringLiteral("Pramek: Korean tagging in a window."));
  parser.addHelpOption();
  parser.addOption(config);
  parser.addPositionalArgument(QStringLiteral("files"),
                               QStringLiteral("Files to open, as if dropped on the window."),
                               QStringLiteral("[files...]"));
}

}  // namespace

int main(int argc, char** argv) {
  QCommandLineOption config(QStringList{QStringLiteral("config")},
                            QStringLiteral("Configuration file (default: $PRAMEK_CONFIG, then "
                                           "vekcfg.txt in the parent of the working folder, "
                                           "then the installed one)."),
                            QStringLiteral("FILE"));
  if (asksForHelp(argc, argv)) {
    // The usage needs no display.
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pramek-gui"));
    QCommandLineParser parser;
    describe(parser, config);
    // process() prints the usage and ends the program on a help option, so the return below is
    // only a fallback.
    parser.process(core);
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("pramek-gui"));
  QApplication::setApplicationDisplayName(QStringLiteral("Pramek"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/pramek.svg")));
  QCommandLineParser parser;
  describe(parser, config);
  parser.process(app);

  // The option's value is empty and getenv() gives null when that source is not set.
  // applicationDirPath() needs the application object created above.
  const std::string path = pramek::gui::findWindowConfig(
      parser.value(config).toStdString(), std::getenv("PRAMEK_CONFIG"),
      QDir::currentPath().toStdString(), QCoreApplication::applicationDirPath().toStdString());
  app.setFont(pramek::gui::koreanFont(10));
  // The constructor already starts the engine thread, but the worker's answer is queued to this
  // thread and waits for exec(), so the engineStarted connections below are made in time.
  pramek::gui::MainWindow window(QString::fromStdString(path));
  window.show();
  // Files named on the command line (the desktop's "open with") arrive as a drop once
  // the engine is up.
  QStringList files;
  // Made absolute against the working folder at launch, since the names are used only later:
  // notes.txt given in /data becomes /data/notes.txt.
  for (const QString& f : parser.positionalArguments()) files << QFileInfo(f).absoluteFilePath();
  // The workbench remembers its last file; a newer work file of it is offered for resume.
  window.workbench()->stateFile =
      QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/workbench.ini");
  // Files on the command line take the place of the offer to resume. Neither handler looks at the
  // ready flag, and the single-shot connection runs it once at most.
  if (!files.isEmpty())
    QObject::connect(&window, &pramek::gui::MainWindow::engineStarted, &window,
                     [&window, files] { window.handleDroppedPaths(files); }, Qt::SingleShotConnection);
  else
    QObject::connect(&window, &pramek::gui::MainWindow::engineStarted, &window,
                     [&window] { window.workbench()->offerResume(); }, Qt::SingleShotConnection);
  return app.exec();
}
