// The server's own-attribute runs for the local player: each attribute is its id + 32 and a value
// whose bytes are each the value + 32. The attributes the local player keeps in fields of its own
// are applied here; the others are cut out of the run and handed to the player reader of the base
// class, and the ignored ones are skipped by their lengths. A wrong length anywhere misreads the
// rest of the run, so every length below is the protocol's.
//
// A run comes from the server: a value cut off by the run's end reads its missing bytes as byte 0
// (and the run ends there), a text length below 0 counts as 0 and never reaches past the run.
// Nothing here reads outside the run's bytes.
#include <algorithm>
#include <array>

#include "actors/NpcPackets.h"
#include "actors/TServerNPC.h"
#include "anim/StandardAnimations.h"
#include "base/FileSystem.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/LoginInfo.h"
#include "net/TClient.h"
#include "player/TPlayer.h"

namespace {

constexpr int kByteOffset = 32;

// The attribute ids this file tells apart.
enum Attribute : int {
    kNick = 0,
    kMaxHearts = 1,
    kHearts = 2,
    kKelnats = 3,
    kArrows = 4,
    kBombs = 5,
    kGlovePower = 6,
    kSwordImage = 8,
    kShieldImage = 9,
    kHeadImage = 11,
    kChat = 12,
    kColours = 13,
    kPlayerId = 14,
    kX = 15,
    kY = 16,
    kStatus = 18,
    kLevelName = 20,
    kHorseImage = 23,
    kCarriedNpc = 24,
    kMagicPoints = 26,
    kAlignment = 32,
    kMapColumn = 43,
    kMapRow = 44,
    kPreciseX = 78,
    kPreciseY = 79,
};

// Limits beyond which the server's value is skipped.
constexpr int kMaxFullHearts = 20;
constexpr int kMaxKelnats = 9999999;
constexpr int kMaxCount = 99;
constexpr int kMaxPoints = 100;
// Body colours of attribute 13.
constexpr int kColourCount = 5;
// Attribute 8 and 9 carry an image name from this power on; attribute 11 from this value on,
// the value minus it being the name's length.
constexpr int kFirstImagePower = 10;
constexpr int kFirstHeadNameValue = 100;
// Status bits of attribute 18.
constexpr int kMaleBit = 4;
constexpr int kDeadBit = 8;
constexpr int kWeaponsBit = 16;
constexpr int kSpinAttackBit = 64;

// The run, read in place. Positions count from the run's start; a position past its end reads
// byte 0, so a value the run cut off reads as the protocol's smallest (-32).
struct Run {
    const char* data;
    int length;

    int byteAt(int i) const { return i >= 0 && i < length ? static_cast<unsigned char>(data[i]) : 0; }
    int value(int i) const { return byteAt(i) - kByteOffset; }
    int remaining(int from) const { return std::max(0, length - from); }
    // Three bytes, the first the highest.
    int int3(int i) const { return value(i) * 16384 + value(i + 1) * 128 + value(i + 2); }
    int short2(int i) const { return value(i) * 128 + value(i + 1); }
    // Tiles in sixteenths from two bytes: the number's half, negative when the number is odd.
    double pixels(int i) const {
        const int n = short2(i);
        const double tiles = (n / 2) / 16.0;
        return (n & 1) ? -tiles : tiles;
    }
    // The length of a text whose length byte stands at i: below 0 counts as 0, and never more
    // than the run holds after the length byte.
    int textLength(int i) const { return std::clamp(value(i), 0, remaining(i + 1)); }
    TString text(int i, int count) const { return TString(data + std::min(i, length), count); }
};

// How the base reader's attributes and the ignored ones occupy the run: the characters of the
// attribute at `at` (its id byte included), or 0 for an id the local player applies itself.
// passed tells whether the base reader gets them.
int foreignLength(const Run& run, int at, int id, bool& passed) {
    passed = true;
    switch (id) {
        case 17:
        case 19:
        case 45:
        case 81:
            return 2;
        case 80:
            return 3;
        case 36:
            return 4;
        case 42:
            return 5;
        case kHorseImage:
            if (run.value(at + 1) >= 1) return 6;
            passed = false;
            return 2;
        case kSwordImage:
        case kShieldImage:
            return run.value(at + 1) < kFirstImagePower ? 2 : 3 + run.textLength(at + 2);
        case kHeadImage: {
            const int b = run.value(at + 1);
            if (b < kFirstHeadNameValue) return 2;
            return 2 + std::min(b - kFirstHeadNameValue, run.remaining(at + 2));
        }
        case 10:
        case 34:
        case 35:
        case 82:
            return 2 + run.textLength(at + 1);
        default:
            break;
    }
    if ((id >= 37 && id <= 41) || (id >= 46 && id <= 49) || (id >= 54 && id <= 74))
        return 2 + run.textLength(at + 1);

    passed = false;
    switch (id) {
        case 25:
            return 3;
        case 27:
        case 28:
        case 29:
        case 31:
            return 4;
        case 30:
            return 6;
        case 21:
        case 52:
            return 2 + run.textLength(at + 1);
        case 7:
        case 22:
        case 33:
        case 50:
        case 51:
        case 53:
        case 75:
        case 76:
        case 77:
            return 2;
        default:
            break;
    }
    // Unknown ids, also those of a byte below 32, take one value byte: that is how the server
    // sends the ids it added after this client.
    if (id < 0 || id >= TPlayer::kAttributeCount) return 2;
    return 0;
}

void startIdleAnimation(TPlayer& player) {
    const TString& replacement = standardAniReplacement(standard_ani::idle);
    player.setAni(replacement.isEmpty() ? standardAniName(standard_ani::idle) : replacement);
}

}  // namespace

void TPlayer::passAttributes(const char* data, int length) {
    TServerPlayer::applyAttributes(data, length);
}

