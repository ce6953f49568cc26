/*
 * Builds printf-style text by scanning the format once and appending each field to the string.
 * formatWithParameters parses the flags, the width or argument number and the precision of a
 * conversion, then asks the argument source for one value of the kind the letter names. Integer
 * fields end in appendField, texts in appendTextField. vformat and the buffer functions wrap a
 * va_list or copy out the finished text. TFormatArgument converts a typed value to the kind asked
 * for, and TTypedFormatParameters picks the argument and owns the areas that hold converted texts.
 */
#include "base/TStringFormat.h"

#include <climits>
#include <cstring>

#include "base/MathUtil.h"
#include "base/TString.h"

namespace {

// Widths and precisions are capped here, so one numeric field (sign or 0x, at most 120 digits
// and zeros, or at most 120 characters of width) always fits a small fixed area.
constexpr int kFieldCap = 120;
// The longest field is 0x followed by 120 zeros and digits, 122 bytes; padding only fills up to a
// width of 120 and cannot make it longer.
constexpr int kFieldArea = 125;

// appendTextField takes its padding from this run, so the blanks must number kFieldCap. A shorter
// literal would still compile, with zero bytes filling the rest.
const char kSpaces[kFieldCap + 1] =
    "                                                                                "
    "                                        ";

int capFieldValue(int value) {
    return value > kFieldCap ? kFieldCap : value;
}

// Assembles prefix (sign or 0x), zeros up to `precision` digits, the digits and the padding
// to `width` in one local area and appends it in one piece.
void appendField(TString& out, const char* prefix, int prefixLength, const char* digits, int digitCount,
                 int width, int precision, bool leftAlign) {
    width = capFieldValue(width);
    precision = capFieldValue(precision);
    // Precision is a minimum digit count: 42 with precision 5 gets three zeros and gives 00042. A
    // precision of -1 (not given) or below the digit count adds none, and digits are never cut.
    int zeros = precision > digitCount ? precision - digitCount : 0;
    int textLength = prefixLength + zeros + digitCount;
    int padding = width > textLength ? width - textLength : 0;

    char field[kFieldArea];
    char* p = field;
    if (!leftAlign) {
        std::memset(p, ' ', static_cast<size_t>(padding));
        p += padding;
    }
    // The prefix goes between the blanks and the zeros so that the sign or 0x stays attached to
    // the number: -7 with width 6 and precision 3 gives two blanks, then -007.
    std::memcpy(p, prefix, static_cast<size_t>(prefixLength));
    p += prefixLength;
    std::memset(p, '0', static_cast<size_t>(zeros));
    p += zeros;
    std::memcpy(p, digits, static_cast<size_t>(digitCount));
    p += digitCount;
    if (leftAlign) {
        std::memset(p, ' ', static_cast<size_t>(padding));
        p += padding;
    }
    out.append(field, static_cast<int>(p - field));
}

// A sign of 0 means no sign byte, because the prefix length then becomes 0. The longest 64-bit
// magnitude has 20 digits, so 24 bytes are enough; they are filled backwards from the end.
void appendDecimalField(TString& out, uint64_t magnitude, char sign, int width, int precision,
                        bool leftAlign) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* first = writeDecimal(end, magnitude);
    appendField(out, &sign, sign ? 1 : 0, first, static_cast<int>(end - first), width, precision, leftAlign);
}

// A text field: at most `precision` bytes when precision >= 0, padded with spaces to `width`.
void appendTextField(TString& out, const char* text, int width, int precision, bool leftAlign) {
    if (!text) text = "";
    // With a precision the scan stops after that many bytes, so a text without a terminating zero
    // works if it holds at least that many. %.3s of abcdef gives abc.
    size_t length = precision >= 0 ? strnlen(text, static_cast<size_t>(precision)) : std::strlen(text);
    if (length > INT_MAX) length = INT_MAX;
    int count = static_cast<int>(length);
    int padding = width > count ? width - count : 0;  // width is at most 120 here
    if (!leftAlign) out.append(kSpaces, padding);
    out.append(text, count);
    if (leftAlign) out.append(kSpaces, padding);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Integer text of a signed or unsigned 64-bit value into `area` (at least 24 bytes).
const char* integerText(char* area, uint64_t magnitude, bool negative) {
    // Index 23 holds the terminating zero; 20 digits and a minus sign need at most 21 of the 23
    // bytes before it.
    char* end = area + 23;
    *end = 0;
    char* p = writeDecimal(end, magnitude);
    if (negative) *--p = '-';
    return p;
}

}  // namespace

