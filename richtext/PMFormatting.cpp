#include "richtext/PMFormatting.h"

#include <array>
#include <cstring>
#include <memory>
#include <queue>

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
        for (const char c : std::string_view(",;!\"(){[]}<>\n ")) separators[static_cast<uint8_t>(c)] = true;
        return separators;
    }();
    return table;
}

// Position of `searched` at or after `from`, or -1; an empty text is never found.
int32_t findFrom(const TString& text, int32_t from, const TString& searched) {
    return searched.isEmpty() ? -1 : text.indexOf(searched, from);
}

bool blankByte(char c) {
    return c == ' ' || static_cast<uint8_t>(c) == 0xA0;
}

TString trimBlanks(const TString& text) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && blankByte(text.charAt(start))) ++start;
    while (end > start && blankByte(text.charAt(end - 1))) --end;
    return text.subString(start, end);
}

SmileyTable*& processSmileys() {
    static SmileyTable* table = nullptr;
    return table;
}

}  // namespace

// --- waiting messages ------------------------------------------------------------------------------

TString expandMsgSegments(const TString& line) {
    TString result;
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
        const int32_t inside = start + segmentStart().length();
        const int32_t end = lower.indexOf(segmentEnd(), inside);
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
    for (int i = 0; i + 1 < history->count(); i += 2) {
        const TString& header = history->at(i);
        if (header.startsWith("You:") || header.startsWith("You ")) {
            result += kOwnHeader;
            result += ownAccount;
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
    for (int i = 0; i < lines.count() && static_cast<int>(table.size()) < kMaxSmileys; ++i) {
        const TString& line = lines.at(i);
        const int comma = line.indexOf(',');
        if (comma < 0) continue;
        table.push_back(TSmiley{trimBlanks(line.subString(0, comma)), trimBlanks(line.subString(comma + 1))});
    }
    return table;
}

const SmileyTable& loadSmileys() {
    SmileyTable*& table = processSmileys();
    if (table) return *table;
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
    delete processSmileys();
    processSmileys() = nullptr;
}

TString insertSmileys(const TString& text) {
    return insertSmileys(text, loadSmileys());
}

TString insertSmileys(const TString& text, const SmileyTable& table) {
    // Each entry's next occurrence is kept until the replacing passes it, so the text is searched
    // about once per entry rather than once per entry and match. Ties go to the earlier entry.
    using Next = std::pair<int32_t, int32_t>;  // position, entry
    std::priority_queue<Next, std::vector<Next>, std::greater<>> next;
    for (int32_t i = 0; i < static_cast<int32_t>(table.size()); ++i) {
        const TString& code = table[static_cast<size_t>(i)].code;
        const int32_t found = findFrom(text, 0, code);
        if (found >= 0) next.emplace(found, i);
    }
    if (next.empty()) return text;
    TString result;
    int32_t position = 0;
    while (!next.empty()) {
        const auto [found, entry] = next.top();
        const TSmiley& smiley = table[static_cast<size_t>(entry)];
        next.pop();
        if (found < position) {
            const int32_t again = findFrom(text, position, smiley.code);
            if (again >= 0) next.emplace(again, entry);
            continue;
        }
        result.append(text.text() + position, found - position);
        result += "<img src=";
        result += smiley.image;
        result += '>';
        position = found + smiley.code.length();
        const int32_t again = findFrom(text, position, smiley.code);
        if (again >= 0) next.emplace(again, entry);
    }
    result.append(text.text() + position, text.length() - position);
    return result;
}

// --- links -------------------------------------------------------------------------------------------------

int findOutsideTags(const TString& searched, const TString& text) {
    int32_t position = 0;
    for (;;) {
        const int32_t match = findFrom(text, position, searched);
        const int32_t open = text.indexOf('<', position);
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
    result.append(text.text() + copied, length - copied);
    return result;
}

// --- sending ----------------------------------------------------------------------------------------------

TString pmMessageText(const char* typed, int length) {
    TByteBuffer buffer;
    if (typed && length > 0) buffer.data = TString(typed, length);
    buffer.size = buffer.data.length();
    const std::unique_ptr<TStringList> lines(buffer.readAllLines());
    return lines ? lines->joinTokens() : TString();
}

void sendPMToPlayers(const char* typed, int length, TList* players) {
    const TString message = pmMessageText(typed, length);
    TClient* client = currentClient();
    if (message.isEmpty() || !client) return;
    TList* recipients = players;
    if (!recipients) {
        TScriptUniverse* universe = currentUniverse;
        if (!universe) return;
        recipients = universe->allPlayers;
    }
    client->sendPrivateMessage(recipients, message);
}

}  // namespace richtext
