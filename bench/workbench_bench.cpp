// The correction workbench on a 10,000-sentence file: loading it into the sentence list,
// and stepping to the next sentence (analysis, eojeol list, log pane and marks).
// Runs on the offscreen platform; the configuration is PRAMEK_CONFIG or the built one.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <cstdlib>

#include "workbench.h"

using namespace pramek::gui;

namespace {

QString configPath() {
  const char* env = std::getenv("PRAMEK_CONFIG");
  return env ? QString::fromLocal8Bit(env) : QStringLiteral(PRAMEK_BINARY_DIR "/dict/vekcfg.txt");
}

struct Fixture {
  QTemporaryDir dir;
  QString path;
  QTabWidget tabs;
  QTreeWidget sentences, eojeols;
  QTextEdit log;
  QPlainTextEdit result;
  std::unique_ptr<Workbench> wb;
  Fixture() {
    path = dir.path() + "/big.txt";
    const char* base[] = {"아버지가 방에 들어가신다.", "나는 학교에 간다.", "사과를 먹었다.",
                          "오늘은 날씨가 맑고 바람이 시원하게 분다.", "그는 어제 서울에서 친구를 만났다."};
    QByteArray text;
    for (int i = 0; i < 10000; ++i) text += QByteArray(base[i % 5]) + "\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    sentences.setColumnCount(2);
    eojeols.setColumnCount(2);
    // Shown, as in the window, so that the views lay out their rows.
    sentences.resize(900, 600);
    eojeols.resize(900, 600);
    sentences.show();
    eojeols.show();
    log.show();
    tabs.addTab(new QWidget, "0");
    tabs.addTab(new QWidget, "1");
    tabs.addTab(new QWidget, "2");
    wb = std::make_unique<Workbench>(Workbench::Controls{&tabs, &sentences, &eojeols, &log, &result},
                                     Workbench::Hooks{}, configPath());
  }
};

Fixture* fixture = nullptr;

void BM_Load10000Sentences(benchmark::State& state) {
  for (auto _ : state) {
    fixture->wb->loadFile(fixture->path, true);
    QApplication::processEvents();  // the list's own layout and paint
    benchmark::DoNotOptimize(fixture->sentences.topLevelItemCount());
  }
}
BENCHMARK(BM_Load10000Sentences)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NextSentence(benchmark::State& state) {
  fixture->wb->loadFile(fixture->path, true);
  fixture->wb->analyzeNextSentence();  // the engine starts here
  for (auto _ : state) {
    fixture->wb->analyzeNextSentence();
    QApplication::processEvents();
  }
  state.counters["row"] = fixture->wb->currentRow;
}
BENCHMARK(BM_NextSentence)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Fixture f;
  fixture = &f;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  fixture = nullptr;
  return 0;
}
