// kasm: assembles a script source into compiled script bytes.
//   kasm in.kasm -o out.code
// Errors are printed as file:line: message, and the exit status is then non-zero.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/kasm/Kasm.h"

namespace {

int usage() {
    std::cerr << "usage: kasm in.kasm -o out.code\n";
    return 2;
}

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

// Written beside the target and renamed over it, so a failed write never leaves a cut file.
bool writeFile(const std::string& path, const std::string& bytes) {
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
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
    if (!readFile(input, text)) {
        std::cerr << input << ": cannot read the file\n";
        return 1;
    }
    kasm::AssembleResult result = kasm::assemble(text, input);
    if (!result.ok) {
        std::cerr << result.error << "\n";
        return 1;
    }
    if (!writeFile(output, result.bytes)) {
        std::cerr << output << ": cannot write the file\n";
        return 1;
    }
    return 0;
}
