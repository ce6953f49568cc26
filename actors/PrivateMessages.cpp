// A player's private-message state: clearing the waiting message, the message mark, the coding
// of direct datagrams exchanged with the player, and the history files in the user folder.
//
// History names come from the server (accounts, community names): they are always escaped into
// file-name characters and kept under the user folder's "pms/". The files hold what players
// wrote to the user, so they are readable by the owner only.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "actors/LocalPlayerRules.h"
#include "actors/TServerPlayer.h"
#include "base/Clock.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "client/settings/ClientOptions.h"
#include "script/TScriptUniverse.h"

namespace {

// The mark's cells of the built-in sprite sheet, and the offset drawn with them.
constexpr int32_t toallSprite = 142;
constexpr int32_t privateSprite = 142;
constexpr int32_t staffSprite = 158;
constexpr int32_t massSprite = 158;
constexpr int32_t guildSprite = 174;
constexpr int32_t raisedOffset = 16;

// A record's lines before its "---": heading, blank, at least one message line, blank.
constexpr int minimumRecordLines = 4;
// A last record without its "---" is still read when it has this many lines.
constexpr int minimumOpenRecordLines = 5;

const TString& recordEnd() {
    static const TString& kEnd = *new TString("---");
    return kEnd;
}

// A message line that would end a record is written one dash longer.
const TString& escapedRecordEnd() {
    static const TString& kEscaped = *new TString("----");
    return kEscaped;
}

const TString& npcServerAccount() {
    static const TString& kAccount = *new TString("(npcserver)");
    return kAccount;
}

const TString& guestName() {
    static const TString& kGuest = *new TString("guest");
    return kGuest;
}

// Every byte XORed with the key, in place.
void scramble(TString& text, uint8_t key) {
    char* bytes = text.mutableBytes();
    for (int i = 0; i < text.length(); ++i)
        bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ key);
}

// The local time as ctime writes it, without its line feed.
TString recordTime() {
    const time_t now = static_cast<time_t>(getUnixTime());
    char text[64];
    if (!ctime_r(&now, text)) return TString();
    TString line(text);
    while (!line.isEmpty() &&
           (line.charAt(line.length() - 1) == '\n' || line.charAt(line.length() - 1) == '\r'))
        line.setLength(line.length() - 1);
    return line;
}

// Each line followed by a line feed.
TString fileText(const TStringList& lines) {
    TString text;
    for (int i = 0; i < lines.count(); ++i) {
        text += lines.at(i);
        text += '\n';
    }
    return text;
}

}  // namespace

// --- the waiting message ---------------------------------------------------------------------------

void TServerPlayer::clearPMWaiting() {
    if (pmText.isEmpty()) return;
    pmText = TString();
    pmTime = static_cast<int32_t>(getUnixTime());
    if (!loggedIn) leaveTime = static_cast<int32_t>(getUnixTime());
    if (isNPC) return;
    if (TScriptUniverse* universe = currentUniverse)
        universe->triggerEvent("onPlayerChanges", "oi", static_cast<TKelnoVar*>(this), id);
}

void TServerPlayer::getPMWaitingSprite(int32_t& sprite, int32_t& offset) {
    sprite = -1;
    if (pmText.isEmpty()) {
        if (toallMessages && toallMessages->count() > 0) {
            sprite = toallSprite;
            offset = 0;
        }
        return;
    }
    // A staff player's mass message shows as staff.
    if (isStaff) {
        sprite = staffSprite;
        offset = raisedOffset;
    } else if (pmText.startsWith(TString(kMassMessageMarker))) {
        sprite = massSprite;
        offset = 0;
    } else if (pmText.startsWith(TString(kGuildMessageMarker))) {
        sprite = guildSprite;
        offset = 0;
    } else {
        sprite = privateSprite;
        offset = raisedOffset;
    }
}

// --- direct datagrams --------------------------------------------------------------------------------

TString TServerPlayer::encodePeerMessage(const TString& text) {
    TServerPlayer* local = localServerPlayer();
    if (!local) return TString();
    const auto key = static_cast<uint8_t>((id ^ local->id) & 0xFF);
    TString message;
    message += static_cast<char>(peerSendSequence & 0xFF);
    message += text;
    peerSendSequence = (peerSendSequence + 1) & 0xFF;
    scramble(message, key);
    return message;
}

TString TServerPlayer::decodePeerMessage(const TString& data) {
    TServerPlayer* local = localServerPlayer();
    if (!local || data.isEmpty()) return TString();
    const auto key = static_cast<uint8_t>((id ^ local->id) & 0xFF);
    TString text = data;
    scramble(text, key);
    const int sequence = static_cast<uint8_t>(text.charAt(0));
    if (sequence == peerReceiveSequence) return TString();
    peerReceiveSequence = sequence;
    return text.subString(1);
}

