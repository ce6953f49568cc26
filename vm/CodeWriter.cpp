#include "vm/CodeWriter.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/Log.h"
#include "script/TScriptFunction.h"
#include "vm/CodeFormat.h"
#include "vm/Opcodes.h"
#include "vm/TCompiledScript.h"
#include "vm/TEventFunction.h"

using namespace code_format;

namespace {

void putBE32(std::string& out, uint32_t value) {
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

void putText(std::string& out, const TString& text) {
    out.append(text.text(), static_cast<size_t>(text.length()));
    out.push_back('\0');
}

// Appends a segment: its type, then its payload's length and the payload built by fill.
template <typename Fill>
void putSegment(std::string& out, uint32_t type, Fill fill) {
    putBE32(out, type);
    const size_t lengthAt = out.size();
    putBE32(out, 0);
    fill();
    const auto length = static_cast<uint32_t>(out.size() - lengthAt - 4);
    for (int i = 0; i < 4; ++i) out[lengthAt + i] = static_cast<char>(length >> (24 - 8 * i));
}

// The text of a number that toDouble reads back as the same number: the shortest form
// from_chars reads exactly ("nan" and "inf" included).
TString exactNumberText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return TString(text, static_cast<int>(result.ptr - text));
}

// omitZero: a call's 0 may stay unwritten (it reads back as no operand and the number 0).
void putNumber(std::string& out, double number, bool omitZero) {
    constexpr double int32Low = -2147483648.0;
    constexpr double int32High = 2147483647.0;
    // Only an exact whole number goes out as an integer: one merely near it (2.99999) would
    // read back as the whole number, and a saved class would compute otherwise.
    const double whole = std::trunc(number);
    if (whole == number && whole >= int32Low && whole <= int32High) {
        const auto n = static_cast<int32_t>(whole);
        if (n == 0 && omitZero) return;
        if (n >= -127 && n <= 127) {
            out.push_back(static_cast<char>(prefixNumber8));
            out.push_back(static_cast<char>(n));
        } else if (n >= -32767 && n <= 32767) {
            out.push_back(static_cast<char>(prefixNumber16));
            out.push_back(static_cast<char>(n >> 8));
            out.push_back(static_cast<char>(n));
        } else {
            out.push_back(static_cast<char>(prefixNumber32));
            putBE32(out, static_cast<uint32_t>(n));
        }
        return;
    }
    out.push_back(static_cast<char>(prefixNumberText));
    // The engine's number form, unless it would change the number: it keeps nine fraction
    // digits, cutting the rest, and clamps beyond the 32-bit range (NaN included), so saving and
    // loading again would drift. Then the shortest text that reads back exactly goes out.
    if (std::fabs(number) <= int32High) {
        TString form(number);
        if (form.toDouble() == number) {
            putText(out, form);
            return;
        }
    }
    putText(out, exactNumberText(number));
}

void putStringIndex(std::string& out, uint32_t index) {
    if (index < 256) {
        out.push_back(static_cast<char>(prefixString8));
        out.push_back(static_cast<char>(index));
    } else if (index < 65536) {
        out.push_back(static_cast<char>(prefixString16));
        out.push_back(static_cast<char>(index >> 8));
        out.push_back(static_cast<char>(index));
    } else {
        out.push_back(static_cast<char>(prefixString32));
        putBE32(out, index);
    }
}

// A fused ref + stl carries the slot of its store, which is written with the store.
bool isFusedStore(const TScriptCom& command) {
    return command.opcode == vm::opRefStl && command.fusedFrom == vm::opRef;
}

// A command can carry both operands: a later prefix changes the kind but leaves the other
// field set, and opcodes read the field they use whatever the kind. Both go out, the one of
// the kind last, so that reading gives back both fields and the kind.
bool writesText(const TScriptCom& command) {
    return command.operandKind == TScriptCom::operandText || !command.text.isEmpty();
}

bool writesNumber(const TScriptCom& command) {
    if (isFusedStore(command)) return false;
    return command.operandKind == TScriptCom::operandNumber || command.number != 0;
}

const TString& publicPrefix() {
    static const TString& prefix = *new TString("public.");
    return prefix;
}

TString storedFunctionName(const TScriptFunction* function) {
    static const TString& publicSoapPrefix = *new TString("publicsoap.");
    if (function->accessLevel == TScriptFunction::accessPublic) return publicPrefix() + function->name;
    if (function->accessLevel == TScriptFunction::accessPublicSoap) return publicSoapPrefix + function->name;
    return function->name;
}

// An event function of an object named "public" or "publicsoap" would read back as a public
// function of the event's name: the reader takes such a prefix off before it splits the name.
// Another "public." before it comes off instead and leaves the event function's name, which
// older readers take the same way; event functions are public whatever the prefix says.
TString storedEventName(const TScriptFunction* function) {
    static const TString& publicSoapPrefix = *new TString("publicsoap.");
    const TString& name = function->name;
    if (name.startsWith(publicPrefix()) || name.startsWith(publicSoapPrefix)) return publicPrefix() + name;
    return name;
}

}  // namespace

void scriptstream_writeint(TString& out, unsigned int value) {
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

TString CodeWriter::write(const TCompiledScript& script) {
    const std::vector<TScriptCom>& code = script.code;
    if (code.empty() && script.headerEvents == 0 && script.functionCount() == 0 &&
        script.eventFunctionCount() == 0)
        return TString();

    // The string table: every text operand once, in order of first use.
    std::vector<const TString*> strings;
    std::unordered_map<std::string_view, uint32_t> indexOf;
    std::vector<uint32_t> commandString(code.size(), 0);
    for (size_t i = 0; i < code.size(); ++i) {
        if (!writesText(code[i])) continue;
        const TString& text = code[i].text;
        const std::string_view key(text.text(), static_cast<size_t>(text.length()));
        auto [it, added] = indexOf.try_emplace(key, static_cast<uint32_t>(strings.size()));
        if (added) strings.push_back(&text);
        commandString[i] = it->second;
    }

    std::string out;
    out.reserve(code.size() * 2 + 64);
    putSegment(out, segmentHeader, [&] { putBE32(out, script.headerEvents); });
    putSegment(out, segmentFunctions, [&] {
        // In the order they were made, so that reading gives back the same order. An event
        // function made for an "on" function follows that function; reading them finds it
        // already there. Every event function goes out, also one without an object name.
        for (const TScriptFunction* function : script.tableOrder()) {
            putBE32(out, static_cast<uint32_t>(function->instruction));
            const bool isEvent = dynamic_cast<const TEventFunction*>(function) != nullptr;
            putText(out, isEvent ? storedEventName(function) : storedFunctionName(function));
        }
    });
    putSegment(out, segmentStrings, [&] {
        for (const TString* text : strings) putText(out, *text);
    });
    putSegment(out, segmentCode, [&] {
        for (size_t i = 0; i < code.size(); ++i) {
            const TScriptCom& command = code[i];
            const uint8_t opcode = command.storedOpcode();
            out.push_back(static_cast<char>(opcode));
            const bool text = writesText(command);
            const bool number = writesNumber(command);
            if (command.operandKind == TScriptCom::operandText) {
                if (number) putNumber(out, command.number, false);
                putStringIndex(out, commandString[i]);
            } else {
                if (text) putStringIndex(out, commandString[i]);
                if (number) putNumber(out, command.number, opcode == vm::opCall && !text);
            }
        }
    });

    if (out.size() > static_cast<size_t>(INT_MAX)) {
        logFailure("Compiled script too large to save", "scripts");
        return TString();
    }
    return TString(out.data(), static_cast<int>(out.size()));
}
