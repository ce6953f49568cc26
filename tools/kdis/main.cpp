// kdis: shows compiled script bytes.
//   kdis file.code
// Prints the raw view (the commands as stored, valid kasm input) and then the fused view (the
// commands as the loader keeps them, with each fused opcode explained). A file that cannot be
// read, or that the script loader would read nothing from, is named on standard error with the
// reason, and the exit status is then 1.

#include <iostream>
#include <string>

#include "tools/kasm/InputFiles.h"
#include "tools/kasm/Kasm.h"
#include "tools/kdis/FusedView.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kdis file.code\n";
        return 2;
    }
    const std::string path = argv[1];
    std::string bytes;
    std::string reason;
    if (kasm::readInputFile(path, bytes, reason)) reason = kasm::compiledScriptProblem(bytes);
    if (!reason.empty()) {
        std::cerr << "kdis: " << path << ": " << reason << "\n";
        return 1;
    }

    std::string out = "; raw view of " + path + " (" + std::to_string(bytes.size()) + " bytes)\n";
    out += kasm::disassembleRaw(bytes);
    out += "\n";
    kdis::appendFusedView(bytes, out);
    std::cout << out;
    return 0;
}
