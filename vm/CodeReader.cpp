#include "vm/CodeReader.h"

#include <cstring>
#include <vector>

#include "script/TScriptFunction.h"
#include "vm/CodeFormat.h"
#include "vm/CodeFusion.h"
#include "vm/Interpreter.h"
#include "vm/Opcodes.h"
#include "vm/TCompiledScript.h"

using namespace code_format;

namespace {

uint32_t readBE32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The bytes up to the next NUL, or to the end.
size_t textLength(const uint8_t* p, size_t size) {
    const void* nul = std::memchr(p, 0, size);
    return nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : size;
}

TString textOf(const uint8_t* p, size_t length) {
    return TString(reinterpret_cast<const char*>(p), static_cast<int>(length));
}

}  // namespace

void CodeReader::read(const TString& bytes, TCompiledScript& script) {
    CodeReader reader(script);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.text());
    const size_t size = static_cast<size_t>(bytes.length());
    size_t pos = 0;
    while (size - pos >= 4) {
        const uint32_t type = readBE32(data + pos);
        pos += 4;
        if (type < segmentHeader || type > segmentCode) break;
        // A length cut by the end makes an empty last segment.
        size_t payloadSize = 0;
        size_t declared = 0;
        bool last = true;
        if (size - pos >= 4) {
            declared = readBE32(data + pos);
            pos += 4;
            payloadSize = declared < size - pos ? declared : size - pos;
            last = declared >= size - pos;
        }
        const uint8_t* payload = data + pos;
        switch (type) {
            case segmentHeader:
                reader.readHeader(payload, payloadSize);
                break;
            case segmentFunctions:
                reader.readFunctions(payload, payloadSize);
                break;
            case segmentStrings:
                reader.readStrings(payload, payloadSize);
                break;
            default:
                reader.readCode(payload, payloadSize);
                break;
        }
        if (last) break;
        pos += declared;
    }
    // Records left from earlier code go; the fusion pass finishes at the end of the code.
    std::vector<TScriptCom>& code = script.code;
    code.resize(reader.used_);
    while (reader.fuseAt_ + 1 < code.size()) reader.fuseAt_ = vm::fuseStep(code, reader.fuseAt_);
    vm::markPairs(code);
    // Every function of the table is a place a run may start at, beside the main code's start.
    std::vector<int32_t> entries;
    entries.reserve(script.tableOrder().size());
    for (const TScriptFunction* function : script.tableOrder()) entries.push_back(function->instruction);
    vm::markBoundReads(code, entries);
    script.boundNames.clear();
    for (const TScriptCom& command : code) {
        if (command.boundPosition == 0) continue;
        bool known = false;
        for (const TString& name : script.boundNames) known = known || name.sharesBufferWith(command.text);
        if (!known) script.boundNames.push_back(command.text);
    }
    // A jump to its own position or before it can repeat code without an opcode 9: it counts
    // towards the loop limit as well, with the counters of opcode 9.
    // The same walk marks the naming commands, whose lookups may use a name cache.
    for (size_t i = 0; i < code.size(); ++i) {
        TScriptCom& command = code[i];
        if (command.operandKind == TScriptCom::operandText && command.storedOpcode() == vm::opName)
            command.nameFlags = TScriptCom::namesSomething;
        if (vm::opcodeFacts(command.opcode).jumps &&
            vm::operandIndex(command.number) <= static_cast<int64_t>(i))
            script.loopCounterPositions.push_back(static_cast<int32_t>(i));
    }
}

inline TScriptCom* CodeReader::startCommand(uint8_t opcode) {
    std::vector<TScriptCom>& code = script_.code;
    // The commands before this one are complete: the fusion pass decides on every position
    // whose four commands are among them, while they are still in the cache.
    while (fuseAt_ + 3 < used_) {
        if (vm::mayStartFusion(code[fuseAt_].opcode)) {
            fuseAt_ = vm::fuseStep(std::span<TScriptCom>(code.data(), used_), fuseAt_);
        } else {
            ++fuseAt_;
        }
    }
    if (opcode == vm::opLoop) script_.loopCounterPositions.push_back(static_cast<int32_t>(used_));
    if (used_ < code.size()) {
        TScriptCom* command = &code[used_++];
        command->reset(opcode);
        return command;
    }
    ++used_;
    return &code.emplace_back(opcode);
}

