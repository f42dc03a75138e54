#include "platform/sound/sound_file_lookup.h"

#include <system_error>

#ifndef MORVESTA_DATA_DIR
#error "MORVESTA_DATA_DIR must name the installed data folder"
#endif
#ifndef MORVESTA_DATA_DIR_FROM_BIN
#error "MORVESTA_DATA_DIR_FROM_BIN must lead from the binary's folder to the data folder"
#endif

namespace morvesta {

namespace fs = std::filesystem;

std::vector<fs::path> StandardSoundFolders() {
  std::vector<fs::path> folders;
  std::error_code error;
  // Relative, so that a folder changed after start still counts as current.
  folders.emplace_back(".");
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (!error) folders.push_back(exe.parent_path());
  // The data folder as seen from the installed binary first, so that an
  // install under another prefix than the configured one still finds it.
  if (!error)
    folders.push_back((exe.parent_path() / MORVESTA_DATA_DIR_FROM_BIN).lexically_normal());
  folders.emplace_back(MORVESTA_DATA_DIR);
  return folders;
}

std::optional<fs::path> FindSoundFile(const std::vector<fs::path>& folders, std::string_view name) {
  for (const fs::path& folder : folders) {
    fs::path candidate = folder / name;
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

}  // namespace morvesta
