#include "platform/sound/sound_file_lookup.h"

#include <algorithm>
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

namespace {

// The current folder's file by its full path, as the lines about it name
// it: "./lighter.wav" tells someone who started the program from the menu
// nothing. Only "." is dropped; a ".." is left, since it may lead out of a
// link to another folder than its text says.
fs::path Absolute(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return path;
  fs::path plain;
  for (const fs::path& part : absolute) {
    if (part != ".") plain /= part;
  }
  return plain;
}

}  // namespace

std::optional<fs::path> FindSoundFile(const std::vector<fs::path>& folders, std::string_view name,
                                      SoundFileProblem* why) {
  std::optional<SoundFileProblem> first;  // an entry there that cannot be used
  for (const fs::path& folder : folders) {
    fs::path candidate = Absolute(folder / name);
    std::error_code error;
    const fs::file_status status = fs::status(candidate, error);
    if (fs::is_regular_file(status)) return candidate;
    if (first) continue;
    if (fs::exists(status)) {
      first = {.fault = SoundFileFault::kNotRegularFile, .path = candidate, .type = status.type()};
    } else if (error && error != std::errc::no_such_file_or_directory) {
      // A folder that may not be searched, a loop of links.
      first = {.fault = SoundFileFault::kNotReadable, .path = candidate, .detail = error.message()};
    } else if (fs::is_symlink(fs::symlink_status(candidate, error))) {
      first = {.fault = SoundFileFault::kNotReadable,
               .path = candidate,
               .detail = std::make_error_code(std::errc::no_such_file_or_directory).message()};
    }
  }
  if (!why) return std::nullopt;
  if (first) {
    *why = std::move(*first);
    return std::nullopt;
  }
  // Where to put the file, as the user would write it: the current folder
  // as it is now, and each folder once.
  *why = {.fault = SoundFileFault::kNotFound, .path = fs::path(name)};
  for (const fs::path& folder : folders) {
    std::error_code error;
    fs::path absolute = fs::absolute(folder, error).lexically_normal();
    if (error) absolute = folder;
    if (!absolute.has_filename() && absolute != absolute.root_path()) {
      absolute = absolute.parent_path();  // "/home/u/." normalises to "/home/u/"
    }
    if (std::find(why->folders.begin(), why->folders.end(), absolute) == why->folders.end()) {
      why->folders.push_back(std::move(absolute));
    }
  }
  return std::nullopt;
}

}  // namespace morvesta
