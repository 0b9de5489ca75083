// pramek: Korean morphological analysis, tagging and dependency parsing from the shell.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "api/engine_impl.h"
#include "api/options_impl.h"
#include "batch/input_stream.h"
#include "cli_common.h"
#include "cli_commands.h"

using namespace pramek;
using namespace pramek::cli;

namespace {

struct TextOptions {
  std::vector<std::string> texts;
  bool detail = false;
  bool dependency = false;
  // Only "cp949" selects CP949 in runText. Other text would mean UTF-8, but the option's IsMember
  // check already limits it to the two spellings.
  std::string encoding = "utf8";
};

// Analyzes one line and writes its result (and extras) to standard output.
void analyzeLine(api::Engine& engine, const std::string& line, std::size_t lineNumber,
                 const TextOptions& opt, Encoding inputEnc, Encoding enc, api::TextLine& out) {
  api::analyzeTextLine(engine, toEngine(line, inputEnc, lineNumber), opt.detail, opt.dependency, out);
  std::cout << fromEngine(out.text, enc);
  // The two extras are printed only when filled, in the fixed order result, dependency tree,
  // detail. An empty one leaves no blank line behind.
  if (!out.dependency.empty()) std::cout << fromEngine(out.dependency, enc);
  if (!out.detail.empty()) std::cout << fromEngine(out.detail, enc);
}

// Gives the process exit status: 1 when the engine cannot be opened or when reading or writing
// fails, otherwise 0. A read failure does not undo the lines already analyzed and printed.
int runText(const EngineOptions& engineOpt, const TextOptions& opt) {
  Encoding enc = opt.encoding == "cp949" ? Encoding::Cp949 : Encoding::Utf8;
  EngineOptions eo = engineOpt;
  // The dependency listing forces style 4 over whatever --style asked for. It is set on a copy,
  // because the caller's options are const, and before openEngine, which takes the style from that
  // copy.
  if (opt.dependency) eo.style = 4;
  auto engine = openEngine(eo, "pramek");
  if (!engine) return 1;
  int status = 0;
  api::TextLine result;
  if (!opt.texts.empty()) {
    std::string joined;
    for (std::size_t i = 0; i < opt.texts.size(); ++i) {
      if (i) joined += ' ';
      joined += opt.texts[i];
    }
    analyzeLine(*engine, joined, 1, opt, enc, enc, result);
  } else {
    // A byte-order mark (UTF-8, UTF-16LE or UTF-16BE) at the start tells the encoding.
    InputStream in;
    std::string error;
    // The duplicate gives the stream a descriptor of its own, so descriptor 0 does not depend on
    // how that stream is later closed. The encoding passed here is the one for input without a
    // byte-order mark.
    if (!openInputStream(::dup(0), enc == Encoding::Cp949 ? TextEncoding::Cp949 : TextEncoding::Utf8,
                         GuessEncoding::No, in, error)) {
      std::cerr << "pramek: standard input: " << error << "\n";
      status = 1;
    } else {
      // Input and output encodings may differ: with --encoding cp949 and input opened as UTF-8,
      // lines are decoded as UTF-8 while results are still written as CP949.
      const Encoding inputEnc = in.encoding == TextEncoding::Utf8 ? Encoding::Utf8 : Encoding::Cp949;
      // getline allocates this buffer and enlarges it as needed, reusing it from line to line.
      // That is why it is freed once, after the loop, and why each line is copied out of it.
      char* buf = nullptr;
      std::size_t cap = 0;
      ssize_t len;
      std::size_t n = 0;
      while ((len = ::getline(&buf, &cap, in.file)) >= 0) {
        // Built from the returned length rather than as a C string, so a NUL byte inside the line
        // does not cut it short.
        std::string line(buf, static_cast<std::size_t>(len));
        // The LF has to go first, since the CR is at the end only after that: "abc\r\n" becomes
        // "abc\r", then "abc". A last line without LF passes unchanged, and an empty line is still
        // analyzed and counted.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        analyzeLine(*engine, line, ++n, opt, inputEnc, enc, result);
      }
      std::free(buf);
      // getline returns -1 at the end of input as well as on a read error; ferror tells the two
      // apart.
      if (std::ferror(in.file)) {
        std::cerr << "pramek: error reading standard input\n";
        status = 1;
      }
    }
  }
  // Output is buffered, so a full disk or closed pipe may show only when it is flushed. Testing
  // the stream before the flush could miss the failure and return 0.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "pramek: error writing standard output\n";
    status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"pramek: Korean morphological analysis, tagging and dependency parsing.\n"
               "Analyzes the TEXT given, or standard input line by line, and writes the\n"
               "result in the configured output style (UTF-8 by default).",
               "pramek"};
  EngineOptions engineOpt;
  TextOptions textOpt;
  app.footer(std::string(kOutputLabelsHelp) + "\n" +
             "Configuration keys (vekcfg.txt lines \"KEY VALUE\", or --set KEY=VALUE):\n" +
             api::optionTableText());
  app.add_option("--config", engineOpt.configPath,
                 "configuration file (default: $PRAMEK_CONFIG, then the shipped one)");
  // Without allow_extra_args(false) a vector option would also swallow the words after it: in
  // "--set A=1 text", "text" must stay a positional argument. TakeAll keeps the values of all
  // repetitions.
  app.add_option("--set", engineOpt.overrides,
                 "override a configuration key for this run, KEY=VALUE (repeatable)")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--style", engineOpt.style, "output style 0-6 (FILE_OUT_STYLE)")
      ->check(CLI::Range(0, 6));
  app.add_option("--sense-context", engineOpt.senseContext,
                 "homograph choice from the whole sentence after tagging: 1 on (when the "
                 "dictionary has the model), 0 the tagger's own choice (sense_context)")
      ->check(CLI::Range(0, 1));
  app.add_flag("--detail", textOpt.detail, "add status labels and the candidate listing");
  app.add_flag("--dependency", textOpt.dependency,
               "print the dependency tree (heads and relation codes) after each line");
  app.add_option("--encoding", textOpt.encoding, "input and output encoding")
      ->check(CLI::IsMember({"utf8", "cp949"}));
  app.add_option("text", textOpt.texts, "text to analyze (default: standard input)");
  bool showVersion = false;
  app.add_flag("--version", showVersion,
               "print the engine and learned-dictionary versions and exit");

  CommandContext ctx{engineOpt};
  registerCommands(app, ctx);
  registerEvalCommand(app, ctx);
  // Zero subcommands must stay allowed, since plain text analysis and --version run without one.
  app.require_subcommand(0, 1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help requests arrive here too, as CLI11 reports them by exception. exit() prints the help or
    // the error and returns the matching status, 0 for help.
    return app.exit(e);
  }
  // A command that ran decides the exit status alone; neither the version output nor the text
  // analysis follows it.
  if (ctx.ran) return ctx.status;
  if (showVersion) {
    // Printed before the engine is opened, so this version appears even when the dictionary cannot
    // be loaded. The second line needs a loaded engine.
    std::cout << "pramek engine " << engineVersion() << "\n";
    auto engine = openEngine(engineOpt, "pramek");
    if (!engine) return 1;
    std::cout << "learned dictionary " << engine->resources().learnedVersion() << "\n";
    return 0;
  }
  return runText(engineOpt, textOpt);
}