void CodeReader::readHeader(const uint8_t* p, size_t size) {
    script_.headerEvents = size >= 4 ? readBE32(p) : 0;
}

void CodeReader::readFunctions(const uint8_t* p, size_t size) {
    static const TString& publicPrefix = *new TString("public.");
    static const TString& publicSoapPrefix = *new TString("publicsoap.");
    const uint8_t* end = p + size;
    while (p < end) {
        if (end - p < 4) {
            // An entry cut inside its index still counts, as index 0 without a name.
            script_.addFunction(TString(), 0, TScriptFunction::accessProtected);
            return;
        }
        const auto instruction = static_cast<int32_t>(readBE32(p));
        p += 4;
        const size_t length = textLength(p, static_cast<size_t>(end - p));
        TString name = textOf(p, length);
        p += length;
        if (p < end) ++p;  // the NUL
        uint8_t access = TScriptFunction::accessProtected;
        if (name.startsWith(publicPrefix)) {
            name.removeFirst(publicPrefix.length());
            access = TScriptFunction::accessPublic;
        } else if (name.startsWith(publicSoapPrefix)) {
            name.removeFirst(publicSoapPrefix.length());
            access = TScriptFunction::accessPublicSoap;
        }
        script_.addFunction(name, instruction, access);
    }
}

void CodeReader::readStrings(const uint8_t* p, size_t size) {
    const uint8_t* end = p + size;
    while (p < end) {
        const size_t length = textLength(p, static_cast<size_t>(end - p));
        // Interned: equal names in the code of different scripts share one buffer, which the
        // lookups compare before any byte.
        TString text = TString::interned(reinterpret_cast<const char*>(p), static_cast<int>(length));
        const uint32_t hash = getNameHash(text);
        strings_.push_back({std::move(text), hash});
        p += length;
        if (p < end) ++p;
    }
}

void CodeReader::readCode(const uint8_t* p, size_t size) {
    // Commands take at least one byte; most take one or two.
    script_.code.reserve(used_ + size / 2 + 1);
    // The current command is the last one started in this segment.
    TScriptCom* current = nullptr;
    const uint8_t* end = p + size;
    while (p < end) {
        const uint8_t byte = *p++;
        if (!isPrefix(byte)) {
            current = startCommand(byte);
            continue;
        }
        const size_t left = static_cast<size_t>(end - p);
        // An operand cut by the segment's end reads as 0 and ends the segment.
        auto take = [&](size_t count) -> const uint8_t* {
            if (left < count) {
                p = end;
                return nullptr;
            }
            const uint8_t* operand = p;
            p += count;
            return operand;
        };
        int64_t stringIndex = -1;
        bool isNumber = true;
        double number = 0;
        switch (byte) {
            case prefixString8: {
                const uint8_t* b = take(1);
                stringIndex = b ? b[0] : 0;
                isNumber = false;
                break;
            }
            case prefixString16: {
                const uint8_t* b = take(2);
                stringIndex = b ? (b[0] << 8 | b[1]) : 0;
                isNumber = false;
                break;
            }
            case prefixString32: {
                const uint8_t* b = take(4);
                stringIndex = b ? static_cast<int32_t>(readBE32(b)) : 0;
                isNumber = false;
                break;
            }
            case prefixNumber8: {
                const uint8_t* b = take(1);
                number = b ? static_cast<int8_t>(b[0]) : 0;
                break;
            }
            case prefixNumber16: {
                const uint8_t* b = take(2);
                number = b ? static_cast<int16_t>(static_cast<uint16_t>(b[0] << 8 | b[1])) : 0;
                break;
            }
            case prefixNumber32: {
                const uint8_t* b = take(4);
                number = b ? static_cast<int32_t>(readBE32(b)) : 0;
                break;
            }
            default: {
                // The number's text runs to its NUL or to the segment's end.
                const size_t length = textLength(p, left);
                number = textOf(p, length).toDouble();
                p += length;
                if (p < end) ++p;
                break;
            }
        }
        if (!current) continue;
        if (isNumber) {
            current->setNumber(number);
        } else if (stringIndex >= 0 && stringIndex < static_cast<int64_t>(strings_.size())) {
            const Entry& entry = strings_[static_cast<size_t>(stringIndex)];
            current->setFirstText(entry.text, entry.hash);
        }
    }
}
