// The ways class-table entries reach native code.
//
// Property accessors are typed: a getter gives, and a setter takes, one value of the native type
// that the entry's type letter names (b bool, c const char*, d double, f float, i int,
// o TKelnoVar*, s TString, u unsigned). The accessor remembers which type it was made from, so
// an entry only ever calls a function through the type it really has. The object comes first;
// it is null when a global variable is reached through the current universe.
//
// Methods and global functions share one signature: a span of typed argument slots (the object
// first for methods, at most maxNativeArguments in all) and one typed result. The script
// machine fills the slots from the entry's signature letters and stores the result by the
// entry's result letter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "base/TString.h"

class TKelnoVar;

// A native call passes at most this many arguments, the object of a method included.
inline constexpr int maxNativeArguments = 20;

// One typed value of a native call: an argument slot or the result. `letter` says which field
// holds the value; the other fields keep their defaults.
struct TNativeValue {
    char letter = 0;              // b c d f i o s u X, or 0 for nothing
    int64_t integer = 0;          // b (0 or 1), i (int range), u (unsigned range)
    double number = 0;            // d and f (f is passed as a double, not narrowed)
    TKelnoVar* object = nullptr;  // o and X, and the object of a method
    TString text;                 // c and s

    static TNativeValue ofBool(bool value) { return make('b', value ? 1 : 0); }
    static TNativeValue ofInt(int32_t value) { return make('i', value); }
    static TNativeValue ofUInt(uint32_t value) { return make('u', value); }
    static TNativeValue ofNumber(double value) {
        TNativeValue v;
        v.letter = 'd';
        v.number = value;
        return v;
    }
    static TNativeValue ofObject(TKelnoVar* value) {
        TNativeValue v;
        v.letter = 'o';
        v.object = value;
        return v;
    }
    static TNativeValue ofText(const TString& value) {
        TNativeValue v;
        v.letter = 's';
        v.text = value;
        return v;
    }

    bool asBool() const { return integer != 0; }
    int32_t asInt() const { return static_cast<int32_t>(integer); }
    uint32_t asUInt() const { return static_cast<uint32_t>(integer); }
    double asNumber() const { return number; }
    TKelnoVar* asObject() const { return object; }
    const TString& asText() const { return text; }
    const char* asChars() const { return text.text(); }

private:
    static TNativeValue make(char letter, int64_t value) {
        TNativeValue v;
        v.letter = letter;
        v.integer = value;
        return v;
    }
};

// The native function of a method or global function.
using TNativeFunction = TNativeValue (*)(std::span<const TNativeValue> args);

// Argument `index` of a native call; an empty value where the call passed fewer.
inline const TNativeValue& argument(std::span<const TNativeValue> args, size_t index) {
    static const TNativeValue* const none = new TNativeValue;
    return index < args.size() ? args[index] : *none;
}

namespace native_detail {

// What getters and setters share: a function pointer of one of eight types, given in the order of
// their letters (b c d f i o s u), and the letter of the type it was made from.
template <typename B, typename C, typename D, typename F32, typename I, typename O, typename S, typename U>
class TTypedAccessor {
public:
    using Bool = B;
    using Chars = C;
    using Double = D;
    using Float = F32;
    using Int = I;
    using Object = O;
    using Text = S;
    using UInt = U;

    constexpr TTypedAccessor() noexcept = default;
    constexpr TTypedAccessor(std::nullptr_t) noexcept {}  // NOLINT: "no accessor"
    // From a function or captureless lambda of one of the eight types; a null pointer gives
    // "no accessor".
    template <typename F>
    requires(std::is_convertible_v<F, Bool> || std::is_convertible_v<F, Chars> ||
             std::is_convertible_v<F, Double> || std::is_convertible_v<F, Float> ||
             std::is_convertible_v<F, Int> || std::is_convertible_v<F, Object> ||
             std::is_convertible_v<F, Text> || std::is_convertible_v<F, UInt>) &&
        (!std::is_same_v<std::decay_t<F>, std::nullptr_t>)constexpr TTypedAccessor(
            F f) noexcept {  // NOLINT: implicit on purpose
        if constexpr (std::is_convertible_v<F, Bool>) {
            fn_.b = static_cast<Bool>(f);
            kind_ = fn_.b ? 'b' : 0;
        } else if constexpr (std::is_convertible_v<F, Chars>) {
            fn_.c = static_cast<Chars>(f);
            kind_ = fn_.c ? 'c' : 0;
        } else if constexpr (std::is_convertible_v<F, Double>) {
            fn_.d = static_cast<Double>(f);
            kind_ = fn_.d ? 'd' : 0;
        } else if constexpr (std::is_convertible_v<F, Float>) {
            fn_.f = static_cast<Float>(f);
            kind_ = fn_.f ? 'f' : 0;
        } else if constexpr (std::is_convertible_v<F, Int>) {
            fn_.i = static_cast<Int>(f);
            kind_ = fn_.i ? 'i' : 0;
        } else if constexpr (std::is_convertible_v<F, Object>) {
            fn_.o = static_cast<Object>(f);
            kind_ = fn_.o ? 'o' : 0;
        } else if constexpr (std::is_convertible_v<F, Text>) {
            fn_.s = static_cast<Text>(f);
            kind_ = fn_.s ? 's' : 0;
        } else {
            fn_.u = static_cast<UInt>(f);
            kind_ = fn_.u ? 'u' : 0;
        }
    }

