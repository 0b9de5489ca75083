#include "cli_commands.h"

namespace pramek::cli {

void registerCommands(CLI::App& app, CommandContext& ctx) {
  (void)app;
  (void)ctx;
}

}  // namespace pramek::cli
