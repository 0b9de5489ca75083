// Subcommands of pramek beyond plain text analysis.
#pragma once
#include <CLI/CLI.hpp>

#include "cli_common.h"

namespace pramek::cli {

struct CommandContext {
  EngineOptions& engine;
  bool ran = false;   // a subcommand ran
  int status = 0;     // its exit status
};

// Adds every subcommand to `app`; their callbacks set ctx.ran and ctx.status.
void registerCommands(CLI::App& app, CommandContext& ctx);
// pramek eval (scoring against gold corpora).
void registerEvalCommand(CLI::App& app, CommandContext& ctx);

}  // namespace pramek::cli