    // The letter of the native type it was made from ('c' for const char*, 's' for TString);
    // 0 when there is no function.
    char kind() const { return kind_; }
    explicit operator bool() const { return kind_ != 0; }

protected:
    char kind_ = 0;
    union {
        Bool b;
        Chars c;
        Double d;
        Float f;
        Int i;
        Object o;
        Text s;
        UInt u;
    } fn_{};
};

}  // namespace native_detail

// A property getter of one of the eight native types.
class TPropertyGetter
    : public native_detail::TTypedAccessor<bool (*)(TKelnoVar*), const char* (*)(TKelnoVar*),
                                           double (*)(TKelnoVar*), float (*)(TKelnoVar*), int (*)(TKelnoVar*),
                                           TKelnoVar* (*)(TKelnoVar*), TString (*)(TKelnoVar*),
                                           unsigned (*)(TKelnoVar*)> {
public:
    using TTypedAccessor::TTypedAccessor;

    // Each call is only valid when kind() is its letter.
    bool callBool(TKelnoVar* obj) const { return fn_.b(obj); }
    const char* callChars(TKelnoVar* obj) const { return fn_.c(obj); }
    double callDouble(TKelnoVar* obj) const { return fn_.d(obj); }
    float callFloat(TKelnoVar* obj) const { return fn_.f(obj); }
    int callInt(TKelnoVar* obj) const { return fn_.i(obj); }
    TKelnoVar* callObject(TKelnoVar* obj) const { return fn_.o(obj); }
    TString callText(TKelnoVar* obj) const { return fn_.s(obj); }
    unsigned callUInt(TKelnoVar* obj) const { return fn_.u(obj); }

    // Calls the getter through the type it really has and hands the value to `use` (one
    // overload per native type); with no getter, gives what `use` gives, default-made.
    template <typename Use>
    auto visit(TKelnoVar* obj, Use&& use) const -> decltype(use(false)) {
        switch (kind_) {
            case 'b':
                return use(fn_.b(obj));
            case 'c':
                return use(fn_.c(obj));
            case 'd':
                return use(fn_.d(obj));
            case 'f':
                return use(fn_.f(obj));
            case 'i':
                return use(fn_.i(obj));
            case 'o':
                return use(fn_.o(obj));
            case 's':
                return use(fn_.s(obj));
            case 'u':
                return use(fn_.u(obj));
            default:
                return decltype(use(false)){};
        }
    }
};

// A property setter of one of the eight native types (text setters take const TString&).
class TPropertySetter
    : public native_detail::TTypedAccessor<
          void (*)(TKelnoVar*, bool), void (*)(TKelnoVar*, const char*), void (*)(TKelnoVar*, double),
          void (*)(TKelnoVar*, float), void (*)(TKelnoVar*, int), void (*)(TKelnoVar*, TKelnoVar*),
          void (*)(TKelnoVar*, const TString&), void (*)(TKelnoVar*, unsigned)> {
public:
    using TTypedAccessor::TTypedAccessor;

    void callBool(TKelnoVar* obj, bool v) const { fn_.b(obj, v); }
    void callChars(TKelnoVar* obj, const char* v) const { fn_.c(obj, v); }
    void callDouble(TKelnoVar* obj, double v) const { fn_.d(obj, v); }
    void callFloat(TKelnoVar* obj, float v) const { fn_.f(obj, v); }
    void callInt(TKelnoVar* obj, int v) const { fn_.i(obj, v); }
    void callObject(TKelnoVar* obj, TKelnoVar* v) const { fn_.o(obj, v); }
    void callText(TKelnoVar* obj, const TString& v) const { fn_.s(obj, v); }
    void callUInt(TKelnoVar* obj, unsigned v) const { fn_.u(obj, v); }

    // Calls the setter through the type it really has with the value `from` gives for that type
    // (asBool, asText, asDouble, asFloat, asInt, asObject, asUInt; asText serves 'c' too).
    template <typename Source>
    void assign(TKelnoVar* obj, const Source& from) const {
        switch (kind_) {
            case 'b':
                fn_.b(obj, from.asBool());
                return;
            case 'c':
                fn_.c(obj, from.asText().text());
                return;
            case 'd':
                fn_.d(obj, from.asDouble());
                return;
            case 'f':
                fn_.f(obj, from.asFloat());
                return;
            case 'i':
                fn_.i(obj, from.asInt());
                return;
            case 'o':
                fn_.o(obj, from.asObject());
                return;
            case 's':
                fn_.s(obj, from.asText());
                return;
            case 'u':
                fn_.u(obj, from.asUInt());
                return;
            default:
                return;
        }
    }
};
