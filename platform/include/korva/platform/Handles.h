#pragma once
// A program's standard handles and the files it connects them to (redirections, pipes), as
// the command interpreter and the console tools use them. A handle is the host descriptor;
// everything the machine reads or writes through one stays code page 1252 bytes.
#include <optional>
#include <string>
#include <string_view>

namespace korva {

class FileSystem;

using Handle = int;
inline constexpr Handle kStdIn = 0, kStdOut = 1, kStdErr = 2;

enum class HandleMode { Read, Write, Append };

// All of text; a closed console (no reader) takes the rest silently.
void writeHandle(Handle h, std::string_view text);
// One byte, nullopt at the end.
std::optional<char> readHandleChar(Handle h);
// One line without its CR LF, nullopt at the end of the input.
std::optional<std::string> readHandleLine(Handle h);
// Everything up to the end.
std::string readHandleAll(Handle h);

// A file of the machine opened for a redirection (Write creates or empties it); -1 when it
// cannot be opened. The caller has checked folder, attributes and kind.
Handle openMachineFile(const FileSystem& files, std::string_view winPath, HandleMode mode);
// NUL: reads nothing, swallows everything.
Handle openNullHandle(HandleMode mode);
// A nameless scratch store: what is written to it can be read back after rewindHandle
// (the output of one side of a pipe, the lines FOR /F reads from a command).
Handle openScratchHandle();
void rewindHandle(Handle h);
void closeHandle(Handle h);

// The running program's current folder as a machine path, nullopt outside the drives.
std::optional<std::string> currentMachineFolder(const FileSystem& files);

} // namespace korva
