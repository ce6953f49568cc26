// TString: the engine's one string type. A single pointer to a shared, reference-counted
// buffer of bytes; copies share the buffer until one of them writes (copy-on-write).
//
// The bytes carry no encoding (normally Latin-1) and may contain zero bytes: the length is
// the authority, `text()` is the zero-terminated view. The empty string is the null pointer,
// so default construction, copies of empty strings and `clear()` never allocate.
//
// Character access through operator[] counts from 1 and reads 0 outside the text; most
// searches count from 0 and give -1 when nothing is found.
//
// Nothing here is locked: a string, and every string that shares its buffer, belongs to one
// thread at a time.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/SmallCopy.h"

class TStringFormatParameters;

// The shared record behind a TString. The bytes follow the header in the same allocation;
// `capacity` is the room for bytes excluding the terminating zero. data[length] is zero
// whenever the bytes are handed out (text(), mutableBytes()).
struct TStringBuffer {
    int32_t refCount;
    int32_t length;
    int32_t capacity;
    char data[];  // length + 1 bytes at least (capacity + 1 allocated)
};

class TString {
public:
    constexpr TString() noexcept : buf_(nullptr) {}
    TString(const char* text);  // NOLINT: implicit on purpose, literals are strings
    TString(const char* bytes, int count);
    TString(const TString& other) noexcept : buf_(other.buf_) {
        if (buf_) ++buf_->refCount;
    }
    TString(TString&& other) noexcept : buf_(other.buf_) { other.buf_ = nullptr; }
    explicit TString(char c);
    explicit TString(int value);
    explicit TString(unsigned int value);
    explicit TString(unsigned long long value);
    explicit TString(double value);
    ~TString() { clear(); }

    // The most bytes a text holds. An append that would pass it is dropped, leaving the text as
    // it was; a builder that must not lose bytes silently checks against it first.
    static constexpr int32_t maxLength = INT32_MAX - 64;

    static TString fromBool(bool value);
    static TString fromOneDecimal(double value);
    // The process-wide copy of these bytes: equal texts interned anywhere share one buffer, so
    // that sharesBufferWith tells them equal at once. The table lets go of a text once nothing
    // but the table holds it (checked as the table grows). Interned buffers are shared, so every
    // write detaches as usual. Not locked: one thread (the game thread) interns.
    static TString interned(const char* bytes, int count);
    // How many texts the interning table holds now.
    static int internedCount();

    // --- assignment and appending -------------------------------------------------------
    TString& operator=(const TString& other) noexcept;
    TString& operator=(TString&& other) noexcept;
    TString& operator=(const char* text);

    TString& append(const char* bytes, int count);
    // Replaces the text with `count` bytes (none: empty). A buffer this string holds alone and
    // that has room is reused, so a receiver that fills one text per packet allocates only when
    // a packet outgrows it or a reader kept the last text; a new buffer gets room for at least
    // `room` bytes.
    void assignBytes(const char* bytes, int count, int room = 0) {
        if (buf_ && buf_->refCount == 1 && count > 0 && count <= buf_->capacity) {
            if (bytes >= buf_->data && bytes <= buf_->data + buf_->capacity) {
                std::memmove(buf_->data, bytes, static_cast<size_t>(count));
            } else {
                copyBytes(buf_->data, bytes, static_cast<size_t>(count));
            }
            buf_->length = count;
            return;
        }
        assignBytesToNewBuffer(bytes, count, room);
    }
    TString& operator+=(char c) {
        // Fast path: a unique buffer with room; everything else goes through append().
        // The terminator is written by text(), so a run of one-byte appends stores one byte each.
        if (buf_ && buf_->refCount == 1 && buf_->length < buf_->capacity) {
            buf_->data[buf_->length++] = c;
            return *this;
        }
        return append(&c, 1);
    }
    TString& operator+=(const char* text);
    TString& operator+=(const TString& other);
    TString& operator+=(int value);
    TString& operator+=(unsigned int value);
    TString& operator+=(unsigned long long value);
    TString& operator+=(double value);
    // Fixed-point text of a double with a field width and precision; precision -1 is the
    // shortest form (at most nine fraction digits, no trailing zeros, truncated).
    TString& appendNumber(double value, int width, int precision, bool plus, bool leftAlign);

