/*
 * Builds the markup for waiting and stored private messages and prepares typed text for sending.
 * Waiting text is handled line by line for segments and enclosing quotes, then passes as a whole
 * through message codes, smileys and links, in that order. Stored history takes a shorter path
 * that only adds headers and indents. Smiley replacement loads its table on first use and matches
 * it through a trie, while link insertion walks the text with cached search positions; both copy
 * untouched stretches in bulk. The smiley table is the one piece of state kept here that can be
 * reset.
 */
#include "richtext/PMFormatting.h"

#include <array>
#include <cstring>
#include <memory>

#include "actors/MessageCodes.h"
#include "actors/TServerPlayer.h"
#include "base/FileIndex.h"
#include "base/TByteBuffer.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "client/settings/LoginInfo.h"
#include "net/TClient.h"
#include "script/TScriptUniverse.h"

namespace richtext {
namespace {

// Kept in lower case, because expandMsgSegments searches a lowered copy of the line.
const TString& segmentStart() {
    static const TString& kStart = *new TString("<kelnomsg>");
    return kStart;
}
const TString& segmentEnd() {
    static const TString& kEnd = *new TString("</kelnomsg>");
    return kEnd;
}
const TString& smileyFile() {
    static const TString& kFile = *new TString("smiliesdef.txt");
    return kFile;
}
// Serves both as a prefix to search for and as the text put before an address that lacks it.
const TString& webScheme() {
    static const TString& kScheme = *new TString("http://");
    return kScheme;
}
const TString& webHost() {
    static const TString& kHost = *new TString("www.");
    return kHost;
}

constexpr char kOwnHeader[] = "<font color=#ff00ff>";
constexpr char kOtherHeader[] = "<font color=#ff0000>";
constexpr char kHeaderEnd[] = "</font>\n";
// Replaces the whole header line, so it carries its own closing tag and line break.
constexpr char kUnknownHeader[] = "<font color=#ff0000>unknown:</font>\n";
// "You" and "Opposite" are cut from a header; what follows (the date, the colon) is kept.
constexpr int kOwnWordLength = 3;
constexpr int kOtherWordLength = 8;

// The codes take the values of the user's own player (the client's localPlayer()).
TString expandWithLocalPlayer(const TString& text) {
    return expandMessageCodes(text);
}

// The bytes that end an address.
const std::array<bool, 256>& linkSeparators() {
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> separators{};
        // The cast keeps bytes above 127 from becoming negative indexes. As the double quote is in
        // the set, an address cannot end the quoted href that insertLinks puts it into.
        for (const char c : std::string_view(",;!\"(){[]}<>\n ")) separators[static_cast<uint8_t>(c)] = true;
        return separators;
    }();
    return table;
}

// Position of `searched` at or after `from`, or -1; an empty text is never found.
int32_t findFrom(const TString& text, int32_t from, const TString& searched) {
    return searched.isEmpty() ? -1 : text.indexOf(searched, from);
}

TString trimBlanks(const TString& text) {
    // The second loop stops at start, so a text of blanks alone gives an empty result rather than
    // crossed positions.
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && isBlankByte(text.charAt(start))) ++start;
    while (end > start && isBlankByte(text.charAt(end - 1))) --end;
    return text.subString(start, end);
}

// Returns the pointer by reference so that loadSmileys can set it and resetSmileyTable can clear
// it. Null means not loaded yet; a table that was loaded but has no entries is not null.
SmileyTable*& processSmileys() {
    static SmileyTable* table = nullptr;
    return table;
}

}  // namespace

// --- waiting messages ------------------------------------------------------------------------------

TString expandMsgSegments(const TString& line) {
    TString result;
    // Positions found in this copy are used on the original line, so lowering must leave every
    // byte in its place. The original supplies the text, which keeps its case.
    const TString lower = line.toLower();
    int32_t position = 0;
    const int32_t length = line.length();
    while (position <= length) {
        const int32_t start = lower.indexOf(segmentStart(), position);
        if (start < 0) {
            result += line.subString(position, length);
            break;
        }
        result += line.subString(position, start);
        // With "a<kelnomsg>b</kelnomsg>c", start is 1, inside is 11 and end is 12, so "b" is
        // expanded and the walk goes on at 23, where "c" stands. An opening tag within a segment
        // does not nest: the first closing tag ends it.
        const int32_t inside = start + segmentStart().length();
        const int32_t end = lower.indexOf(segmentEnd(), inside);
        // The text before the opening tag is already in the result at this point.
        if (end < 0) break;
        result += expandWithLocalPlayer(line.subString(inside, end));
        position = end + segmentEnd().length();
    }
    return result;
}