// --- single fields ---------------------------------------------------------------------------

TString& TString::appendHexField(uint32_t value, int width, int precision, bool leftAlign, bool upperCase,
                                 bool prefix) {
    const char* set = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[8];
    char* end = digits + sizeof digits;
    char* p = end;
    // Takes four bits at a time from the low end: 0x2F writes f, then 2 in front of it. The body
    // runs before the test so that 0 still gives one digit.
    do {
        *--p = set[value & 15];
        value >>= 4;
    } while (value != 0);
    // With the prefix flag, 0x is written in lower case for %X too, and also for the value 0.
    appendField(*this, "0x", prefix ? 2 : 0, p, static_cast<int>(end - p), width, precision, leftAlign);
    return *this;
}

TString& TString::appendUIntField(uint32_t value, int width, int precision, bool plus, bool leftAlign) {
    appendDecimalField(*this, value, plus ? '+' : 0, width, precision, leftAlign);
    return *this;
}

TString& TString::appendUInt64Field(uint64_t value, int width, int precision, bool plus, bool leftAlign) {
    appendDecimalField(*this, value, plus ? '+' : 0, width, precision, leftAlign);
    return *this;
}

TString& TString::appendIntField(int32_t value, int width, int precision, bool plus, bool leftAlign) {
    // The magnitude is taken in 64 bits so that -2147483648 has one.
    uint64_t magnitude =
        value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    // A minus sign wins over the plus flag, and the plus flag also marks zero, as +0.
    char sign = value < 0 ? '-' : (plus ? '+' : 0);
    appendDecimalField(*this, magnitude, sign, width, precision, leftAlign);
    return *this;
}

// --- the formatter ---------------------------------------------------------------------------

TString& TString::formatWithParameters(bool append, const char* format, TStringFormatParameters* source) {
    // Emptying the string first would free bytes that a text argument may still point into
    // (formatting a string's own text into it); the old buffer lives until formatting is done.
    TString previous;
    // The move has to leave this string empty, since everything below only appends. It comes
    // before the null test so that a null format gives the same result as an empty one.
    if (!append) previous = std::move(*this);
    if (!format) return *this;
    TStringFormatParameters none;
    if (!source) source = &none;

    const char* p = format;
    for (;;) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            *this += p;
            break;
        }
        if (percent > p) this->append(p, static_cast<int>(percent - p));
        p = percent + 1;

        bool plus = false, leftAlign = false, prefix = false;
        for (;; ++p) {
            if (*p == '+')
                plus = true;
            else if (*p == '-')
                leftAlign = true;
            else if (*p == '#')
                prefix = true;
            else
                break;
        }
        int number = 0;
        // Capping after each digit means 120 * 10 + 9 is the largest value formed, so a long run
        // of digits cannot overflow the int.
        for (; isDigit(*p); ++p) number = capFieldValue(number * 10 + (*p - '0'));
        int width = number;
        int index = -1;  // below 0: the next argument
        // A $ shows that the number was an argument number, not a width: %2$s gives index 1 and
        // width 0. A zero or missing number gives index -1, which reads the next argument.
        if (*p == '$') {
            index = number - 1;
            width = 0;
            ++p;
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            // A dot without digits means precision 0, so %.s gives an empty text, while %s keeps
            // -1 and takes the whole text.
            precision = 0;
            for (; isDigit(*p); ++p) precision = capFieldValue(precision * 10 + (*p - '0'));
        }
        if (*p == 'l') ++p;
        char conversion = *p;
        // Tested before p moves on: stepping over the terminating zero would make the next search
        // run past the format.
        if (conversion == 0) break;  // the format ends inside a conversion: drop it
        ++p;

        switch (conversion) {
            case '%':
                *this += '%';
                break;
            case 'x':
            case 'X': {
                // A numbered read does not consume anything, so in "%2$x %x" the second conversion
                // reads the first argument.
                uint32_t v = index >= 0 ? source->getIndexedU32(index) : source->getNextU32();
                appendHexField(v, width, precision, leftAlign, conversion == 'X', prefix);
                break;
            }
            // Only the low byte is kept, so 321 gives A (321 & 255 is 65). Flags, width and
            // precision have no effect here.
            case 'c': {
                int32_t v = index >= 0 ? source->getIndexedS32(index) : source->getNextS32();
                *this += static_cast<char>(static_cast<uint32_t>(v) & 0xFF);
                break;
            }
            case 'd':
            case 'i': {
                int32_t v = index >= 0 ? source->getIndexedS32(index) : source->getNextS32();
                appendIntField(v, width, precision, plus, leftAlign);
                break;
            }
            case 'u': {
                uint32_t v = index >= 0 ? source->getIndexedU32(index) : source->getNextU32();
                appendUIntField(v, width, precision, plus, leftAlign);
                break;
            }
            case 'f': {
                double v = index >= 0 ? source->getIndexedF64(index) : source->getNextF64();
                appendNumber(v, width, precision, plus, leftAlign);
                break;
            }
            case 's': {
                // The text may lie in an area that the source reuses on its next call, so it is
                // appended before anything else is read.
                const char* v = index >= 0 ? source->getIndexedString(index) : source->getNextString();
                appendTextField(*this, v, width, precision, leftAlign);
                break;
            }
            default:
                break;  // unknown conversion: nothing appended, nothing consumed
        }
    }
    return *this;
}

