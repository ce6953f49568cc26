// Reading the file a tool was given. The tools read their input through here so that a folder,
// a missing file or a file of the wrong kind ends the tool with one line that names the file and
// the reason, instead of an empty result (or the standard streams' exception on a folder).
#pragma once

#include <string>
#include <string_view>

namespace kasm {

// The whole of a regular file. False, with the reason in words ("is a folder", or the system's
// message for the failed open or read), when it cannot be read; bytes are then empty.
bool readInputFile(const std::string& path, std::string& bytes, std::string& reason);

// Empty when the bytes start as compiled script does (a segment of type 1 to 4, which the script
// loader reads), else why they cannot be loaded. The loader reads nothing from anything else.
std::string compiledScriptProblem(std::string_view bytes);

}  // namespace kasm
