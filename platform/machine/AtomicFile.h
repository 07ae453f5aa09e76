#pragma once
// Replacing a host file so that a crash leaves the old or the new content, never a mix.
#include <filesystem>
#include <string_view>

namespace korva {

// Writes a temporary ".~<name>.<pid>.<n>.tmp" next to target, fsyncs it and renames it over
// target. mode 0 keeps the default permissions. Throws VbError (76, 70, 61, 75), removing
// the temporary file.
void replaceFileAtomic(const std::filesystem::path& target, std::string_view bytes, unsigned mode = 0);

// Throws the VbError Windows gives for a failed host file operation's errno (76, 70, 61, 57,
// else 75).
[[noreturn]] void throwHostError(int err);

// Removes temporaries of target left by a killed writer; call only while holding the lock
// that every writer of target holds.
void removeStaleTemporaries(const std::filesystem::path& target);

} // namespace korva