// The source walks its own va_copy, so the caller's list is not advanced and the caller still has
// to end it.
TString& TString::vformat(bool append, const char* format, va_list args) {
    TVAArgs_FormatParameters source(args);
    return formatWithParameters(append, format, &source);
}

int formatToBufferWithParameters(char* buffer, int size, const char* format,
                                 TStringFormatParameters* source) {
    if (!buffer || size < 1) return 0;
    // The text is complete before the buffer is written, so a text argument may point into the
    // buffer itself.
    TString text;
    text.formatWithParameters(false, format, source);
    size_t count = static_cast<size_t>(text.length());
    // One byte is kept for the terminating zero: with size 5, abcdefg is copied as abcd and 4 is
    // returned.
    if (count > static_cast<size_t>(size - 1)) count = static_cast<size_t>(size - 1);
    if (const void* zero = std::memchr(text.text(), 0, count))
        count = static_cast<const char*>(zero) - text.text();
    std::memcpy(buffer, text.text(), count);
    buffer[count] = 0;
    return static_cast<int>(count);
}

int formatToBufferV(char* buffer, int size, const char* format, va_list args) {
    if (!buffer || size < 1) return 0;
    TVAArgs_FormatParameters source(args);
    return formatToBufferWithParameters(buffer, size, format, &source);
}

// --- typed arguments ---------------------------------------------------------------------------

double TFormatArgument::asF64() const {
    switch (kind_) {
        case Kind::Signed:
        case Kind::Bool:
        case Kind::Char:
            return static_cast<double>(signed_);
        case Kind::Unsigned:
            return static_cast<double>(unsigned_);
        case Kind::Double:
            return double_;
        case Kind::Text:
            return text_ ? TString(text_).toDouble() : 0.0;
        // Bytes are not zero-terminated, so the copy must be made by length.
        case Kind::Bytes:
            return TString(text_, bytesLength_).toDouble();
        case Kind::String:
            return string_.toDouble();
    }
    return 0.0;
}

int32_t TFormatArgument::asS32() const {
    switch (kind_) {
        case Kind::Signed:
        case Kind::Bool:
        case Kind::Char: {
            int64_t v = signed_;
            // A value that fits is taken as it is. From 2147483648 to 4294967295 the bit pattern
            // is kept, so 4294967295 gives -1. Beyond that the result saturates: 4294967296 gives
            // 2147483647.
            if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
            if (v > INT32_MAX && v <= UINT32_MAX) return static_cast<int32_t>(static_cast<uint32_t>(v));
            return v < 0 ? INT32_MIN : INT32_MAX;
        }
        case Kind::Unsigned:
            return unsigned_ <= UINT32_MAX ? static_cast<int32_t>(static_cast<uint32_t>(unsigned_))
                                           : INT32_MAX;
        case Kind::Double:
            return saturateToInt32(double_);
        case Kind::Text:
            return text_ ? TString(text_).toInt() : 0;
        case Kind::Bytes:
            return TString(text_, bytesLength_).toInt();
        case Kind::String:
            return string_.toInt();
    }
    return 0;
}

