/*
 * Builds, edits, compares and interns byte strings over one malloc'ed, counted buffer. Text and
 * numbers are turned into bytes, in stack arrays for the numbers, and pass through append(), which
 * asks reserveUnique() for a buffer this string holds alone with enough room, then writes the
 * bytes, the length and the terminator. release() gives up a hold and frees the buffer with the
 * last one. A failed allocation is not reported: the string ends up empty, so steps after a detach
 * check buf_ again. The interning table at the end keeps its own hold on each text and uses the
 * reference count to see which texts nobody else needs.
 */
#include "base/TString.h"

#include <strings.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

const char TString::emptyText[1] = {0};

namespace {

// Writes through an out-of-range writable reference land here; it is reset before every use
// so that such a write never becomes visible to a later read.
thread_local char outOfRangeChar = 0;

constexpr size_t kHeaderSize = offsetof(TStringBuffer, data);
constexpr int32_t kMaxLength = TString::maxLength;

// Starts with one reference, owned by the caller, and length 0. The extra byte beyond `capacity`
// is for the terminator, so a capacity of 0 is valid. Returns null when malloc fails.
TStringBuffer* allocateBuffer(int32_t capacity) {
    auto* b = static_cast<TStringBuffer*>(std::malloc(kHeaderSize + static_cast<size_t>(capacity) + 1));
    if (!b) return nullptr;
    b->refCount = 1;
    b->length = 0;
    b->capacity = capacity;
    b->data[0] = 0;
    return b;
}

// Grows by half, but to at least 15 and at least `needed`: 100 with 101 needed gives 150, 0 with 3
// needed gives 15. The sum is done in 64 bits because one and a half times a large capacity
// overflows int32_t.
int32_t grownCapacity(int32_t current, int32_t needed) {
    int64_t cap = static_cast<int64_t>(current) + current / 2;
    if (cap < 15) cap = 15;
    if (cap < needed) cap = needed;
    if (cap > kMaxLength) cap = kMaxLength;
    return static_cast<int32_t>(cap);
}

// Folds only A to Z ('A' 65 becomes 'a' 97), independent of the locale; bytes above 127 pass
// unchanged.
inline char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

}  // namespace

// Decimal digits of `value` written backwards ending at `end`; returns the first digit.
char* writeDecimal(char* end, unsigned long long value) {
    char* p = end;
    // The do-while makes 0 give one digit. No terminator is written, so callers take the length as
    // end - p, and they must provide up to 20 bytes before `end`.
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return p;
}

// --- construction ------------------------------------------------------------------------

TString::TString(const char* text) : buf_(nullptr) {
    if (text) append(text, static_cast<int>(std::strlen(text)));
}

TString::TString(const char* bytes, int count) : buf_(nullptr) {
    append(bytes, count);
}

TString::TString(char c) : buf_(nullptr) {
    append(&c, 1);
}

TString::TString(int value) : buf_(nullptr) {
    *this += value;
}

TString::TString(unsigned int value) : buf_(nullptr) {
    *this += value;
}

TString::TString(unsigned long long value) : buf_(nullptr) {
    *this += value;
}

TString::TString(double value) : buf_(nullptr) {
    appendNumber(value, 0, -1, false, false);
}

TString TString::fromBool(bool value) {
    return TString(value ? "true" : "false");
}

// Cuts after one decimal without rounding and drops a zero decimal: 1.97 gives "1.9" and 2.0 gives
// "2".
TString TString::fromOneDecimal(double value) {
    TString out;
    if (std::isnan(value)) value = 0;
    // A negative value mirrors the positive text, so -1.5 reads -1.5 and not -1.
    if (value < 0) {
        TString positive = fromOneDecimal(-value);
        // A small negative such as -0.04 cuts to "0", which is returned without a sign.
        if (positive == "0") return positive;
        out += '-';
        out += positive;
        return out;
    }
    double whole = std::trunc(value);
    // Clamped before the cast below, since converting a double outside the int range is undefined.
    if (whole > 2147483647.0) whole = 2147483647.0;
    out += static_cast<int>(whole);
    double tenths = std::trunc(value * 10 - whole * 10);
    if (tenths > 0) {
        // Matters when `whole` was clamped: for 3e9 the difference is far above 9 and would not
        // fit one digit.
        if (tenths > 9) tenths = 9;
        out += '.';
        out += static_cast<char>('0' + static_cast<int>(tenths));
    }
    return out;
}

// --- buffer management -------------------------------------------------------------------

void TString::release() {
    if (!buf_) return;
    if (--buf_->refCount <= 0) std::free(buf_);
    buf_ = nullptr;
}