    // --- access --------------------------------------------------------------------------
    int length() const { return buf_ ? buf_->length : 0; }
    bool isEmpty() const { return length() == 0; }
    // Zero-terminated bytes; never null, never allocates. The buffer always has room for the
    // terminator, which is (re)written here because one-byte appends leave it out.
    // (GCC's object-size tracking takes the flexible array for zero bytes when it inlines this
    // next to a fresh buffer and warns; the allocation always holds capacity + 1 bytes.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
    const char* text() const {
        if (!buf_ || !buf_->length) return emptyText;
        buf_->data[buf_->length] = 0;
        return buf_->data;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    // 1-based; 0 outside 1..length.
    char operator[](int position) const {
        return (position >= 1 && position <= length()) ? buf_->data[position - 1] : 0;
    }
    // 1-based writable reference; outside the text it refers to a scratch byte that no string
    // reads. Does not detach a shared buffer: call makeUnique() or setLength() first.
    char& operator[](int position);
    // 0-based; 0 outside 0..length-1.
    char charAt(int index) const {
        return (index >= 0 && index < length()) ? buf_->data[index] : 0;
    }
    // The writable bytes after makeUnique(); null for the empty string. For decoders that
    // size the string with setLength() and then fill it.
    char* mutableBytes();
    // True when both strings share one buffer (or are both empty).
    bool sharesBufferWith(const TString& other) const {
        return buf_ == other.buf_;
    }
    // True when this string is the only holder of its buffer (the interning table asks).
    bool holdsOnlyReference() const {
        return buf_ && buf_->refCount == 1;
    }

    // --- substrings ----------------------------------------------------------------------
    TString subString(int start, int end) const;
    TString subString(int start) const {
        return subString(start, length());
    }

    // --- changing in place ---------------------------------------------------------------
    void clear();
    void makeUnique();
    void ensureBuffer();
    void setLength(int newLength, bool zeroFill = false);
    void removeFirst(int count);

    // --- comparisons ---------------------------------------------------------------------
    bool operator==(const TString& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const TString& other) const {
        return !(*this == other);
    }
    bool operator!=(const char* text) const {
        return !(*this == text);
    }
    bool equalsNoCase(const TString& other) const;
    int compareNoCase(const TString& other) const;
    bool isGreaterNoCase(const TString& other) const;

    // --- searching (0-based, -1 when absent, unless stated) ------------------------------
    int indexOf(char c) const;
    int indexOf(char c, int start) const;
    int indexOf(const TString& sub) const;
    int indexOf(const TString& sub, int start) const;
    int lastIndexOf(char c) const;  // 1-based, 0 when absent
    bool startsWith(const TString& prefix) const;
    bool endsWith(const TString& suffix) const;
    bool startsWithNoCase(const TString& prefix) const;
    bool endsWithNoCase(const TString& suffix) const;
    bool containsAt(const TString& sub, int position) const;  // 1-based position
    bool isElementOf(const TString& list) const;
    bool matchesWildcard(const TString& pattern) const;
    bool matchesPathWildcard(const TString& pattern) const;

    // --- tests ---------------------------------------------------------------------------
    bool isNumber() const;
    bool isPrintable() const;
    bool isTokenList() const;
    int findClosingQuote() const;  // 1-based, 0 when none

    // --- case and trimming ---------------------------------------------------------------
    TString toUpper() const;
    TString toLower() const;
    TString trim() const;
    TString trimLeft() const;
    TString trimRight() const;
    TString trimRightWhitespace() const;

    // --- escaping and quoting ------------------------------------------------------------
    TString escapeString() const;
    TString escapeBackslashQuote() const;
    TString escapeControls() const;
    TString escapeTabsNewlines() const;
    TString quoteToken() const;
    TString quoteCSV() const;
    TString unescape() const;
    TString unescapeBasic() const;
    TString unescapeQuotes() const;

    // --- line breaks ---------------------------------------------------------------------
    TString replaceLineBreakCodes() const;
    TString sectionSignsToLineFeeds() const;
    TString lineFeedsToSectionSigns() const;

    // --- text to numbers -----------------------------------------------------------------
    int toInt() const;
    unsigned int toUInt() const;
    double toDouble() const;
    bool toBool() const;

    // --- formatting (the template `format` lives in base/TStringFormat.h) ----------------
    TString& formatWithParameters(bool append, const char* format, TStringFormatParameters* source);
    TString& vformat(bool append, const char* format, va_list args);
    template <typename... Args>
    TString& format(bool append, const char* format, const Args&... args);
    TString& appendHexField(uint32_t value, int width, int precision, bool leftAlign, bool upperCase,
                            bool prefix);
    TString& appendUIntField(uint32_t value, int width, int precision, bool plus, bool leftAlign);
    TString& appendUInt64Field(uint64_t value, int width, int precision, bool plus, bool leftAlign);
    TString& appendIntField(int32_t value, int width, int precision, bool plus, bool leftAlign);

    static const char emptyText[1];

private:
    // Makes the buffer unique and able to hold `newLength` bytes plus the terminating zero.
    // `grow` leaves spare room for further appends. Returns false when allocation failed; the
    // string is then empty.
    bool reserveUnique(int newLength, bool grow);
    void release();
    void assignBytesToNewBuffer(const char* bytes, int count, int room);

    TStringBuffer* buf_;
};

inline bool operator==(const char* a, const TString& b) {
    return b == a;
}
inline bool operator!=(const char* a, const TString& b) {
    return !(b == a);
}

TString operator+(const TString& a, const TString& b);
TString operator+(const TString& a, const char* b);
TString operator+(const char* a, const TString& b);
TString operator+(const TString& a, char b);

// 1 when a sorts after b by TString::isGreaterNoCase, -1 when b sorts after a, else 0.
int compareStringsNoCase(const TString& a, const TString& b);
int compareTextNoCase(const char* a, const char* b);
int compareTextNoCaseN(const char* a, const char* b, int n);

// 1-based position of the last byte of `text` that occurs in `delimiters`; 0 when none.
int lastDelimiter(const TString& delimiters, const TString& text);

// Decimal digits of `value` written backwards ending at `end`; returns the first digit.
char* writeDecimal(char* end, unsigned long long value);

// A blank is a byte whose low seven bits are a space: the space and the no-break space 0xA0.
inline bool isBlankByte(char c) {
    return (static_cast<unsigned char>(c) & 0x7F) == 0x20;
}

// Character sets shared by the text operations.
const TString& wordDelimiters();   // space, punctuation, 0xA7 and 0xB4 (35 bytes)
const TString& escapeChars();      // backslash, double quote, apostrophe
const TString& whitespaceChars();  // space, LF, CR

#include "base/TStringFormat.h"

// Names made once (and scratch texts kept across calls) live in function-local statics that are
// made on first use and never destroyed, in one form throughout:
//     static const TString& kName = *new TString("onAction");
// A static destroyed at exit leaves an emptied text behind for whatever still runs then (a
// detached thread, a log line, a script run from a later static's teardown), and a text at
// namespace scope may be read by another file's initialisation before it is made; this form has
// neither fault. The reference keeps the call sites those of a plain text, and the leak checker
// reaches the object through the static, so it reports nothing.