void TPlayer::applyAttributes(const char* data, int length) {
    const Run run{data, data ? std::max(length, 0) : 0};
    std::array<bool, kAttributeCount> inRun{};
    bool mapCellCame = false;
    int at = 0;
    while (run.remaining(at) >= 2) {
        const int attribute = run.value(at);
        const int v = at + 1;  // the value's first byte
        bool passed = false;
        int size = foreignLength(run, at, attribute, passed);
        if (size > 0) {
            // A value cut off by the run's end reaches the base reader as far as the run goes.
            if (passed) passAttributes(run.data + at, std::min(size, run.remaining(at)));
        } else {
            size = 2;
            switch (attribute) {
                case kNick: {
                    const int count = run.textLength(v);
                    size = 2 + count;
                    const TString name = run.text(v + 1, count);
                    setNick(name);
                    // The login record keeps the name the user chose, without the marks a game
                    // server puts in front; the login server's and the offline names are not the
                    // user's.
                    if (isOfflineOrLoginServer() <= 0) {
                        int start = 0;
                        while (start < name.length() && name.charAt(start) == '*') ++start;
                        setLoginNickname(name.subString(start));
                    }
                    apFrames = kShowFrames;
                    break;
                }
                case kMaxHearts:
                    if (const int b = run.value(v); b >= 1 && b <= kMaxFullHearts) setMaxHP(b);
                    break;
                case kHearts:
                    // Through the hearts rules: no damage while swimming, no healing for a low
                    // alignment.
                    changeHearts(run.value(v) / 2.0 - getHP(), false);
                    break;
                case kKelnats:
                    size = 4;
                    if (const int amount = run.int3(v); amount <= kMaxKelnats) setKelnats(amount);
                    break;
                case kArrows:
                    if (const int b = run.value(v); b <= kMaxCount) setArrows(b);
                    break;
                case kBombs:
                    if (const int b = run.value(v); b <= kMaxCount) setBombsCount(b);
                    break;
                case kGlovePower:
                    setGlovePower(run.value(v));
                    break;
                case kChat: {
                    const int count = run.textLength(v);
                    size = 2 + count;
                    const TString line = run.text(v + 1, count);
                    if (line != chat) {
                        setChat(line, false);
                        chatCountdown = kShowFrames;
                    }
                    break;
                }
                case kColours:
                    size = 1 + kColourCount;
                    if (run.remaining(at) > kColourCount) {
                        for (int n = 0; n < kColourCount; ++n) setColorValue(n, run.value(v + n));
                    }
                    break;
                case kPlayerId:
                    size = 3;
                    id = run.short2(v);
                    break;
                case kX:
                case kY: {
                    double position = run.value(v) / 2.0;
                    if (TLevelObject* host = getAttachedTo())
                        position += attribute == kX ? host->getlocalx() : host->getlocaly();
                    if (attribute == kX)
                        setlocalx(position);
                    else
                        setlocaly(position);
                    break;
                }
                case kStatus: {
                    const int bits = run.value(v);
                    male = (bits & kMaleBit) != 0;
                    if (bits & kDeadBit) playState = PlayState::dead;
                    setWeaponsEnabled((bits & kWeaponsBit) != 0);
                    serverStatusFlag = (bits & kSpinAttackBit) != 0;
                    break;
                }
                case kLevelName: {
                    const int count = run.textLength(v);
                    size = 2 + count;
                    levelName = getLowerFileName(run.text(v + 1, count));
                    break;
                }
                case kCarriedNpc:
                    size = 4;
                    if (!serverControlsMovement() && run.remaining(at) > 3) putDownCarriedNPC(run.int3(v));
                    break;
                case kMagicPoints:
                    if (const int b = run.value(v); b <= kMaxPoints) setMagicPoints(b);
                    break;
                case kAlignment:
                    if (const int b = run.value(v); b <= kMaxPoints) {
                        setAlignment(b);
                        apFrames = kShowFrames;
                    }
                    break;
                case kMapColumn:
                    setMapLevelX(run.value(v));
                    mapCellCame = true;
                    break;
                case kMapRow:
                    setMapLevelY(run.value(v));
                    mapCellCame = true;
                    break;
                case kPreciseX:
                case kPreciseY: {
                    size = 3;
                    double position = run.pixels(v);
                    if (TLevelObject* host = getAttachedTo())
                        position += attribute == kPreciseX ? host->getlocalx() : host->getlocaly();
                    if (attribute == kPreciseX)
                        setlocalx(position);
                    else
                        setlocaly(position);
                    break;
                }
                default:
                    break;
            }
        }
        if (attribute >= 0 && attribute < kAttributeCount) inRun[static_cast<size_t>(attribute)] = true;
        at += size;
    }
    // The server sent these values: the player must not send them back as changes of its own,
    // also where a later attribute of the run marked an earlier one (the put-down of id 24 marks
    // id 19).
    for (int n = 0; n < kAttributeCount; ++n) {
        if (inRun[static_cast<size_t>(n)]) clearChanged(n);
    }
    // Once for column and row together: a warp per attribute would go to the cell between.
    if (mapCellCame) warpToMapPosition(false, false);
}

void TPlayer::putDownCarriedNPC(int32_t npcId) {
    if (!carriedNPC) return;
    auto* npc = dynamic_cast<TServerNPC*>(carriedNPC.get());
    if (npc && npc->id == npcId) return;
    TKelnoVar* carried = carriedNPC;
    carriedNPC = nullptr;
    if (currentClient()) {
        putNPCInLevel(carried);
    } else if (npc) {
        // Offline nobody else knows the NPC: it goes with the player's hands.
        deleteNpc(npc);
    }
    startIdleAnimation(*this);
    carrying = false;
    markChanged(19);
}
