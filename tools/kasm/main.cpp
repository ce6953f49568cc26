// kasm: assembles a script source into compiled script bytes.
//   kasm in.kasm -o out.code
// Errors are printed as file:line: message (or file: reason when the input cannot be read), and
// the exit status is then non-zero; the output file is then not written.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/kasm/InputFiles.h"
#include "tools/kasm/Kasm.h"

namespace {

int usage() {
    std::cerr << "usage: kasm in.kasm -o out.code\n";
    return 2;
}

// Written beside the target and renamed over it, so a failed write never leaves a cut file.
bool writeFile(const std::string& path, const std::string& bytes, std::string& reason) {
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            reason = std::strerror(errno);
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            reason = std::strerror(errno);
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (input.empty() && !arg.empty() && arg[0] != '-')
            input = arg;
        else
            return usage();
    }
    if (input.empty() || output.empty()) return usage();

    std::string text;
    std::string reason;
    if (!kasm::readInputFile(input, text, reason)) {
        std::cerr << "kasm: " << input << ": " << reason << "\n";
        return 1;
    }
    kasm::AssembleResult result = kasm::assemble(text, input);
    if (!result.ok) {
        std::cerr << result.error << "\n";
        return 1;
    }
    if (!writeFile(output, result.bytes, reason)) {
        std::cerr << "kasm: " << output << ": cannot write the file: " << reason << "\n";
        return 1;
    }
    return 0;
}
