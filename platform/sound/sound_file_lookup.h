// Where the toss sound's file is looked for, and which of those places has
// it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sound/sound_file_problem.h"

namespace morvesta {

// The file name, fixed here and never taken from input.
inline constexpr std::string_view kTossSoundName = "lighter.wav";

// In order: the current folder, the folder of the program's binary, and the
// folder where the install puts the program's data (found from the binary,
// then as configured).
std::vector<std::filesystem::path> StandardSoundFolders();

// The file `name` by its absolute path in the first folder where it exists
// as a regular file (or a link to one); nothing when none has it, and then
// `why` (if given) says why: the first entry of that name that is there but
// cannot be used, or else that none of the folders, named as absolute
// paths, has it.
std::optional<std::filesystem::path> FindSoundFile(
    const std::vector<std::filesystem::path>& folders, std::string_view name,
    SoundFileProblem* why = nullptr);

}  // namespace morvesta
