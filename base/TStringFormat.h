// The engine's printf-style formatter and the argument sources it reads from.
//
// The formatter (TString::formatWithParameters) never touches a variable-argument list itself:
// it asks an argument source for "the next value as a double / int / unsigned / text" or for
// "value number n as ...". That lets one formatter serve C++ callers, the script interpreter
// (values from the script stack) and controls that format a single value of their own.
//
// Conversions: % x X c d i u f s; flags + - #; a width; a precision; one ignored l; numbered
// arguments n$. Widths and precisions are capped at 120. There is no zero flag: in %05d the 0
// is part of the width.
//
// This header is included at the end of base/TString.h; include base/TString.h instead.
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "base/TString.h"

// --- argument sources ----------------------------------------------------------------------

// The base source: every number reads 0 and every text reads null (empty). Derived sources
// supply the values. A getNext call consumes one argument whatever kind it asks for; a
// getIndexed call (0-based) consumes nothing. A returned text stays valid at least until the
// next call on the same source.
class TStringFormatParameters {
public:
    virtual ~TStringFormatParameters() {}
    virtual double getNextF64() { return 0.0; }
    virtual int32_t getNextS32() { return 0; }
    virtual uint32_t getNextU32() { return 0; }
    virtual const char* getNextString() { return nullptr; }
    virtual double getIndexedF64(int /*index*/) { return 0.0; }
    virtual int32_t getIndexedS32(int /*index*/) { return 0; }
    virtual uint32_t getIndexedU32(int /*index*/) { return 0; }
    virtual const char* getIndexedString(int /*index*/) { return nullptr; }
};

// Walks a C variable-argument list. The kinds asked for must match what the caller passed
// (that is the caller's contract with any va_list); numbered arguments are not supported and
// read as 0 and the empty text.
class TVAArgs_FormatParameters : public TStringFormatParameters {
public:
    explicit TVAArgs_FormatParameters(va_list args) { va_copy(args_, args); }
    ~TVAArgs_FormatParameters() override { va_end(args_); }
    TVAArgs_FormatParameters(const TVAArgs_FormatParameters&) = delete;
    TVAArgs_FormatParameters& operator=(const TVAArgs_FormatParameters&) = delete;

    double getNextF64() override { return va_arg(args_, double); }
    int32_t getNextS32() override { return va_arg(args_, int); }
    uint32_t getNextU32() override { return va_arg(args_, unsigned int); }
    const char* getNextString() override { return va_arg(args_, const char*); }

private:
    va_list args_;
};

// One argument of the typed variadic `TString::format`, remembered with its kind so that a
// conversion letter that does not match converts the value instead of misreading it:
// - integers asked as another integer kind keep their 32-bit pattern when they fit 32 bits
//   (%x of -1 gives ffffffff, %d of 0xFFFFFFFFu gives -1); wider values saturate;
// - doubles asked as integers truncate towards zero and saturate, NaN reads 0;
// - texts asked as numbers go through TString::toDouble / toInt / toUInt;
// - numbers asked as texts give their integer text, or the shortest fixed-point text of a
//   double; bool gives true/false and char its one character (a char reads as its byte
//   value 0..255 when asked as a number).
// A TString argument is held by sharing its buffer, so formatting a string into itself reads
// the value it had when the call began.
class TFormatArgument {
public:
    enum class Kind : uint8_t { Signed, Unsigned, Bool, Char, Double, Text, Bytes, String };