void TString::clear() {
    release();
}

// Handles four cases: no buffer, a shared one (copied), a unique one too small (realloc) and a
// unique one that fits (kept). On success the length is not raised; the caller writes the new
// bytes, then sets the length and terminator. Pointers into the old bytes may be invalid
// afterwards.
bool TString::reserveUnique(int newLength, bool grow) {
    if (newLength > kMaxLength) {
        release();
        return false;
    }
    if (!buf_) {
        buf_ = allocateBuffer(grow ? grownCapacity(0, newLength) : newLength);
        return buf_ != nullptr;
    }
    if (buf_->refCount > 1) {
        TStringBuffer* fresh = allocateBuffer(grow ? grownCapacity(buf_->length, newLength) : newLength);
        if (!fresh) {
            release();
            return false;
        }
        // When the caller is shrinking a shared text, only the part that survives is copied.
        int32_t keep = buf_->length < newLength ? buf_->length : newLength;
        std::memcpy(fresh->data, buf_->data, static_cast<size_t>(keep));
        fresh->data[keep] = 0;
        fresh->length = keep;
        // The count was above 1, so it cannot reach zero here and the other holders keep the old
        // buffer.
        --buf_->refCount;
        buf_ = fresh;
        return true;
    }
    if (buf_->capacity < newLength) {
        int32_t cap = grow ? grownCapacity(buf_->capacity, newLength) : newLength;
        auto* bigger =
            static_cast<TStringBuffer*>(std::realloc(buf_, kHeaderSize + static_cast<size_t>(cap) + 1));
        // A failed realloc leaves the old block allocated, so buf_ still owns it.
        if (!bigger) {
            // The bytes to be added are lost; what was there stays readable as empty.
            buf_->length = 0;
            buf_->data[0] = 0;
            return false;
        }
        bigger->capacity = cap;
        buf_ = bigger;
    }
    return true;
}

// May leave buf_ null when the copy cannot be allocated, so callers must test it before writing.
void TString::makeUnique() {
    if (!buf_ || buf_->refCount <= 1) return;
    reserveUnique(buf_->length, false);
}

// Gives an empty string a real buffer of capacity 0. Length 0 therefore does not imply a null
// buf_, and emptiness has to be tested by length.
void TString::ensureBuffer() {
    if (!buf_) {
        buf_ = allocateBuffer(0);
        return;
    }
    makeUnique();
}

// The pointer holds until the string next changes its buffer. Copies made after this call share
// these bytes, so writing through an old pointer would change them too.
char* TString::mutableBytes() {
    makeUnique();
    if (!buf_) return nullptr;
    buf_->data[buf_->length] = 0;
    return buf_->data;
}

void TString::setLength(int newLength, bool zeroFill) {
    if (newLength <= 0) {
        clear();
        return;
    }
    // Read before reserveUnique(), as the zero fill starts at the old end. Without zeroFill the
    // added bytes are indeterminate until the caller writes them.
    int32_t old = length();
    if (!reserveUnique(newLength, false)) return;
    if (zeroFill && newLength > old) std::memset(buf_->data + old, 0, static_cast<size_t>(newLength - old));
    buf_->data[newLength] = 0;
    buf_->length = newLength;
}

void TString::removeFirst(int count) {
    int32_t len = length();
    if (count <= 0 || len == 0) return;
    if (count >= len) {
        clear();
        return;
    }
    makeUnique();
    if (!buf_) return;
    // Source and target overlap, hence memmove. Removing 2 from "abcdef" moves 4 bytes to the
    // front and sets length 4.
    std::memmove(buf_->data, buf_->data + count, static_cast<size_t>(len - count));
    buf_->length = len - count;
    buf_->data[buf_->length] = 0;
}

// --- assignment and appending ------------------------------------------------------------

TString& TString::operator=(const TString& other) noexcept {
    // Also catches self-assignment, where release() would null other.buf_ before it is read and
    // the text would be lost.
    if (buf_ == other.buf_) return *this;
    if (other.buf_) ++other.buf_->refCount;
    release();
    buf_ = other.buf_;
    return *this;
}

TString& TString::operator=(TString&& other) noexcept {
    // On a self-move, release() would drop the very buffer about to be taken over.
    if (this != &other) {
        release();
        buf_ = other.buf_;
        other.buf_ = nullptr;
    }
    return *this;
}

TString& TString::operator=(const char* text) {
    TString fresh(text);  // `text` may point into this string's own bytes
    return *this = std::move(fresh);
}

