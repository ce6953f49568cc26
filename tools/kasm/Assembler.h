// Assembler: reads the text form line by line into segments of items, then lays the segments out
// and resolves labels to command indexes. Used through kasm::assemble (Kasm.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kasm/Kasm.h"

namespace kasm {

class Assembler {
public:
    explicit Assembler(std::string_view fileName);
    AssembleResult run(std::string_view text);

private:
    struct Operand {
        enum class Kind : uint8_t { None, Number, Text, Label } kind = Kind::None;
        double number = 0;
        std::string text;  // the text, or the label name
    };

    struct Item {
        enum class Type : uint8_t { Command, Bytes, Events, Func, Label } type = Type::Command;
        int line = 0;
        uint8_t opcode = 0;
        uint8_t prefix = 0;  // a forced operand prefix, 0 for the writer's choice
        Operand operand;     // a command's operand; a function entry's index
        std::string bytes;   // raw bytes; a function entry's stored name; a label's name
        uint32_t word = 0;   // the header word
    };

    struct Section {
        bool raw = false;  // bytes without a segment header
        uint32_t type = 0;
        bool hasLength = false;
        uint32_t declaredLength = 0;
        int line = 0;
        std::vector<Item> items;
    };

    struct Token {
        bool quoted = false;
        std::string value;
    };

    // Reading.
    bool parseLine(std::string_view line);
    bool tokenize(std::string_view line, std::vector<Token>& tokens);
    bool parseDirective(const std::string& name, const std::vector<Token>& args);
    bool parseCommand(uint8_t opcode, const std::vector<Token>& args, size_t first);
    bool parseOperand(uint8_t opcode, const Token& token, Operand& operand);
    bool parseWhole(const std::string& word, int64_t low, int64_t high, int64_t& value, const char* what);
    void addCommand(uint8_t opcode);
    void addCommand(uint8_t opcode, Operand operand, uint8_t prefix = 0);
    void addItem(Item item);

    // Laying out.
    bool finish(std::string& bytes);
    std::vector<Section> outputSections();
    bool buildStringTable(std::vector<Section>& sections);
    bool emitSection(const Section& section, std::string& payload,
                     std::map<std::string, size_t>& labelOffsets);
    bool emitCommand(const Item& item, std::string& out);
    bool labelValue(const Operand& operand, int line, double& value);

    bool fail(int line, const std::string& message);

    std::string fileName_;
    int line_ = 0;
    int errorLine_ = 0;
    std::string error_;

    // Section 0 is the default part (everything before the first .segment).
    std::vector<Section> sections_;
    bool explicitStarted_ = false;
    std::map<std::string, int> labelLines_;
    std::map<std::string, int64_t> labelValues_;
    std::map<std::string, uint32_t> stringIndex_;
};

}  // namespace kasm
