// Runs a program of the build as a child process and waits for it: what tests of whole programs
// (kshot, packet_trace) do to keep a program's crash or exit out of the test process.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Runs program with the arguments, its standard output and error going to the file `log`; its
// exit status, -1 when it did not run or did not end by itself.
int runProgram(const char* program, const std::vector<std::string>& arguments, const std::string& log);

}  // namespace testing_support
