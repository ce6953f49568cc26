/*
 * Replaces the "#" codes of a text with values read from a player when it is called. A single
 * left-to-right scan finds each code and builds the result from the plain stretches between codes
 * and the inserted values, so an inserted value is never scanned itself. Codes that are not
 * recognised stay in the text because the copy position does not move past them.
 */
#include "actors/MessageCodes.h"

#include "actors/TServerPlayer.h"
#include "anim/TKelnoAni.h"
#include "client/SessionState.h"
#include "level/TServerLevel.h"

namespace {

constexpr char kCodeMark = '#';
constexpr char kCharacterCode = 'K';

// The level object's file name comes first; the stored levelName serves only while the player has
// no level object.
TString levelNameOf(TServerPlayer& player) {
    return player.level ? player.level->fileName : player.levelName;
}

// What a one-character code inserts; false for a character that makes no code.
bool codeValue(TServerPlayer& player, char code, TString& value) {
    switch (code) {
        case '#':
            value = TString("#");
            return true;
        case '1':
            value = player.sword;
            return true;
        case '2':
            value = player.shield;
            return true;
        case '3':
            value = player.headimg;
            return true;
        // Returning true with an empty value makes "#5" vanish from the text; false would leave it
        // standing.
        case '5':
            value.clear();
            return true;
        case '8':
            value = player.bodyimg;
            return true;
        case 'L':
            value = levelNameOf(player);
            return true;
        case 'a':
            value = player.account;
            return true;
        case 'c':
            value = player.chat;
            return true;
        case 'g':
            value = player.guild;
            return true;
        case 'm': {
            TKelnoAni* ani = player.getAni();
            value = ani ? ani->name : TString();
            return true;
        }
        case 'n':
            value = player.nick;
            return true;
        default:
            return false;
    }
}

}  // namespace

// With the nick "Bob", "Hi #n!" copies "Hi ", adds "Bob", sets copied to 5 and takes "!" from the
// tail.
TString expandMessageCodes(const TString& text, TServerPlayer* player) {
    if (!player) return {};
    if (text.indexOf(kCodeMark) < 0) return text;
    const int length = text.length();
    TString out;
    int copied = 0;
    // The scan stops one short of the end: a last "#" has no code character and goes out with the
    // tail.
    for (int i = 0; i + 1 < length; ++i) {
        if (text.charAt(i) != kCodeMark) continue;
        const char code = text.charAt(i + 1);
        TString value;
        int codeEnd = i + 2;
        if (code == kCharacterCode) {
            // "#K(" number ")": recognised only with both brackets.
            if (i + 2 >= length || text.charAt(i + 2) != '(') continue;
            const int close = text.indexOf(')', i + 3);
            if (close < 0) continue;
            // Only the low eight bits count, so 321 gives the same character as 65.
            const char character = static_cast<char>(text.subString(i + 3, close).trim().toInt() & 0xFF);
            value = TString(&character, 1);
            codeEnd = close + 1;
        } else if (!codeValue(*player, code, value)) {
            continue;
        }
        if (i > copied) out += text.subString(copied, i);
        out += value;
        copied = codeEnd;
        // The scan goes on after the code character, also inside a "#K" code's brackets.
        ++i;
    }
    if (copied < length) out += text.subString(copied, length);
    return out;
}

TString expandMessageCodes(const TString& text) {
    return expandMessageCodes(text, dynamic_cast<TServerPlayer*>(localPlayer()));
}
