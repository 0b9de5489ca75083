// Where the window finds its configuration file.
#pragma once
#include <string>

namespace pramek::gui {

// --config, else $PRAMEK_CONFIG, else "vekcfg.txt" in the parent of the working
// directory; when that file does not exist, the configuration shipped beside the
// program or installed with it; when none exists, the parent-folder path (so the
// start-up error names it).
std::string findWindowConfig(const std::string& requested, const char* environment,
                             const std::string& workingDirectory,
                             const std::string& programDirectory);

// The parent of `directory` followed by "/vekcfg.txt" ("/vekcfg.txt" for the root).
std::string parentFolderConfig(const std::string& directory);

}  // namespace pramek::gui
