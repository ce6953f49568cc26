// kdis: shows compiled script bytes.
//   kdis file.code
// Prints the raw view (the commands as stored, valid kasm input) and then the fused view (the
// commands as the loader keeps them, with each fused opcode explained).

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/kasm/Kasm.h"
#include "tools/kdis/FusedView.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kdis file.code\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot read the file\n";
        return 1;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string bytes = buffer.str();

    std::string out =
        "; raw view of " + std::string(argv[1]) + " (" + std::to_string(bytes.size()) + " bytes)\n";
    out += kasm::disassembleRaw(bytes);
    out += "\n";
    kdis::appendFusedView(bytes, out);
    std::cout << out;
    return 0;
}