    template <typename T>
    explicit TFormatArgument(const T& value) {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_same_v<U, bool>) {
            kind_ = Kind::Bool;
            signed_ = value ? 1 : 0;
        } else if constexpr (std::is_same_v<U, char>) {
            // Read as the byte value 0..255 whatever the signedness of char.
            kind_ = Kind::Char;
            signed_ = static_cast<unsigned char>(value);
        } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
            kind_ = Kind::Signed;
            signed_ = static_cast<int64_t>(value);
        } else if constexpr (std::is_integral_v<U>) {
            kind_ = Kind::Unsigned;
            unsigned_ = static_cast<uint64_t>(value);
        } else if constexpr (std::is_floating_point_v<U>) {
            kind_ = Kind::Double;
            double_ = narrowToDouble(value);
        } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
            kind_ = Kind::Text;
            text_ = nullptr;
        } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
            kind_ = Kind::Text;
            text_ = value;
        } else if constexpr (std::is_array_v<U> &&
                             std::is_same_v<std::remove_cv_t<std::remove_extent_t<U>>, char>) {
            // A char array that holds no zero byte is read only up to its end.
            text_ = value;
            if (std::memchr(value, 0, std::extent_v<U>) != nullptr) {
                kind_ = Kind::Text;
            } else {
                kind_ = Kind::Bytes;
                bytesLength_ = static_cast<int>(std::extent_v<U>);
            }
        } else if constexpr (std::is_same_v<U, TString>) {
            kind_ = Kind::String;
            string_ = value;
        } else {
            static_assert(sizeof(T) == 0,
                          "TString::format takes integers, bool, char, floating-point numbers, "
                          "const char*, char arrays, TString and nullptr");
        }
    }

    Kind kind() const { return kind_; }
    double asF64() const;
    int32_t asS32() const;
    uint32_t asU32() const;
    // Size of the area that asString writes integer text into.
    static constexpr int kNumberArea = 24;
    // Zero-terminated bytes (null for a null text). Integers and chars are written into
    // `numberArea` (kNumberArea bytes), other texts that need a copy into `scratch`; the
    // result stays valid until either changes.
    const char* asString(char* numberArea, TString& scratch) const;

private:
    template <typename F>
    static double narrowToDouble(F value) {
        if constexpr (sizeof(F) > sizeof(double)) {
            constexpr double kMax = std::numeric_limits<double>::max();
            constexpr double kInf = std::numeric_limits<double>::infinity();
            if (value > static_cast<F>(kMax)) return kInf;
            if (value < static_cast<F>(-kMax)) return -kInf;
        }
        return static_cast<double>(value);
    }

    Kind kind_ = Kind::Signed;
    int bytesLength_ = 0;
    union {
        int64_t signed_;
        uint64_t unsigned_;
        double double_;
        const char* text_;
    };
    TString string_;
};

// A source over a run of typed arguments; supports getNext and getIndexed. Indexes and reads
// past the last argument give 0 and null.
class TTypedFormatParameters : public TStringFormatParameters {
public:
    TTypedFormatParameters(const TFormatArgument* args, int count) : args_(args), count_(count) {}

    double getNextF64() override;
    int32_t getNextS32() override;
    uint32_t getNextU32() override;
    const char* getNextString() override;
    double getIndexedF64(int index) override;
    int32_t getIndexedS32(int index) override;
    uint32_t getIndexedU32(int index) override;
    const char* getIndexedString(int index) override;

private:
    const TFormatArgument* at(int index) const {
        return (index >= 0 && index < count_) ? &args_[index] : nullptr;
    }
    const TFormatArgument* next() { return next_ < count_ ? &args_[next_++] : nullptr; }

    const TFormatArgument* args_;
    int count_;
    int next_ = 0;
    char numberArea_[TFormatArgument::kNumberArea];
    TString scratch_;
};

template <size_t N>
struct TFormatArgumentStorage {
    std::array<TFormatArgument, N> arguments;
};

// The typed source that owns its arguments, in a fixed array on the caller's stack: no heap
// allocation per argument. (The array is a base so that it exists before the source points at it.)
template <size_t N>
class TFormatArguments : private TFormatArgumentStorage<N>, public TTypedFormatParameters {
public:
    template <typename... Args>
    explicit TFormatArguments(const Args&... args)
        : TFormatArgumentStorage<N>{{TFormatArgument(args)...}},
          TTypedFormatParameters(this->arguments.data(), static_cast<int>(N)) {}
};

template <typename... Args>
TString& TString::format(bool append, const char* fmt, const Args&... args) {
    TFormatArguments<sizeof...(Args)> source(args...);
    return formatWithParameters(append, fmt, &source);
}

// --- formatting into a byte buffer --------------------------------------------------------

// Formats, then copies at most size - 1 bytes (stopping early at a zero byte) into `buffer`
// and zero-terminates it. Returns the number of bytes copied; a size below 1 or a null buffer
// returns 0 and leaves the buffer untouched.
int formatToBufferWithParameters(char* buffer, int size, const char* format, TStringFormatParameters* source);
int formatToBufferV(char* buffer, int size, const char* format, va_list args);

template <typename... Args>
int formatToBuffer(char* buffer, int size, const char* format, const Args&... args) {
    TFormatArguments<sizeof...(Args)> source(args...);
    return formatToBufferWithParameters(buffer, size, format, &source);
}
