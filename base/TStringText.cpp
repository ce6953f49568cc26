// Text operations of TString beyond its core: searching, prefix tests, wildcards, token and CSV
// quoting, backslash escaping, line breaks, case, trimming and the engine's number reading.
//
// Every writer that builds a new string runs its byte loop twice: once to count the result and
// once to fill a string sized exactly once, so no result costs more than one allocation. When a
// writer would not change a byte, the result shares the source's buffer.
#include <locale.h>

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Log.h"
#include "base/TString.h"

namespace {

constexpr char kSectionSign = static_cast<char>(0xA7);

inline bool isEscapeChar(char c) {
    return c == '\\' || c == '"' || c == '\'';
}

// Control bytes that the quoting writers leave out. Bytes 0x80..0xFF are text, not controls.
inline bool isDroppedControl(char c) {
    return static_cast<unsigned char>(c) < 30;
}

inline char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
inline char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// White space as the "C" locale's isspace sees it: space, TAB, LF, VT, FF, CR.
inline bool isCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool equalBytesNoCase(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// First position of needle in hay[from, hayLen), or -1. An empty needle is never found.
int findBytes(const char* hay, int hayLen, int from, const char* needle, int needleLen) {
    if (needleLen <= 0 || from < 0 || from > hayLen - needleLen) return -1;
    const void* hit =
        ::memmem(hay + from, static_cast<size_t>(hayLen - from), needle, static_cast<size_t>(needleLen));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - hay) : -1;
}

// --- building results -------------------------------------------------------------------------

struct CountSink {
    int64_t count = 0;
    void put(char) { ++count; }
    void put(char, char) { count += 2; }
};

struct WriteSink {
    char* out;
    void put(char c) { *out++ = c; }
    void put(char a, char b) {
        out[0] = a;
        out[1] = b;
        out += 2;
    }
};

// Runs `emit(sink)` once to count the bytes of the result and once to write them into a string
// of exactly that length. A result beyond the largest string is refused with an empty string.
template <typename Emit>
TString buildText(const Emit& emit) {
    CountSink counter;
    emit(counter);
    TString result;
    if (counter.count <= 0) return result;
    if (counter.count > INT32_MAX - 64) {
        logMessage("A text result is too long for a string", 1, 0, 0, "engine");
        return result;
    }
    result.setLength(static_cast<int>(counter.count));
    char* bytes = result.mutableBytes();
    if (!bytes || result.length() != counter.count) return TString();
    WriteSink writer{bytes};
    emit(writer);
    return result;
}

// True when some byte of the text satisfies `pred`.
template <typename Pred>
bool anyByte(const char* p, int n, Pred pred) {
    for (int i = 0; i < n; ++i)
        if (pred(p[i])) return true;
    return false;
}

// --- wildcards ---------------------------------------------------------------------------------

// '*' stands for any run of bytes. Each literal segment after a star is matched at its first
// occurrence only. Several stars in a row act as one.
bool wildcardMatch(const char* text, int textLen, const char* pat, int patLen) {
    if (patLen <= 0) return false;
    int t = 0;
    int p = 0;
    while (p < patLen) {
        if (pat[p] != '*') {
            const void* star = std::memchr(pat + p, '*', static_cast<size_t>(patLen - p));
            int segEnd = star ? static_cast<int>(static_cast<const char*>(star) - pat) : patLen;
            int segLen = segEnd - p;
            if (segLen > textLen - t || std::memcmp(text + t, pat + p, static_cast<size_t>(segLen)) != 0)
                return false;
            t += segLen;
            p = segEnd;
            if (p == patLen) return t == textLen;
            continue;  // p is at a star
        }
        while (p < patLen && pat[p] == '*') ++p;
        if (p == patLen) return true;
        const void* star = std::memchr(pat + p, '*', static_cast<size_t>(patLen - p));
        int segEnd = star ? static_cast<int>(static_cast<const char*>(star) - pat) : patLen;
        int hit = findBytes(text, textLen, t, pat + p, segEnd - p);
        if (hit < 0) return false;
        t = hit + (segEnd - p);
        p = segEnd;
        if (p == patLen) return t == textLen;
    }
    return t == textLen;
}

// --- numbers -----------------------------------------------------------------------------------

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

struct ReadInteger {
    uint64_t magnitude;  // saturated just above 0xFFFFFFFF
    bool negative;
};

// The integer reading of the platform library: white space, an optional sign, an optional "0x"
// prefix in base 16, then digits up to the first byte that is not one. Stops at a zero byte.
ReadInteger readInteger(const char* s, int base) {
    while (isCSpace(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
    uint64_t value = 0;
    for (int d; (d = digitValue(*s)) < base; ++s) {
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // stays saturated
    }
    return {value, negative};
}

// A 32-bit strtoul: too large a magnitude gives 0xFFFFFFFF; a minus sign negates modulo 2^32.
uint32_t readUnsigned32(const char* s, int base) {
    ReadInteger r = readInteger(s, base);
    if (r.magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    uint32_t value = static_cast<uint32_t>(r.magnitude);
    return r.negative ? 0u - value : value;
}

// A 32-bit atol: saturates to the signed 32-bit range.
int32_t readSigned32(const char* s) {
    ReadInteger r = readInteger(s, 10);
    if (r.negative) return r.magnitude >= 0x80000000ull ? INT32_MIN : -static_cast<int32_t>(r.magnitude);
    return r.magnitude > 0x7FFFFFFFull ? INT32_MAX : static_cast<int32_t>(r.magnitude);
}

locale_t cLocale() {
    static locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// strtod under the "C" locale. Plain decimal texts take the exact, faster std::from_chars, which
// rounds the same way; everything else (hexadecimal floats, inf, nan, out of range) goes to the
// platform library.
// `s` is zero-terminated at or after `end`.
double readDouble(const char* s, const char* end) {
    const char* p = s;
    while (isCSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    bool decimal = isAsciiDigit(*p) || (*p == '.' && isAsciiDigit(p[1]));
    if (decimal && !(p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) {
        double value = 0;
        auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
        if (ec == std::errc()) return negative ? -value : value;
    }
    locale_t locale = cLocale();
    return locale ? ::strtod_l(s, nullptr, locale) : std::strtod(s, nullptr);
}

}  // namespace

// --- character sets ----------------------------------------------------------------------------

const TString& wordDelimiters() {
    // Space, punctuation, the section sign 0xA7 and the acute accent 0xB4; the apostrophe stands
    // twice.
    static const char bytes[] =
        " .,;:-_><|!\"\xA7"
        "$%&/\\()=?`\xB4"
        "{[]}+*~#''^";
    static const TString& set = *new TString(bytes, static_cast<int>(sizeof bytes) - 1);
    return set;
}

const TString& escapeChars() {
    static const TString& set = *new TString("\\\"'", 3);
    return set;
}

const TString& whitespaceChars() {
    static const TString& set = *new TString(" \n\r", 3);
    return set;
}

// --- searching ---------------------------------------------------------------------------------

int TString::indexOf(char c) const {
    return indexOf(c, 0);
}

int TString::indexOf(char c, int start) const {
    int len = length();
    if (start < 0) start = 0;
    if (start >= len) return -1;
    const char* p = text();
    const void* hit = std::memchr(p + start, c, static_cast<size_t>(len - start));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - p) : -1;
}

int TString::indexOf(const TString& sub) const {
    return indexOf(sub, 0);
}

int TString::indexOf(const TString& sub, int start) const {
    if (start < 0) start = 0;
    return findBytes(text(), length(), start, sub.text(), sub.length());
}

int TString::lastIndexOf(char c) const {
    int len = length();
    if (len == 0) return 0;
    const char* p = text();
    const void* hit = ::memrchr(p, c, static_cast<size_t>(len));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - p) + 1 : 0;
}

int lastDelimiter(const TString& delimiters, const TString& text) {
    const char* set = delimiters.text();
    int setLen = delimiters.length();
    const char* p = text.text();
    if (setLen == 0) return 0;
    if (setLen == 1) {
        const void* hit = ::memrchr(p, set[0], static_cast<size_t>(text.length()));
        return hit ? static_cast<int>(static_cast<const char*>(hit) - p) + 1 : 0;
    }
    for (int i = text.length() - 1; i >= 0; --i)
        if (std::memchr(set, p[i], static_cast<size_t>(setLen))) return i + 1;
    return 0;
}

bool TString::startsWith(const TString& prefix) const {
    int n = prefix.length();
    return n <= length() && std::memcmp(text(), prefix.text(), static_cast<size_t>(n)) == 0;
}

bool TString::endsWith(const TString& suffix) const {
    int n = suffix.length();
    int len = length();
    return n <= len && std::memcmp(text() + (len - n), suffix.text(), static_cast<size_t>(n)) == 0;
}

bool TString::startsWithNoCase(const TString& prefix) const {
    int n = prefix.length();
    return n <= length() && equalBytesNoCase(text(), prefix.text(), n);
}

bool TString::endsWithNoCase(const TString& suffix) const {
    int n = suffix.length();
    int len = length();
    return n <= len && equalBytesNoCase(text() + (len - n), suffix.text(), n);
}

bool TString::containsAt(const TString& sub, int position) const {
    if (position < 1) return false;
    int n = sub.length();
    if (n == 0) return true;
    int start = position - 1;
    return start <= length() - n && std::memcmp(text() + start, sub.text(), static_cast<size_t>(n)) == 0;
}

bool TString::isElementOf(const TString& list) const {
    int at = list.indexOf(*this);
    if (at < 0) return false;
    int end = at + length();
    return (at == 0 || list.charAt(at - 1) == ',') && (end == list.length() || list.charAt(end) == ',');
}

bool TString::matchesWildcard(const TString& pattern) const {
    return wildcardMatch(text(), length(), pattern.text(), pattern.length());
}

bool TString::matchesPathWildcard(const TString& pattern) const {
    if (*this == pattern) return true;
    const char* t = text();
    const char* p = pattern.text();
    int tLen = length();
    int pLen = pattern.length();
    int ts = 0;
    int ps = 0;
    // One segment pair per round; the last round takes the segments after the last '/'.
    for (;;) {
        const void* tSlash = std::memchr(t + ts, '/', static_cast<size_t>(tLen - ts));
        const void* pSlash = std::memchr(p + ps, '/', static_cast<size_t>(pLen - ps));
        int te = tSlash ? static_cast<int>(static_cast<const char*>(tSlash) - t) : tLen;
        int pe = pSlash ? static_cast<int>(static_cast<const char*>(pSlash) - p) : pLen;
        if ((tSlash == nullptr) != (pSlash == nullptr)) return false;  // segment counts differ
        bool match = te == ts ? pe == ps : wildcardMatch(t + ts, te - ts, p + ps, pe - ps);
        if (!match) return false;
        if (!tSlash) return true;
        ts = te + 1;
        ps = pe + 1;
    }
}

// --- tests -------------------------------------------------------------------------------------

bool TString::isNumber() const {
    const char* p = text();
    int n = length();
    if (n == 0) return false;
    int i = 0;
    if (p[0] == '-') {
        if (n == 1) return false;
        i = 1;
    }
    bool hex = n - i >= 2 && p[i] == '0' && p[i + 1] == 'x';
    bool seenPoint = false;
    for (; i < n; ++i) {
        char c = p[i];
        if (c == '.') {
            if (seenPoint) return false;
            seenPoint = true;
        } else if (!isAsciiDigit(c) && !(hex && isAsciiLetter(c))) {
            return false;
        }
    }
    return true;
}

bool TString::isPrintable() const {
    return !anyByte(text(), length(), [](char c) { return static_cast<unsigned char>(c) < 20; });
}

bool TString::isTokenList() const {
    const char* s = text();
    int n = length();
    if (n == 0) return false;
    bool flag = false;
    int i = 0;
    for (;;) {
        if (s[i] == '"') {
            // Quoted token: escaped bytes and doubled quotes stay inside it.
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == '\\' && i + 1 < n && isEscapeChar(s[i + 1])) {
                    i += 2;
                } else if (s[i] == '"') {
                    if (i + 1 < n && s[i + 1] == '"') {
                        i += 2;
                    } else {
                        ++i;
                        closed = true;
                        break;
                    }
                } else {
                    ++i;
                }
            }
            if (!closed) return flag;
            flag = true;
            if (i == n) return true;
            if (s[i] == ',') {
                if (++i == n) return true;
                continue;
            }
            // Any other byte after the closing quote carries on as an unquoted token.
        }
        // Unquoted token up to the next comma.
        for (;;) {
            if (i == n) return flag;
            char c = s[i++];
            if (c == '"' || c == '\\' || c == ' ') return false;
            if (c == ',') {
                flag = true;
                if (i == n) return true;
                break;
            }
        }
    }
}

int TString::findClosingQuote() const {
    const char* s = text();
    int n = length();
    if (n == 0 || s[0] != '"') return 0;
    for (int i = 1; i < n; ++i) {
        if (s[i] == '\\' && i + 1 < n && isEscapeChar(s[i + 1]))
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return 0;
}

// --- case and trimming -------------------------------------------------------------------------

namespace {

// Maps every byte through `map`; shares the source's buffer when no byte changes.
template <typename Map>
TString mapBytes(const TString& source, Map map) {
    const char* p = source.text();
    int n = source.length();
    int first = 0;
    while (first < n && map(p[first]) == p[first]) ++first;
    if (first == n) return source;
    TString result(p, n);
    char* out = result.mutableBytes();
    if (!out) return TString();
    for (int i = first; i < n; ++i) out[i] = map(out[i]);
    return result;
}

}  // namespace

TString TString::toUpper() const {
    return mapBytes(*this, asciiUpper);
}

TString TString::toLower() const {
    return mapBytes(*this, asciiLower);
}

TString TString::trim() const {
    const char* p = text();
    int start = 0;
    int end = length();
    while (start < end && isBlankByte(p[start])) ++start;
    while (end > start && isBlankByte(p[end - 1])) --end;
    return subString(start, end);
}

TString TString::trimLeft() const {
    const char* p = text();
    int start = 0;
    int n = length();
    while (start < n && isBlankByte(p[start])) ++start;
    return subString(start);
}

TString TString::trimRight() const {
    const char* p = text();
    int end = length();
    while (end > 0 && isBlankByte(p[end - 1])) --end;
    return subString(0, end);
}

TString TString::trimRightWhitespace() const {
    const char* p = text();
    int end = length();
    while (end > 0 && (p[end - 1] == ' ' || p[end - 1] == '\n' || p[end - 1] == '\r')) --end;
    return subString(0, end);
}

// --- escaping and quoting ----------------------------------------------------------------------

TString TString::escapeString() const {
    const char* p = text();
    int n = length();
    if (!anyByte(p, n, [](char c) { return isEscapeChar(c) || isDroppedControl(c); })) return *this;
    return buildText([&](auto& sink) {
        for (int i = 0; i < n; ++i) {
            char c = p[i];
            if (isEscapeChar(c))
                sink.put('\\', c);
            else if (!isDroppedControl(c))
                sink.put(c);
        }
    });
}

TString TString::escapeBackslashQuote() const {
    const char* p = text();
    int n = length();
    auto special = [](char c) { return c == '\\' || c == '"'; };
    if (!anyByte(p, n, special)) return *this;
    return buildText([&](auto& sink) {
        for (int i = 0; i < n; ++i) {
            if (special(p[i]))
                sink.put('\\', p[i]);
            else
                sink.put(p[i]);
        }
    });
}

TString TString::escapeControls() const {
    const char* p = text();
    int n = length();
    auto special = [](char c) { return isEscapeChar(c) || c == '\r' || c == '\t' || c == '\n'; };
    if (!anyByte(p, n, special)) return *this;
    return buildText([&](auto& sink) {
        for (int i = 0; i < n; ++i) {
            char c = p[i];
            switch (c) {
                case '\r':
                    sink.put('\\', 'r');
                    break;
                case '\t':
                    sink.put('\\', 't');
                    break;
                case '\n':
                    sink.put('\\', 'n');
                    break;
                case '\\':
                case '"':
                case '\'':
                    sink.put('\\', c);
                    break;
                default:
                    sink.put(c);
            }
        }
    });
}

TString TString::escapeTabsNewlines() const {
    const char* p = text();
    int n = length();
    auto special = [](char c) { return c == '\\' || c == '\t' || c == '\n'; };
    if (!anyByte(p, n, special)) return *this;
    return buildText([&](auto& sink) {
        for (int i = 0; i < n; ++i) {
            char c = p[i];
            if (c == '\t')
                sink.put('\\', 't');
            else if (c == '\n')
                sink.put('\\', 'n');
            else if (c == '\\')
                sink.put('\\', '\\');
            else
                sink.put(c);
        }
    });
}

namespace {

// One field of a token list or of a CSV line: wrapped in double quotes when it holds a separator,
// a quote or a backslash, or when it comes out empty (so a list keeps its empty items); double
// quotes doubled, control bytes dropped. Token lists double backslashes too, CSV keeps them.
TString quoteField(const TString& source, bool doubleBackslashes) {
    const char* p = source.text();
    int n = source.length();
    bool wrap = anyByte(p, n, [](char c) { return c == '\\' || c == '"' || c == ',' || c == ' '; });
    bool dropsControls = anyByte(p, n, isDroppedControl);
    if (!wrap && !dropsControls && n > 0) return source;
    bool emptyResult = !anyByte(p, n, [](char c) { return !isDroppedControl(c); });
    bool quoted = wrap || emptyResult;
    return buildText([&](auto& sink) {
        if (quoted) sink.put('"');
        for (int i = 0; i < n; ++i) {
            char c = p[i];
            if (c == '"' || (doubleBackslashes && c == '\\'))
                sink.put(c, c);
            else if (!isDroppedControl(c))
                sink.put(c);
        }
        if (quoted) sink.put('"');
    });
}

}  // namespace

TString TString::quoteToken() const {
    return quoteField(*this, true);
}

TString TString::quoteCSV() const {
    return quoteField(*this, false);
}

// --- unescaping --------------------------------------------------------------------------------

namespace {

// The text with every backslash and the byte after it replaced by what `decode` makes of that
// byte; a backslash at the very end stays as it is.
template <typename Decode>
TString unescapeWith(const TString& s, Decode decode) {
    const char* p = s.text();
    int n = s.length();
    if (!std::memchr(p, '\\', static_cast<size_t>(n))) return s;
    return buildText([&](auto& sink) {
        for (int i = 0; i < n; ++i) {
            char c = p[i];
            if (c != '\\' || i + 1 == n) {
                sink.put(c);
                continue;
            }
            sink.put(decode(p[++i]));
        }
    });
}

}  // namespace

TString TString::unescape() const {
    return unescapeWith(*this, [](char next) {
        switch (next) {
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 't':
                return '\t';
            default:
                return next;  // quotes, the backslash and any other byte stand for themselves
        }
    });
}

TString TString::unescapeBasic() const {
    return unescapeWith(*this, [](char next) {
        if (next == 'n') return '\n';
        if (next == 't') return '\t';
        return next;
    });
}

TString TString::unescapeQuotes() const {
    const char* p = text();
    int n = length();
    if (!std::memchr(p, '\\', static_cast<size_t>(n))) return *this;
    return buildText([&](auto& sink) {
        for (int i = 0; i < n; ++i) {
            char c = p[i];
            if (c == '\\' && i + 1 < n && isEscapeChar(p[i + 1])) c = p[++i];
            sink.put(c);
        }
    });
}

// --- line breaks -------------------------------------------------------------------------------

TString TString::replaceLineBreakCodes() const {
    // Replacing "#b" by LF never forms a new "#b" across the LF, so one pass from the front gives
    // the same text as searching again from the start after every replacement.
    const char* p = text();
    int n = length();
    if (findBytes(p, n, 0, "#b", 2) < 0) return *this;
    return buildText([&](auto& sink) {
        for (int i = 0; i < n; ++i) {
            if (p[i] == '#' && i + 1 < n && p[i + 1] == 'b') {
                sink.put('\n');
                ++i;
            } else {
                sink.put(p[i]);
            }
        }
    });
}

TString TString::sectionSignsToLineFeeds() const {
    return mapBytes(*this, [](char c) { return c == kSectionSign ? '\n' : c; });
}

TString TString::lineFeedsToSectionSigns() const {
    const char* p = text();
    int n = length();
    if (!std::memchr(p, '\n', static_cast<size_t>(n))) return *this;
    return buildText([&](auto& sink) {
        int start = 0;
        for (int i = 0; i < n; ++i) {
            if (p[i] != '\n') continue;
            int end = i;
            if (end > start && p[end - 1] == '\r') --end;
            while (end > start && isBlankByte(p[end - 1])) --end;
            for (int k = start; k < end; ++k) sink.put(p[k]);
            sink.put(kSectionSign);
            start = i + 1;
        }
        for (int k = start; k < n; ++k) sink.put(p[k]);
    });
}

// --- text to numbers ---------------------------------------------------------------------------

namespace {

inline bool isText(const TString& s, const char* literal, int literalLen) {
    return s.length() == literalLen && std::memcmp(s.text(), literal, static_cast<size_t>(literalLen)) == 0;
}

inline bool startsWithHexPrefix(const TString& s) {
    return s.length() >= 2 && s.charAt(0) == '0' && s.charAt(1) == 'x';
}

// "0" and "0x0" are the only texts that read as zero; any other zero reading is not a number.
inline bool isZeroText(const TString& s) {
    return isText(s, "0", 1) || isText(s, "0x0", 3);
}

}  // namespace

int TString::toInt() const {
    if (isEmpty()) return -1;
    if (isText(*this, "true", 4)) return 1;
    if (isText(*this, "false", 5)) return 0;
    int32_t value = startsWithHexPrefix(*this) ? static_cast<int32_t>(readUnsigned32(text() + 2, 16))
                                               : readSigned32(text());
    if (value == 0 && !isZeroText(*this)) return -1;
    return value;
}

unsigned int TString::toUInt() const {
    if (isEmpty()) return 0;
    if (isText(*this, "true", 4)) return 1;
    if (isText(*this, "false", 5)) return 0;
    return startsWithHexPrefix(*this) ? readUnsigned32(text() + 2, 16) : readUnsigned32(text(), 10);
}

double TString::toDouble() const {
    if (isEmpty()) return 0.0;
    if (isText(*this, "true", 4)) return 1.0;
    if (isText(*this, "false", 5)) return 0.0;
    double value = startsWithHexPrefix(*this) ? static_cast<double>(readUnsigned32(text() + 2, 16))
                                              : readDouble(text(), text() + length());
    if (value == 0.0 && !isZeroText(*this)) return -1.0;
    return value;
}

bool TString::toBool() const {
    int n = length();
    if (n == 1) return charAt(0) == '1';
    return n == 4 && equalBytesNoCase(text(), "true", 4);
}