TString& TString::append(const char* bytes, int count) {
    if (!bytes || count <= 0) return *this;
    int32_t len = length();
    // Written as a subtraction because len + count could overflow int.
    if (count > kMaxLength - len) return *this;
    if (buf_ && bytes >= buf_->data && bytes <= buf_->data + len) {
        // A piece of this very string: the buffer may move under `bytes`, so copy it first.
        TString piece(bytes, count);
        return append(piece.buf_->data, count);
    }
    // From here on the bytes are reached through buf_ again, since this call may have replaced the
    // buffer. `grow` leaves spare room, so a run of appends does not reallocate each time.
    if (!reserveUnique(len + count, true)) return *this;
    std::memcpy(buf_->data + buf_->length, bytes, static_cast<size_t>(count));
    buf_->length += count;
    buf_->data[buf_->length] = 0;
    return *this;
}

void TString::assignBytesToNewBuffer(const char* bytes, int count, int room) {
    if (!bytes || count <= 0) {
        clear();
        return;
    }
    // The new buffer is filled before the old one is released, so `bytes` may point into the text
    // being replaced.
    TString fresh;
    if (!fresh.reserveUnique(count > room ? count : room, false)) {
        clear();
        return;
    }
    std::memcpy(fresh.buf_->data, bytes, static_cast<size_t>(count));
    fresh.buf_->length = count;
    fresh.buf_->data[count] = 0;
    *this = std::move(fresh);
}

TString& TString::operator+=(const char* text) {
    if (text) append(text, static_cast<int>(std::strlen(text)));
    return *this;
}

TString& TString::operator+=(const TString& other) {
    if (other.length() == 0) return *this;
    // Appending to an empty string just shares the other buffer, with no bytes copied.
    if (length() == 0) return *this = other;
    // If both strings share a buffer, as in s += s, append() recognises its own bytes and copies
    // them first.
    return append(other.buf_->data, other.buf_->length);
}

TString& TString::operator+=(int value) {
    char digits[16];
    char* end = digits + sizeof digits;
    // Widened before negating: -2147483648 has no positive counterpart in int.
    unsigned long long magnitude = value < 0 ? static_cast<unsigned long long>(-static_cast<long long>(value))
                                             : static_cast<unsigned long long>(value);
    char* p = writeDecimal(end, magnitude);
    if (value < 0) *--p = '-';
    return append(p, static_cast<int>(end - p));
}

TString& TString::operator+=(unsigned int value) {
    return *this += static_cast<unsigned long long>(value);
}

TString& TString::operator+=(unsigned long long value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = writeDecimal(end, value);
    return append(p, static_cast<int>(end - p));
}

TString& TString::operator+=(double value) {
    return appendNumber(value, 0, -1, false, false);
}

// Appends the minus at once, builds the rest in `field` and appends that in one go. The value is
// split into a whole part and a fraction of nine decimal digits, both integers, so 1.25 becomes 1
// and 250000000.
TString& TString::appendNumber(double value, int width, int precision, bool plus, bool leftAlign) {
    // One field never exceeds width + a few bytes; widths from the formatter are capped at 120.
    char field[320];
    int n = 0;
    // With both limits at 250 the longest field is a plus, ten whole digits, a point and 250
    // fraction digits: 262 bytes, within the array.
    if (width > 250) width = 250;
    if (precision > 250) precision = 250;

    if (std::isnan(value)) value = 0;  // NaN prints as 0
    if (value < 0) {
        append("-", 1);
        value = -value;
        if (width > 0) --width;
        plus = false;
    }
    // Keeps the casts to uint32_t in range.
    if (value > 2147483647.0) value = 2147483647.0;  // +inf too
    uint32_t whole = static_cast<uint32_t>(value);
    uint32_t frac = static_cast<uint32_t>((value - whole) * 1000000000.0);
    if (frac > 999999999u) frac = 999999999u;
    // Representation error: 0.3 is stored as 0.29999999999..., which must not print as 0.299999999.
    if (frac % 1000 == 999) {
        ++frac;
        // The carry can run into the whole part: 1.9999999999 becomes 2 with no fraction.
        if (frac == 1000000000u) {
            frac = 0;
            ++whole;
        }
    }

    // Columns for the whole part, including a plus. Width 8 with precision 2 leaves 8 - 2 - 1 = 5,
    // and the point and two digits fill the rest.
    int intWidth;
    if (leftAlign)
        intWidth = 0;
    else if (precision <= 0)
        intWidth = width;
    else if (precision < width)
        intWidth = width - precision - 1;
    else
        intWidth = 0;

    char digits[16];
    char* dEnd = digits + sizeof digits;
    char* d = writeDecimal(dEnd, whole);
    int intLen = static_cast<int>(dEnd - d) + (plus ? 1 : 0);
    for (int i = intLen; i < intWidth; ++i) field[n++] = ' ';
    if (plus) field[n++] = '+';
    while (d < dEnd) field[n++] = *d++;

    int fracDigits = 0;
    if (precision > 0) {
        fracDigits = precision;
    } else if (precision < 0 && frac != 0) {
        // Strips trailing zeros while counting digits: 0.05 goes from 50000000 to 5 with a count
        // of 2, and the fixed count below restores the leading zero as "05". The frac != 0 test
        // above keeps this loop finite.
        fracDigits = 9;
        while (frac % 10 == 0) {
            frac /= 10;
            --fracDigits;
        }
    }
    if (fracDigits > 0) {
        field[n++] = '.';
        int significant = fracDigits;
        if (precision > 0) {
            // Extra digits are cut, not rounded: 1.259 with precision 2 gives 1.25. Beyond nine
            // digits the rest is filled with zeros.
            if (precision < 9) {
                for (int i = precision; i < 9; ++i) frac /= 10;
            } else {
                significant = 9;
            }
        }
        char* fEnd = field + n + significant;
        char* p = fEnd;
        for (int i = 0; i < significant; ++i) {
            *--p = static_cast<char>('0' + frac % 10);
            frac /= 10;
        }
        n += significant;
        for (int i = significant; i < fracDigits; ++i) field[n++] = '0';
    }
    // `width` was already lowered by one for a minus, which is not counted in n.
    if (leftAlign && width > 0)
        while (n < width) field[n++] = ' ';
    return append(field, n);
}

