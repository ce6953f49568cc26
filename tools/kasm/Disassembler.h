// Disassembler: compiled script bytes back to the assembler's text form, command by command as
// stored. It first tries the plain form (segments 1 to 4 written the way the script writer
// writes them), then explicit segments, then bare headers and bytes, and keeps the first form
// that assembles back to exactly the same bytes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kasm/CodeImage.h"

namespace kasm {

class Disassembler {
public:
    explicit Disassembler(std::string_view bytes);
    std::string run();

private:
    struct FunctionEntry {
        uint32_t index = 0;
        std::string name;
    };

    bool renderPlainForm(std::string& out);
    std::string renderSegments();
    std::string renderBytesOnly();

    void renderCode(const ImageSegment& segment, bool lastCode, std::string& out);
    void renderFunctions(std::string_view payload, std::string& out);
    std::string renderOperand(const ImageSegment& segment, const ImageCommand& command) const;
    bool labelTarget(const ImageSegment& segment, const ImageCommand& command, int64_t& target) const;
    std::string functionTarget(uint32_t index) const;
    static std::string eventsLine(uint32_t word);
    static void bytesLines(std::string_view bytes, std::string& out, const char* comment);
    static std::vector<FunctionEntry> parseFunctions(std::string_view payload, size_t& used);
    static bool regular(const ImageCommand& command);

    std::string bytes_;
    CodeImage image_;
    // The string table as the assembler sees it: every string segment in order.
    std::vector<std::string> strings_;
    std::map<std::string, size_t> firstIndex_;
    std::set<int64_t> labels_;
};

}  // namespace kasm
