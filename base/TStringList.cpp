/*
 * Holds an ordered list of strings and converts it to and from separated text. Reads tolerate any
 * index: at() gives a shared empty string outside the list, and get, getNameAt and getValueAt
 * build on it. Items can also serve as name=value pairs, found by a linear search for the name and
 * its equals sign. loadTokens and loadCSV share one reader, which uses readQuotedToken for quoted
 * items, as tokenize does. The load functions replace the contents, tokenize appends to them, and
 * the split functions return a new list.
 */
#include "base/TStringList.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Separators that make empty tokens in tokenize(); any other separator (typically blanks) may
// repeat without producing empty items.
bool isSignificantSeparator(char c) {
    return c == '\n' || c == ':' || c == ',';
}

bool isTokenEscape(char c) {
    return c == '\\' || c == '"' || c == '\'';
}

// Reads the quoted token whose opening quote is at text[pos] and leaves pos after its closing
// quote (or at the end when the quote is never closed). Two double quotes in a row stand for
// one; with `backslashEscapes`, a backslash before a backslash, double quote or apostrophe
// stands for that byte. Plain runs are copied in one piece.
TString readQuotedToken(const char* text, int n, int& pos, bool backslashEscapes) {
    TString token;
    int i = pos + 1;
    // chunkStart marks the first byte not yet copied. For "ab""c", the run ab is copied at the
    // second quote, one quote is added, and the run restarts at c, giving ab"c with pos after the
    // last quote.
    int chunkStart = i;
    while (i < n) {
        const char c = text[i];
        // A backslash before any other byte, or at the end of the text, is ordinary content and
        // stays in the token.
        if (backslashEscapes && c == '\\' && i + 1 < n && isTokenEscape(text[i + 1])) {
            token.append(text + chunkStart, i - chunkStart);
            token += text[i + 1];
            i += 2;
            chunkStart = i;
        } else if (c == '"') {
            token.append(text + chunkStart, i - chunkStart);
            if (i + 1 < n && text[i + 1] == '"') {
                token += '"';
                i += 2;
                chunkStart = i;
            } else {
                pos = i + 1;
                return token;
            }
        } else {
            ++i;
        }
    }
    token.append(text + chunkStart, i - chunkStart);
    pos = n;
    return token;
}

const TString& emptyItem() {
    // Allocated once and never destroyed, so references handed out by at() stay valid even while
    // other static objects are being destroyed at exit.
    static const TString& empty = *new TString;
    return empty;
}

}  // namespace

TStringList::TStringList(const TString& tokenText) {
    loadTokens(tokenText);
}

TStringList::~TStringList() = default;

// --- editing and lookup ------------------------------------------------------------------

TString TStringList::get(int index) const {
    return at(index);
}

// The reference points into the vector, so an edit of the list can invalidate it; get() returns a
// string of its own instead.
const TString& TStringList::at(int index) const {
    if (index < 0 || index >= count()) return emptyItem();
    return items_[index];
}

// An index equal to count() appends; one further out or below 0 is ignored, so the list never gets
// gaps.
void TStringList::set(int index, const TString& text) {
    if (index >= 0 && index < count()) {
        items_[index] = text;
    } else if (index == count()) {
        items_.push_back(text);
    }
}

void TStringList::insert(int index, const TString& text) {
    if (index < 0 || index > count()) return;
    items_.insert(items_.begin() + index, text);
}

void TStringList::remove(int index) {
    if (index < 0 || index >= count()) return;
    items_.erase(items_.begin() + index);
}

void TStringList::removeAll(const TString& text) {
    items_.erase(std::remove(items_.begin(), items_.end(), text), items_.end());
}

int TStringList::indexOf(const TString& text) const {
    for (int i = 0; i < count(); ++i) {
        if (items_[i] == text) return i;
    }
    return -1;
}

// A null list clears this one, whereas appendRange and appendList ignore null.
void TStringList::assign(const TStringList* other) {
    if (other == this) return;
    if (!other) {
        items_.clear();
        return;
    }
    items_ = other->items_;
}

void TStringList::appendRange(const TStringList* other, int from, int to) {
    if (!other) return;
    // The range is half-open and clamped to the other list: -2 to 100 of three items becomes 0 to
    // 3. An empty or reversed range adds nothing.
    from = std::max(from, 0);
    to = std::min(to, other->count());
    if (from >= to) return;
    if (other == this) {
        // Copy the slice first: growing the array would invalidate the source range.
        std::vector<TString> slice(items_.begin() + from, items_.begin() + to);
        items_.insert(items_.end(), slice.begin(), slice.end());
        return;
    }
    items_.insert(items_.end(), other->items_.begin() + from, other->items_.begin() + to);
}