void formatWaitingPMs(TServerPlayer* player, TString& out) {
    if (!player) return;
    const TStringList lines(player->pmText);
    for (int i = 0; i < lines.count(); ++i) {
        const TString expanded = expandMsgSegments(lines.at(i));
        // Tests the output, not the line number, so empty lines at the beginning leave no line
        // breaks. An empty line after "hi" does add one.
        if (!out.isEmpty()) out += '\n';
        const int32_t length = expanded.length();
        if (length > 0 && expanded.charAt(0) == '"' && expanded.charAt(length - 1) == '"') {
            // A single quote character is both ends: it shows as nothing.
            if (length > 1) out += expanded.subString(1, length - 1);
        } else {
            out += expanded;
        }
    }
    out = insertLinks(insertSmileys(expandWithLocalPlayer(out)));
}

// --- history -----------------------------------------------------------------------------------------

TString formatPMHistory(TServerPlayer* player) {
    TString result;
    if (!player) return result;
    const TString ownAccount = loginAccountName();
    const std::unique_ptr<TStringList> history(player->readPMHistory());
    if (!history) return result;
    // Records are pairs of a header and a body. A last header without a body is left out: with 5
    // items, i takes 0 and 2, and item 4 is not shown.
    for (int i = 0; i + 1 < history->count(); i += 2) {
        const TString& header = history->at(i);
        // The character after the word is checked too, so a header starting with "Your" is not
        // taken for the user's own.
        if (header.startsWith("You:") || header.startsWith("You ")) {
            result += kOwnHeader;
            result += ownAccount;
            // "You:" becomes the account name followed by ":", since only the first 3 characters
            // are cut.
            result += header.subString(kOwnWordLength);
            result += kHeaderEnd;
        } else if (header.startsWith("Opposite:") || header.startsWith("Opposite ")) {
            result += kOtherHeader;
            result += player->nick;
            result += header.subString(kOtherWordLength);
            result += kHeaderEnd;
        } else {
            result += kUnknownHeader;
        }
        // One body item can hold several lines; each gets its own tab and line break.
        const TStringList lines(history->at(i + 1));
        for (int j = 0; j < lines.count(); ++j) {
            result += '\t';
            result += lines.at(j);
            result += '\n';
        }
    }
    return result;
}

// --- smileys --------------------------------------------------------------------------------------------

SmileyTable parseSmileys(const TStringList& lines) {
    SmileyTable table;
    // The limit counts entries kept, not lines read, so lines without a comma do not use it up.
    for (int i = 0; i < lines.count() && static_cast<int>(table.size()) < kMaxSmileys; ++i) {
        const TString& line = lines.at(i);
        const int comma = line.indexOf(',');
        if (comma < 0) continue;
        // " :) , smile.gif" gives the code ":)" and the image "smile.gif"; "a,b,c" gives "a" and
        // "b,c". A line with nothing before its comma is kept with an empty code, which the trie
        // passes over.
        table.push_back(TSmiley{trimBlanks(line.subString(0, comma)), trimBlanks(line.subString(comma + 1))});
    }
    return table;
}

const SmileyTable& loadSmileys() {
    SmileyTable*& table = processSmileys();
    if (table) return *table;
    // Stored before the file is looked for, so a missing file leaves an empty table that counts as
    // loaded, and later calls return at once.
    table = new SmileyTable();
    // Asked for once: a copy that arrives later is not read in this run.
    const TString path = getFullFilePath(smileyFile(), true);
    if (path.isEmpty()) return *table;
    TStringList lines;
    lines.loadFromFile(path);
    *table = parseSmileys(lines);
    return *table;
}

void resetSmileyTable() {
    // References obtained from loadSmileys before this call are no longer valid after it.
    delete processSmileys();
    processSmileys() = nullptr;
}

TString insertSmileys(const TString& text) {
    return insertSmileys(text, loadSmileys());
}