// --- access ------------------------------------------------------------------------------

char& TString::operator[](int position) {
    if (position >= 1 && position <= length()) return buf_->data[position - 1];
    outOfRangeChar = 0;
    return outOfRangeChar;
}

// Counts from 0 with `end` exclusive, clamping both: (1, 3) of "hello" is "el". The full range
// returns a sharing copy.
TString TString::subString(int start, int end) const {
    int len = length();
    if (start < 0) start = 0;
    if (end > len) end = len;
    if (end <= start) return TString();
    if (start == 0 && end == len) return *this;
    return TString(buf_->data + start, end - start);
}

// --- comparisons -------------------------------------------------------------------------

bool TString::operator==(const TString& other) const {
    if (buf_ == other.buf_) return true;
    int len = length();
    if (len != other.length()) return false;
    // The length test comes first because an empty string may have no buffer to compare.
    return len == 0 || std::memcmp(buf_->data, other.buf_->data, static_cast<size_t>(len)) == 0;
}

bool TString::operator==(const char* text) const {
    int len = length();
    if (!text) return len == 0;
    size_t n = std::strlen(text);
    // A text containing a zero byte never equals a C string here, as strlen stops before its full
    // length.
    if (n != static_cast<size_t>(len)) return false;
    return len == 0 || std::memcmp(buf_->data, text, n) == 0;
}

bool TString::equalsNoCase(const TString& other) const {
    // Stops at the first zero byte, unlike isGreaterNoCase(), which compares the full lengths.
    return ::strcasecmp(text(), other.text()) == 0;
}

int TString::compareNoCase(const TString& other) const {
    return ::strcasecmp(text(), other.text());
}

bool TString::isGreaterNoCase(const TString& other) const {
    if (buf_ == other.buf_) return false;
    int a = length(), b = other.length();
    int n = a < b ? a : b;
    for (int i = 0; i < n; ++i) {
        // Bytes compare as signed on every platform, so 0xE9 counts as -23 and sorts before 'a'
        // (97).
        auto x = static_cast<signed char>(asciiLower(buf_->data[i]));
        auto y = static_cast<signed char>(asciiLower(other.buf_->data[i]));
        if (x != y) return x > y;
    }
    // When one text is a prefix of the other, the longer is greater: "abc" after "ab".
    return a > b;
}

int compareStringsNoCase(const TString& a, const TString& b) {
    if (a.isGreaterNoCase(b)) return 1;
    if (b.isGreaterNoCase(a)) return -1;
    return 0;
}

int compareTextNoCase(const char* a, const char* b) {
    return ::strcasecmp(a ? a : "", b ? b : "");
}

int compareTextNoCaseN(const char* a, const char* b, int n) {
    // Also keeps a negative n from becoming a huge size_t.
    if (n <= 0) return 0;
    return ::strncasecmp(a ? a : "", b ? b : "", static_cast<size_t>(n));
}