void TStringList::appendList(const TStringList* other) {
    if (other) appendRange(other, 0, other->count());
}

// Items that differ only in case compare equal, and std::sort may leave them in either order. The
// comparison must stay strictly less than 0, as std::sort requires.
void TStringList::sort() {
    if (items_.size() < 2) return;
    std::sort(items_.begin(), items_.end(),
              [](const TString& a, const TString& b) { return compareStringsNoCase(a, b) < 0; });
}

// Counts one extra byte per item: ab and c give 3 + 2 = 5. The sum is kept in 64 bits and capped
// so that the int result cannot wrap.
int TStringList::textSize() const {
    int64_t total = 0;
    for (const TString& item : items_) total += item.length() + 1;
    return static_cast<int>(std::min<int64_t>(total, INT_MAX));
}

// --- name=value items --------------------------------------------------------------------

TString TStringList::getValue(const TString& name) const {
    // Including the equals sign keeps the name ab from matching an item abc=1. The first match
    // wins, and a missing name gives the same empty string as an empty value.
    const TString prefix = name + '=';
    for (const TString& item : items_) {
        if (item.startsWith(prefix)) return item.subString(prefix.length());
    }
    return TString();
}

// Changes only the first match, in place, so its position is kept. An empty value removes that
// item, or adds nothing when there is no match; removeValues drops every match.
void TStringList::setValue(const TString& name, const TString& value) {
    const TString prefix = name + '=';
    for (int i = 0; i < count(); ++i) {
        if (!items_[i].startsWith(prefix)) continue;
        if (value.isEmpty()) {
            remove(i);
        } else {
            items_[i] = prefix + value;
        }
        return;
    }
    if (!value.isEmpty()) items_.push_back(prefix + value);
}

void TStringList::removeValues(const TString& name) {
    const TString prefix = name + '=';
    // Runs backwards because remove() shifts the later items down; those have already been
    // checked.
    for (int i = count() - 1; i >= 0; --i) {
        if (items_[i].startsWith(prefix)) remove(i);
    }
}

// Splits at the first equals sign, so a=b=c has the name a and the value b=c. An item without one
// gives an empty name and an empty value.
TString TStringList::getNameAt(int index) const {
    const TString& item = at(index);
    const int equals = item.indexOf('=');
    return equals < 0 ? TString() : item.subString(0, equals);
}

TString TStringList::getValueAt(int index) const {
    const TString& item = at(index);
    const int equals = item.indexOf('=');
    return equals < 0 ? TString() : item.subString(equals + 1);
}

// --- joining -----------------------------------------------------------------------------

TString TStringList::joinTokens() const {
    TString result;
    for (int i = 0; i < count(); ++i) {
        if (i > 0) result += ',';
        result += items_[i].quoteToken();
    }
    return result;
}

TString TStringList::joinCSV() const {
    TString result;
    for (int i = 0; i < count(); ++i) {
        if (i > 0) result += ',';
        result += items_[i].quoteCSV();
    }
    return result;
}

// The separating commas count towards both limits, and a text exactly at a limit still passes.
TString TStringList::joinEscaped() const {
    TString result;
    for (int i = 0; i < count(); ++i) {
        if (i > 0) result += ',';
        result += items_[i].escapeString();
        // The receivers of this text take lines of limited size: stop after the item that
        // passes the soft limit, and give nothing rather than a text over the hard one.
        if (result.length() > escapedSoftLimit) break;
    }
    if (result.length() > escapedHardLimit) return TString();
    return result;
}

// --- parsing -----------------------------------------------------------------------------

namespace {

// The token-list and CSV readers differ only in whether a backslash escapes inside quotes.
void loadQuotedList(std::vector<TString>& items, const TString& source, bool backslashEscapes) {
    items.clear();
    const char* text = source.text();
    const int n = source.length();
    int pos = 0;
    // For a,"b,c", the items are a, then b,c, then an empty one for the last comma. A quote is
    // special only at the start of a token, and an empty text gives no items.
    while (pos < n) {
        if (text[pos] == '"') {
            items.push_back(readQuotedToken(text, n, pos, backslashEscapes));
            // Bytes after the closing quote that are not a comma start a token of their own.
            if (pos >= n || text[pos] != ',') continue;
        } else {
            int end = pos;
            while (end < n && text[end] != ',') ++end;
            items.push_back(source.subString(pos, end));
            pos = end;
            if (pos >= n) break;
        }
        // Skip the comma; one that ends the text closes an empty last token.
        ++pos;
        if (pos == n) items.emplace_back();
    }
}

}  // namespace