// --- the history ---------------------------------------------------------------------------------------

TString TServerPlayer::pmHistoryFile(const TString& name) {
    const TString folder = getDocumentsFolder();
    // Without a user folder the path would be relative to wherever the program runs.
    if (folder.isEmpty()) return TString();
    return folder + "pms/messages_" + percentEscapeFileName(name) + ".txt";
}

namespace {

// The community name takes over the history when it names someone else than the account and
// is not the name every guest shares.
bool historyUnderCommunityName(const TServerPlayer& player) {
    return !player.communityName.isEmpty() && player.communityName != player.account &&
           player.communityName != guestName();
}

// A history written by an older client, or put there by hand, may be readable by others: it is
// the user's own and is made owner-only whenever it is opened.
void keepHistoryPrivate(const TString& file) {
    struct stat info {};
    if (::stat(file.text(), &info) != 0 || (info.st_mode & 0777) == (S_IRUSR | S_IWUSR)) return;
    if (::chmod(file.text(), S_IRUSR | S_IWUSR) != 0) {
        logFailure("Couldn't make the message history " + file + " private", "files");
    }
}

}  // namespace

void TServerPlayer::savePMToHistory(const TString& heading, const TString& message) {
    if (message.trim().isEmpty() || clientOptions().dontSavePms) return;
    const TString accountFile = pmHistoryFile(account);
    if (accountFile.isEmpty()) return;
    TString file = accountFile;
    if (historyUnderCommunityName(*this)) {
        file = pmHistoryFile(communityName);
        if (!isRegularFile(file) && isRegularFile(accountFile) &&
            std::rename(accountFile.text(), file.text()) != 0) {
            // The record still goes to the community-name file; the old history stays where it is.
            logFailure("Couldn't move the message history " + accountFile + " to " + file, "files");
        }
    }

    TStringList lines(message);
    for (int i = 0; i < lines.count(); ++i) {
        if (lines.at(i) == recordEnd()) lines.set(i, escapedRecordEnd());
    }
    lines.insert(0, heading + " (" + recordTime() + "):");
    lines.insert(1, TString());
    lines.add(TString());
    lines.add(recordEnd());
    const TString text = fileText(lines);

    createFoldersForFile(file);
    const bool restart = account == npcServerAccount() && getFileSize(file) >= kNpcServerHistoryLimit;
    // A new file is made owner-only from the start; an existing one was made so here.
    if (restart || !isRegularFile(file)) {
        savePrivateFile(file, text.text(), text.length());
    } else {
        keepHistoryPrivate(file);
        saveBytesToFile(file, text.text(), text.length(), 1);
    }
}

TStringList* TServerPlayer::readPMHistory() {
    auto* result = new TStringList();
    TString file;
    if (historyUnderCommunityName(*this)) {
        const TString communityFile = pmHistoryFile(communityName);
        if (!communityFile.isEmpty() && isRegularFile(communityFile)) file = communityFile;
    }
    if (file.isEmpty()) {
        const TString accountFile = pmHistoryFile(account);
        if (!accountFile.isEmpty() && isRegularFile(accountFile)) file = accountFile;
    }
    if (file.isEmpty()) return result;
    keepHistoryPrivate(file);

    // Histories grow without limit: only the tail is read, from the first record that starts
    // after the cut.
    const int size = getFileSize(file);
    const int offset = std::max(0, size - kPMHistoryReadLimit);
    TByteBuffer buffer;
    if (offset == 0) {
        buffer.loadFromFile(file);
    } else {
        // One byte before the cut tells whether a line starts right at it.
        buffer.loadFromFilePart(file, offset - 1, kPMHistoryReadLimit + 1);
        if (buffer.data.charAt(0) == '\n') {
            buffer.position = 1;
        } else {
            buffer.readLine();  // the rest of the line the cut went through
        }
        while (buffer.position < buffer.size && buffer.readLine() != recordEnd()) {
        }
    }
    TStringList lines;
    lines.loadLines(&buffer);

    const int count = lines.count();
    int start = 0;
    while (start + minimumOpenRecordLines <= count) {
        int end = start;
        while (end < count && lines.at(end) != recordEnd()) ++end;
        if (end >= start + minimumRecordLines) {
            result->insert(0, lines.at(start));
            TStringList message;
            message.appendRange(&lines, start + 2, end - 1);
            result->insert(1, message.joinTokens());
        }
        start = end + 1;
    }
    while (result->count() > kPMHistoryEntries) result->remove(result->count() - 1);
    return result;
}