uint32_t TFormatArgument::asU32() const {
    switch (kind_) {
        case Kind::Signed:
        case Kind::Bool:
        case Kind::Char: {
            int64_t v = signed_;
            if (v >= 0 && v <= UINT32_MAX) return static_cast<uint32_t>(v);
            // -1 keeps its bit pattern and gives 4294967295, while -3000000000 lies below the
            // 32-bit range and gives 0.
            if (v >= INT32_MIN && v < 0) return static_cast<uint32_t>(static_cast<int32_t>(v));
            return v < 0 ? 0 : UINT32_MAX;
        }
        case Kind::Unsigned:
            return unsigned_ <= UINT32_MAX ? static_cast<uint32_t>(unsigned_) : UINT32_MAX;
        case Kind::Double:
            return saturateToUInt32(double_);
        case Kind::Text:
            return text_ ? TString(text_).toUInt() : 0;
        case Kind::Bytes:
            return TString(text_, bytesLength_).toUInt();
        case Kind::String:
            return string_.toUInt();
    }
    return 0;
}

const char* TFormatArgument::asString(char* numberArea, TString& scratch) const {
    switch (kind_) {
        case Kind::Signed: {
            bool negative = signed_ < 0;
            // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
            // magnitude 9223372036854775808 does not fit int64_t.
            uint64_t magnitude =
                negative ? 0 - static_cast<uint64_t>(signed_) : static_cast<uint64_t>(signed_);
            return integerText(numberArea, magnitude, negative);
        }
        case Kind::Unsigned:
            return integerText(numberArea, unsigned_, false);
        case Kind::Bool:
            return signed_ ? "true" : "false";
        case Kind::Char:
            numberArea[0] = static_cast<char>(signed_);
            numberArea[1] = 0;
            return numberArea;
        case Kind::Double:
            scratch = TString(double_);
            return scratch.text();
        // Returned without a copy, so the caller's text must outlive the use of the result.
        case Kind::Text:
            return text_;
        case Kind::Bytes:
            scratch = TString(text_, bytesLength_);
            return scratch.text();
        case Kind::String:
            return string_.text();
    }
    return nullptr;
}

// --- the typed source --------------------------------------------------------------------------

double TTypedFormatParameters::getNextF64() {
    const TFormatArgument* a = next();
    return a ? a->asF64() : 0.0;
}

int32_t TTypedFormatParameters::getNextS32() {
    const TFormatArgument* a = next();
    return a ? a->asS32() : 0;
}

uint32_t TTypedFormatParameters::getNextU32() {
    const TFormatArgument* a = next();
    return a ? a->asU32() : 0;
}

// Shares numberArea_ and scratch_ with getIndexedString, so a text read through either can
// overwrite the previous one.
const char* TTypedFormatParameters::getNextString() {
    const TFormatArgument* a = next();
    return a ? a->asString(numberArea_, scratch_) : nullptr;
}

// The index counts from 0: %1$f arrives here as 0. at() turns an index outside the list into null,
// hence 0.
double TTypedFormatParameters::getIndexedF64(int index) {
    const TFormatArgument* a = at(index);
    return a ? a->asF64() : 0.0;
}

int32_t TTypedFormatParameters::getIndexedS32(int index) {
    const TFormatArgument* a = at(index);
    return a ? a->asS32() : 0;
}

uint32_t TTypedFormatParameters::getIndexedU32(int index) {
    const TFormatArgument* a = at(index);
    return a ? a->asU32() : 0;
}

// Each read converts the stored value afresh, so one argument can serve several kinds, as in "%1$d
// %1$s".
const char* TTypedFormatParameters::getIndexedString(int index) {
    const TFormatArgument* a = at(index);
    return a ? a->asString(numberArea_, scratch_) : nullptr;
}