namespace {

// The codes of a smiley table as a trie, so that every code matching at a position is found in
// one walk from it: edges in one open-addressed table keyed by (node, byte), and per node the
// first-listed entry whose code ends there.
class SmileyTrie {
public:
    explicit SmileyTrie(const SmileyTable& table) {
        size_t bytes = 0;
        for (const TSmiley& smiley : table) bytes += static_cast<size_t>(smiley.code.length());
        // Each code byte adds at most one edge, so at least half of the slots stay free and every
        // probe ends. The size must be a power of two because slotOf masks with size minus one.
        // Codes of 20 bytes in total need 42 slots and get 64.
        size_t slots = 16;
        while (slots < 2 * bytes + 2) slots *= 2;
        keys_.assign(slots, kFree);
        children_.assign(slots, 0);
        // Node 0 is the root, where every code starts.
        entries_.assign(1, -1);
        for (int32_t i = 0; i < static_cast<int32_t>(table.size()); ++i) {
            const TString& code = table[static_cast<size_t>(i)].code;
            if (code.isEmpty()) continue;
            int32_t node = 0;
            for (int32_t k = 0; k < code.length(); ++k)
                node = childOrNew(node, static_cast<uint8_t>(code.charAt(k)));
            // When a code is listed twice, the earlier entry stays.
            if (entries_[static_cast<size_t>(node)] < 0) entries_[static_cast<size_t>(node)] = i;
        }
    }

    // The first-listed entry whose code starts at `position`, or -1.
    int32_t entryAt(const char* text, int32_t length, int32_t position) const {
        int32_t node = 0;
        int32_t best = -1;
        // The walk goes on after a match, because a longer code may be listed earlier. With ":))"
        // as entry 0 and ":)" as entry 1, the text ":))" first gives 1 and then 0; listed the
        // other way round, ":)" wins. The root's own entry is not read, so a match is at least one
        // byte long.
        for (int32_t at = position; at < length; ++at) {
            node = child(node, static_cast<uint8_t>(text[at]));
            if (node < 0) break;
            const int32_t entry = entries_[static_cast<size_t>(node)];
            if (entry >= 0 && (best < 0 || entry < best)) best = entry;
        }
        return best;
    }

private:
    // No real key can equal this: a node number below 2^31 shifted by 8 bits stays far below it.
    static constexpr uint64_t kFree = ~uint64_t{0};

    static uint64_t keyOf(int32_t node, uint8_t byte) { return (static_cast<uint64_t>(node) << 8) | byte; }
    size_t slotOf(uint64_t key) const {
        // Linear probing: a taken slot leads to the next one, wrapping at the end. It stops at the
        // key or at the first free slot, which holds because edges are not removed.
        size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (keys_.size() - 1);
        while (keys_[slot] != kFree && keys_[slot] != key) slot = (slot + 1) & (keys_.size() - 1);
        return slot;
    }
    int32_t child(int32_t node, uint8_t byte) const {
        const size_t slot = slotOf(keyOf(node, byte));
        return keys_[slot] == kFree ? -1 : children_[slot];
    }
    int32_t childOrNew(int32_t node, uint8_t byte) {
        const uint64_t key = keyOf(node, byte);
        const size_t slot = slotOf(key);
        if (keys_[slot] == kFree) {
            keys_[slot] = key;
            // The new node's number is the size before push_back, which makes it the index of its
            // own item in entries_.
            children_[slot] = static_cast<int32_t>(entries_.size());
            entries_.push_back(-1);
        }
        return children_[slot];
    }

    // keys_ and children_ run in parallel by slot, while entries_ is indexed by node. The slots
    // are sized once in the constructor and do not grow.
    std::vector<uint64_t> keys_;
    std::vector<int32_t> children_;
    std::vector<int32_t> entries_;
};

}  // namespace

