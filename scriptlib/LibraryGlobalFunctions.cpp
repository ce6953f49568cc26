// The general global script functions: text handling, two inverse trigonometric functions, an
// array search, logging, object inspection and image sizes, and the read-only clocks "timevar"
// and "timevar2". Registered in the global table by installScriptLib().

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/THashList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "scriptlib/GlobalFunctionArgs.h"
#include "scriptlib/LibraryFunctions.h"
#include "scriptlib/LibraryRand.h"
#include "vm/EngineSetup.h"
#include "vm/NameResolution.h"
#include "vm/TCallStackEntry.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/hooks.h"

namespace {

using Args = std::span<const TNativeValue>;
using global_args::number;
using global_args::object;
using global_args::text;

// The Unix time of 2001-02-01 17:33:34 UTC, where the server clock starts.
constexpr int64_t serverClockEpoch = 981048814;

TNativeValue aindexofFunction(Args args) {
    TKelnoVar* array = object(args, 1);
    if (!array) return TNativeValue::ofInt(0);
    return TNativeValue::ofInt(array->indexOfFloat(number(args, 0)));
}

// Outside -1..1 (NaN included) the result is 0 rather than NaN.
TNativeValue arccosFunction(Args args) {
    const double x = number(args, 0);
    return TNativeValue::ofNumber(x >= -1.0 && x <= 1.0 ? std::acos(x) : 0.0);
}

TNativeValue arcsinFunction(Args args) {
    const double x = number(args, 0);
    return TNativeValue::ofNumber(x >= -1.0 && x <= 1.0 ? std::asin(x) : 0.0);
}

// Scripts write to the console only offline (no local player) or when the player's features
// allow it.
TNativeValue echoFunction(Args args) {
    TKelnoVar* player = scriptLocalPlayers().localPlayer();
    if (!player || (scriptActors().enabledFeatures(player) & 0x8000u) != 0) {
        logMessage(text(args, 0), 1.0, 0.0, 1.0, "echo");
    }
    return {};
}

TNativeValue lowercaseFunction(Args args) {
    return TNativeValue::ofText(text(args, 0).toLower());
}

TNativeValue uppercaseFunction(Args args) {
    return TNativeValue::ofText(text(args, 0).toUpper());
}

// Backslashes before quotes and backslashes; bytes below 30 (tabs, line breaks) dropped.
TNativeValue escapestringFunction(Args args) {
    const TString& source = text(args, 0);
    TString result;
    for (int i = 0; i < source.length(); ++i) {
        const char c = source.charAt(i);
        if (c == '\'' || c == '\\' || c == '"') {
            result += '\\';
            result += c;
        } else if (static_cast<unsigned char>(c) >= 30) {
            result += c;
        }
    }
    return TNativeValue::ofText(result);
}

TNativeValue strcmpFunction(Args args) {
    return TNativeValue::ofInt(text(args, 0).compareNoCase(text(args, 1)));
}

TNativeValue strequalsFunction(Args args) {
    return TNativeValue::ofBool(text(args, 0).trim().compareNoCase(text(args, 1).trim()) == 0);
}

bool isWordDelimiter(char c) {
    return wordDelimiters().indexOf(c) >= 0;
}

// A whole-word search ignoring case. An occurrence that fails the boundary test is cut off
// together with everything before it, so the next search starts after it and the byte before
// the next candidate is only looked at when it lies in the remaining text.
bool containsWord(const TString& haystack, const TString& needle) {
    const TString textLower = haystack.toLower();
    const TString word = needle.toLower();
    if (word.isEmpty()) return false;
    int start = 0;
    while (start < textLower.length()) {
        const int found = textLower.indexOf(word, start);
        if (found < 0) return false;
        const int end = found + word.length();
        const bool boundaryBefore = found == start || isWordDelimiter(textLower.charAt(found - 1));
        const bool boundaryAfter = end == textLower.length() || isWordDelimiter(textLower.charAt(end));
        if (boundaryBefore && boundaryAfter) return true;
        start = end;
    }
    return false;
}

TNativeValue containsFunction(Args args) {
    return TNativeValue::ofBool(containsWord(text(args, 0), text(args, 1)));
}

TNativeValue getasciiFunction(Args args) {
    return TNativeValue::ofInt(static_cast<unsigned char>(text(args, 0).charAt(0)));
}

// The token is chosen by the library's own generator, so that nothing else seeding the C
// library's rand() changes what scripts draw.
TNativeValue randomstringFunction(Args args) {
    TStringList tokens;
    tokens.loadTokens(text(args, 0));
    if (tokens.count() == 0) return TNativeValue::ofText(TString());
    return TNativeValue::ofText(tokens.get(libraryRand() % tokens.count()));
}

// Kept for old scripts that call it; it copies nothing.
TNativeValue copystringsFunction(Args) {
    return {};
}

bool isNamedObject(TKelnoVar* variable) {
    TScriptUniverse* universe = currentUniverse;
    return universe && universe->variables && universe->variables->find(variable->name) == variable;
}

// Whether getstringkeys lists the variable: compound variables always, texts and numbers only
// when they hold something, anything else always.
bool holdsKeyValue(TKelnoVar* variable) {
    if (variable->variables && variable->variables->count() > 0) return true;
    switch (variable->valueKind) {
        case TKelnoVar::valueText:
            return !variable->readString().isEmpty();
        case TKelnoVar::valueNumber:
            return variable->readFloat() != 0.0;
        default:
            return true;
    }
}

TNativeValue getstringkeysFunction(Args args) {
    const TString& path = text(args, 0);
    const int lastDot = path.lastIndexOf('.');  // 1-based, 0 when none
    TKelnoVar* owner = nullptr;
    TString prefix;
    if (lastDot >= 1) {
        owner = makevar(path.subString(0, lastDot - 1));
        prefix = path.subString(lastDot);
    } else {
        owner = scriptLocalPlayers().localPlayer();
        prefix = path;
    }
    if (!owner) return TNativeValue::ofObject(nullptr);

    TStringList keys;
    THashListIterator it(owner->variables);
    while (THashListObject* entry = it.next()) {
        auto* variable = static_cast<TKelnoVar*>(entry);
        if (isNamedObject(variable) || !variable->name.startsWith(prefix)) continue;
        if (!holdsKeyValue(variable)) continue;
        keys.add(variable->name.subString(prefix.length()));
    }
    keys.sort();
    return TNativeValue::ofObject(machineServices().newArrayVarFromStringList(&keys, true));
}

TNativeValue isObjectFunction(Args args) {
    TScriptUniverse* universe = currentUniverse;
    TKelnoVar* variable = universe ? universe->findVar(text(args, 0)) : nullptr;
    if (!variable) return TNativeValue::ofBool(false);
    if (variable->classTable != TKelnoVarProperties::get()) return TNativeValue::ofBool(true);
    if (variable->elementCount() > 0) return TNativeValue::ofBool(true);
    if (variable->variables && variable->variables->count() > 0) return TNativeValue::ofBool(true);
    if (variable->valueKind == TKelnoVar::valueObject && variable->reference) {
        TKelnoVar* target = variable->readObject();
        if (target && target != variable) return TNativeValue::ofBool(true);
    }
    return TNativeValue::ofBool(false);
}

// The frames of the running machine and of every machine whose call started it, the outermost
// machine's first. Each element refers to its frame, so that scripts reach the frame itself
// (its class table and variables), not a copy.
TNativeValue getCallStackFunction(Args) {
    TKelnoVar* array = machineServices().newArrayVar(true);
    TScriptUniverse* universe = currentUniverse;
    if (!universe || !array) return TNativeValue::ofObject(array);
    // A machine seen twice would make the walk endless; such a chain ends there.
    std::vector<TScriptMachine*> seen;
    for (TScriptMachine* machine = universe->machine; machine;) {
        for (TScriptMachine* earlier : seen) {
            if (earlier == machine) return TNativeValue::ofObject(array);
        }
        seen.push_back(machine);
        TScriptMachineImpl* running = TScriptMachineImpl::from(machine);
        if (!running) break;
        for (int i = running->frameCount() - 1; i >= 0; --i) {
            if (TKelnoVar* element = newReferenceVar(running->frameAt(i), false)) {
                array->insertArrayCell(0, element);
            }
        }
        machine = running->callingMachine;
    }
    return TNativeValue::ofObject(array);
}

TNativeValue getimgwidthFunction(Args args) {
    return TNativeValue::ofInt(imageSizes().imageSize(text(args, 0)).width);
}

TNativeValue getimgheightFunction(Args args) {
    return TNativeValue::ofInt(imageSizes().imageSize(text(args, 0)).height);
}

// The server's clock while connected; offline the same clock counted here: 5-second units
// since the server clock's start, as an unsigned 32-bit count.
int timevarGetter(TKelnoVar*) {
    int32_t serverTime = 0;
    if (gameServer().clientServerTime(serverTime)) return serverTime;
    const auto elapsed = static_cast<uint32_t>(getUnixTime() - serverClockEpoch);
    return static_cast<int>(elapsed / 5u);
}

double timevar2Getter(TKelnoVar*) {
    return getAbsoluteTime();
}

}  // namespace