// --- concatenation -----------------------------------------------------------------------

TString operator+(const TString& a, const TString& b) {
    // The copy shares a's buffer; the append then detaches it, so `a` stays unchanged.
    TString out(a);
    out += b;
    return out;
}

TString operator+(const TString& a, const char* b) {
    TString out(a);
    out += b;
    return out;
}

TString operator+(const char* a, const TString& b) {
    TString out(a);
    out += b;
    return out;
}

TString operator+(const TString& a, char b) {
    TString out(a);
    out += b;
    return out;
}

// --- interning ---------------------------------------------------------------------------------------

namespace {

uint32_t bytesHash(const char* bytes, int count) {
    // FNV-1a: names are short, and the table compares the bytes of a matching hash anyway.
    uint32_t hash = 2166136261u;
    for (int i = 0; i < count; ++i) {
        // The cast stops bytes from 0x80 up from being sign-extended into the upper bits where
        // char is signed.
        hash ^= static_cast<uint8_t>(bytes[i]);
        hash *= 16777619u;
    }
    return hash;
}

// Open addressing with linear probing, at most half full. Texts only the table holds are dropped
// when it would grow: the table is then made anew with the others.
class InternTable {
public:
    // Returns a copy of the stored text, adding it first if absent. That copy raises the count
    // above 1, which protects the entry from being dropped until the last outside holder lets go.
    TString find(const char* bytes, int count) {
        const uint32_t hash = bytesHash(bytes, count);
        if (slots_.empty()) rebuild(minimumSlots);
        // Works as a modulo because the slot count is a power of two: 512, doubled as needed.
        size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        // A free slot proves the text absent, as slots are never emptied in place, only by a full
        // rebuild. At most half the slots are used, so the loop ends.
        while (slots_[i].used) {
            const Slot& slot = slots_[i];
            if (slot.hash == hash && slot.text.length() == count &&
                std::memcmp(slot.text.text(), bytes, static_cast<size_t>(count)) == 0) {
                return slot.text;
            }
            i = (i + 1) & mask;
        }
        // With 512 slots the 257th text triggers this, as 257 * 2 is 514.
        if ((count_ + 1) * 2 > slots_.size()) {
            rebuild(slots_.size());
            // The rebuild may have changed the size and moved every entry, so the mask and the
            // probe position must be found again.
            mask = slots_.size() - 1;
            i = hash & mask;
            while (slots_[i].used) i = (i + 1) & mask;
        }
        Slot& slot = slots_[i];
        slot.used = true;
        slot.hash = hash;
        slot.text = TString(bytes, count);
        ++count_;
        return slot.text;
    }
    size_t count() const { return count_; }

private:
    static constexpr size_t minimumSlots = 512;
    struct Slot {
        TString text;
        uint32_t hash = 0;
        bool used = false;
    };

    // Drops the texts only the table holds, then sizes the slots for twice the rest (at least
    // `atLeast` when more than a quarter of them stays).
    void rebuild(size_t atLeast) {
        std::vector<Slot> old;
        old.swap(slots_);
        size_t kept = 0;
        for (const Slot& slot : old) {
            if (slot.used && !slot.text.holdsOnlyReference()) ++kept;
        }
        // Leaves the table at most a quarter full: 128 kept texts fit 512 slots, 129 need 1024.
        size_t size = minimumSlots;
        while (size < kept * 4) size *= 2;
        if (kept * 4 > atLeast && size < atLeast) size = atLeast;
        slots_.resize(size);
        count_ = 0;
        const size_t mask = size - 1;
        for (Slot& slot : old) {
            // Skipped texts stay in `old` and are freed with it on return.
            if (!slot.used || slot.text.holdsOnlyReference()) continue;
            size_t i = slot.hash & mask;
            while (slots_[i].used) i = (i + 1) & mask;
            slots_[i].used = true;
            slots_[i].hash = slot.hash;
            // Moving keeps the reference count as it was; the stored hash saves hashing the bytes
            // again.
            slots_[i].text = std::move(slot.text);
            ++count_;
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

InternTable& internTable() {
    // Made on first use and never destroyed: texts may be released after static destruction.
    static InternTable* table = new InternTable;
    return *table;
}

}  // namespace

TString TString::interned(const char* bytes, int count) {
    // Empty texts never enter the table.
    if (!bytes || count <= 0) return TString();
    return internTable().find(bytes, count);
}

// Includes texts nobody else holds any more, until the next rebuild drops them.
int TString::internedCount() {
    return static_cast<int>(internTable().count());
}