TString insertSmileys(const TString& text, const SmileyTable& table) {
    // One walk over the text: at each position the trie gives every code that starts there, so
    // the first position with one is the earliest match and the first-listed entry wins a tie.
    if (table.empty() || text.isEmpty()) return text;
    const SmileyTrie trie(table);
    const char* bytes = text.text();
    const int32_t length = text.length();
    TString result;
    // Marks the end of the last replaced code; the bytes from here to position are still to be
    // copied. With ":)" in "a:)b", the match at 1 copies "a", adds the image tag and sets both to
    // 3, leaving "b" for the final append.
    int32_t copied = 0;
    int32_t position = 0;
    while (position < length) {
        const int32_t entry = trie.entryAt(bytes, length, position);
        if (entry < 0) {
            ++position;
            continue;
        }
        const TSmiley& smiley = table[static_cast<size_t>(entry)];
        result.append(bytes + copied, position - copied);
        result += "<img src=";
        result += smiley.image;
        result += '>';
        position += smiley.code.length();
        copied = position;
    }
    // A replaced code has at least one byte, so 0 means nothing matched.
    if (copied == 0) return text;
    result.append(bytes + copied, length - copied);
    return result;
}

// --- links -------------------------------------------------------------------------------------------------

int findOutsideTags(const TString& searched, const TString& text) {
    int32_t position = 0;
    for (;;) {
        const int32_t match = findFrom(text, position, searched);
        const int32_t open = text.indexOf('<', position);
        // On a tie the match wins, so a searched text that itself begins with "<" can be found.
        // For "a" in "<a>a", the tag is skipped up to 3 and the result is 4.
        if (open >= 0 && (match < 0 || open < match)) {
            const int32_t close = text.indexOf('>', open);
            if (close < 0) return 0;
            position = close + 1;
            continue;
        }
        return match < 0 ? 0 : match + 1;
    }
}

TString insertLinks(const TString& text) {
    // One walk over the text outside tags. The next "<" and each prefix's next occurrence are
    // kept until the walk passes them.
    const TString* prefixes[] = {&webScheme(), &webHost()};
    // -2 means not searched yet and -1 means none left. As -1 is not searched for again, text
    // without one of the prefixes is scanned for it only once.
    int32_t next[2] = {-2, -2};
    int32_t nextOpen = -2;
    const auto& separators = linkSeparators();
    TString result;
    int32_t copied = 0;
    int32_t position = 0;
    const int32_t length = text.length();
    while (position < length) {
        for (int i = 0; i < 2; ++i) {
            if (next[i] != -1 && next[i] < position) next[i] = findFrom(text, position, *prefixes[i]);
        }
        if (nextOpen != -1 && nextOpen < position) nextOpen = text.indexOf('<', position);
        int32_t start = -1;
        for (const int32_t found : next) {
            if (found >= 0 && (start < 0 || found < start)) start = found;
        }
        if (nextOpen >= 0 && (start < 0 || nextOpen < start)) {
            const int32_t close = text.indexOf('>', nextOpen);
            // An unclosed "<" ends linking.
            if (close < 0) break;
            position = close + 1;
            continue;
        }
        if (start < 0) break;
        // The prefixes contain no separator, so end lies beyond start and the walk moves forward.
        int32_t end = start;
        while (end < length && !separators[static_cast<uint8_t>(text.charAt(end))]) ++end;
        TString address;
        if (!text.containsAt(webScheme(), start + 1)) address = webScheme();
        address.append(text.text() + start, end - start);
        result.append(text.text() + copied, start - copied);
        result += "<a href=\"";
        result += address;
        result += "\" target=_blank>";
        result += address.subString(webScheme().length());
        result += "</a>";
        copied = end;
        position = end;
    }
    // Reached from every way out of the loop, so the text after the last link is kept, also when
    // an unclosed "<" stopped the walk.
    result.append(text.text() + copied, length - copied);
    return result;
}

// --- sending ----------------------------------------------------------------------------------------------

TString pmMessageText(const char* typed, int length) {
    TByteBuffer buffer;
    if (typed && length > 0) buffer.data = TString(typed, length);
    // The data was assigned directly, so the size is set here to match it. Null or zero-length
    // input leaves both empty.
    buffer.size = buffer.data.length();
    const std::unique_ptr<TStringList> lines(buffer.readAllLines());
    return lines ? lines->joinTokens() : TString();
}

void sendPMToPlayers(const char* typed, int length, TList* players) {
    const TString message = pmMessageText(typed, length);
    TClient* client = currentClient();
    if (message.isEmpty() || !client) return;
    TList* recipients = players;
    // Only a null list means everyone; an empty list is passed on as it is.
    if (!recipients) {
        TScriptUniverse* universe = currentUniverse;
        if (!universe) return;
        recipients = universe->allPlayers;
    }
    client->sendPrivateMessage(recipients, message);
}

}  // namespace richtext