void TStringList::loadTokens(const TString& text) {
    loadQuotedList(items_, text, true);
}

void TStringList::loadCSV(const TString& text) {
    loadQuotedList(items_, text, false);
}

// Quotes have no meaning here and each item is trimmed. Empty items between commas are kept but a
// blank last one is dropped: "a,,b," gives a, an empty item and b.
void TStringList::loadCommaSeparated(const TString& text) {
    items_.clear();
    int comma = text.indexOf(',');
    if (comma < 0) {
        if (!text.isEmpty()) items_.push_back(text.trim());
        return;
    }
    int start = 0;
    while (comma >= 0) {
        items_.push_back(text.subString(start, comma).trim());
        start = comma + 1;
        comma = text.indexOf(',', start);
    }
    TString rest = text.subString(start).trim();
    if (!rest.isEmpty()) items_.push_back(rest);
}

void TStringList::tokenize(const TString& source, const TString& separators) {
    bool isSeparator[256] = {};
    for (int i = 0; i < separators.length(); ++i) {
        // The cast to unsigned char keeps bytes above 127 from becoming negative indexes; the
        // lookup below does the same.
        isSeparator[static_cast<unsigned char>(separators.charAt(i))] = true;
    }
    auto separatorAt = [&](const char* text, int i) {
        return isSeparator[static_cast<unsigned char>(text[i])];
    };

    const char* text = source.text();
    const int n = source.length();
    int pos = 0;
    while (pos < n) {
        if (text[pos] == '"') {
            items_.push_back(readQuotedToken(text, n, pos, true).trim());
            // One separator belongs to the quoted token and is consumed with it. Any other byte
            // after the closing quote starts a new token.
            if (pos < n && separatorAt(text, pos)) {
                const char separator = text[pos++];
                if (pos == n && isSignificantSeparator(separator)) items_.emplace_back();
            }
            continue;
        }
        int end = pos;
        while (end < n && !separatorAt(text, end)) ++end;
        if (end > pos) {
            int runEnd = end;
            // Drops the carriage return of a CR LF line end when the newline is a separator. The
            // token has at least one byte here, so runEnd - 1 is not before pos.
            if (end < n && text[end] == '\n' && text[runEnd - 1] == '\r') --runEnd;
            items_.push_back(source.subString(pos, runEnd).trim());
            if (end >= n) break;
            const char separator = text[end];
            pos = end + 1;
            if (pos == n && isSignificantSeparator(separator)) items_.emplace_back();
            continue;
        }
        // A separator right after another one (or at the start).
        const char separator = text[pos++];
        // With colon as separator, a::b gives a, an empty item and b, while repeated blanks add
        // nothing. A lone colon gives two empty items, one for each side.
        if (isSignificantSeparator(separator)) {
            items_.emplace_back();
            if (pos == n) items_.emplace_back();
        }
    }
}

// The caller owns the returned list. Neighbouring signs give an empty item between them, but a
// sign at the end adds no empty last item.
TStringList* TStringList::splitSections(const TString& source) {
    auto* list = new TStringList();
    const char sectionSign = static_cast<char>(0xA7);
    int start = 0;
    for (int i = source.indexOf(sectionSign); i >= 0; i = source.indexOf(sectionSign, start)) {
        list->items_.push_back(source.subString(start, i));
        start = i + 1;
    }
    if (start < source.length()) list->items_.push_back(source.subString(start));
    return list;
}

TStringList* splitWords(const TString& source) {
    auto* list = new TStringList();
    const char* text = source.text();
    int pos = 0;
    int end = source.length();
    while (pos < end && isBlankByte(text[pos])) ++pos;
    while (end > pos && isBlankByte(text[end - 1])) --end;
    // Words end only at a space, so another blank byte inside a word stays in it, while blanks of
    // either kind after that space are skipped. The trimmed end guarantees that the last word is
    // not empty.
    while (pos < end) {
        int space = pos;
        while (space < end && text[space] != ' ') ++space;
        list->add(source.subString(pos, space));
        pos = space + 1;
        while (pos < end && isBlankByte(text[pos])) ++pos;
    }
    return list;
}
