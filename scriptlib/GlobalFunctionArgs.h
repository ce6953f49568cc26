// Reading the argument slots of a global script function. The script machine fills one slot per
// signature letter; a slot that was not given (a trailing optional argument, or a direct call
// with fewer slots) reads as the neutral value: the empty text, 0 or null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/TString.h"
#include "script/ScriptNative.h"

namespace global_args {

inline const TString& text(std::span<const TNativeValue> args, size_t index) {
    static const TString& empty = *new TString;
    return index < args.size() ? args[index].asText() : empty;
}

inline double number(std::span<const TNativeValue> args, size_t index) {
    return index < args.size() ? args[index].asNumber() : 0.0;
}

inline int32_t integer(std::span<const TNativeValue> args, size_t index) {
    return index < args.size() ? args[index].asInt() : 0;
}

inline TKelnoVar* object(std::span<const TNativeValue> args, size_t index) {
    return index < args.size() ? args[index].asObject() : nullptr;
}

}  // namespace global_args