void registerGlobalFunctions() {
    new TScriptProperty("aindexof", 'i', "do", aindexofFunction);
    new TScriptProperty("arccos", 'd', "d", arccosFunction);
    new TScriptProperty("arcsin", 'd', "d", arcsinFunction);
    new TScriptProperty("echo", 'v', "s", echoFunction);
    new TScriptProperty("trace", 'v', "s", echoFunction, "same as echo()");
    new TScriptProperty("lowercase", 's', "s", lowercaseFunction);
    new TScriptProperty("uppercase", 's', "s", uppercaseFunction);
    new TScriptProperty("escapestring", 's', "s", escapestringFunction,
                        "adds a backslash in front of double quote, single quote and backslash, and removes "
                        "non-printable characters");
    new TScriptProperty("strcmp", 'i', "ss", strcmpFunction);
    new TScriptProperty("strequals", 'b', "ss", strequalsFunction);
    new TScriptProperty("contains", 'b', "ss", containsFunction);
    new TScriptProperty("getascii", 'i', "s", getasciiFunction);
    new TScriptProperty("randomstring", 's', "s", randomstringFunction);
    new TScriptProperty("copystrings", 'v', "ss", copystringsFunction);
    new TScriptProperty("getstringkeys", 'o', "s", getstringkeysFunction);
    new TScriptProperty("isObject", 'b', "s", isObjectFunction);
    new TScriptProperty("getCallStack", 'o', "", getCallStackFunction);
    new TScriptProperty("getimgwidth", 'i', "s", getimgwidthFunction);
    new TScriptProperty("getimgheight", 'i', "s", getimgheightFunction);
    new TScriptProperty("timevar", 'i', timevarGetter, nullptr);
    new TScriptProperty("timevar2", 'd', timevar2Getter, nullptr);
}
