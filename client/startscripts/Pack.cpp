// Build-time packer of the built-in start scripts: reads compiled scripts, compresses each with
// zlib and writes a C++ source that holds them as constant byte arrays.
//
//   kelno_pack_start_scripts OUT.cpp NAME=FILE.code...
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelno_pack_start_scripts OUT.cpp NAME=FILE.code...\n");
        return 1;
    }
    std::string out =
        "// Generated at build time from client/startscripts/*.kasm; do not edit.\n"
        "#include \"client/StartScriptData.h\"\n\nnamespace {\n";
    std::string table;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "kelno_pack_start_scripts: %s: expected NAME=FILE\n", arg.c_str());
            return 1;
        }
        const std::string name = arg.substr(0, eq);
        std::ifstream in(arg.substr(eq + 1), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kelno_pack_start_scripts: %s: cannot read\n", arg.c_str() + eq + 1);
            return 1;
        }
        const std::vector<unsigned char> code((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        uLongf packedLength = compressBound(static_cast<uLong>(code.size()));
        std::vector<unsigned char> packed(packedLength);
        if (compress2(packed.data(), &packedLength, code.data(), static_cast<uLong>(code.size()), 9) !=
            Z_OK) {
            std::fprintf(stderr, "kelno_pack_start_scripts: %s: compression failed\n", name.c_str());
            return 1;
        }
        out += "const uint8_t data" + std::to_string(i) + "[] = {";
        for (uLongf b = 0; b < packedLength; ++b) {
            if (b % 16 == 0) out += "\n    ";
            out += std::to_string(packed[b]) + ",";
        }
        out += "\n};\n";
        table +=
            "    {\"" + name + "\", data" + std::to_string(i) + ", " + std::to_string(packedLength) + "},\n";
    }
    out += "}  // namespace\n\nconst StartScriptBlob startScriptBlobs[] = {\n" + table +
           "    {nullptr, nullptr, 0},\n};\n";
    std::ofstream file(argv[1], std::ios::binary);
    file << out;
    return file ? 0 : 1;
}
