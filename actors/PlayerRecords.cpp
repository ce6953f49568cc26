// Another player's attribute records: the server's (id + 32, value) runs that describe a player,
// in packet 8 and in what nearby players send of themselves, and the step after the server moved
// a player.
//
// The record comes from the server or a peer: every value is read within the record through
// record_reading's cursor (a missing character reads as code 0, a text length below 0 counts as
// 0, a text that runs past the end takes what is there). Ids the reader does not know, or does
// not handle, end the record; the events of what was applied before still run.
#include <array>
#include <iterator>

#include "actors/LocalPlayerRules.h"
#include "actors/PlayerSocialLists.h"
#include "actors/RecordReader.h"
#include "actors/SpriteSteps.h"
#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/Clock.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "script/TScriptUniverse.h"

namespace {

using record_reading::numberedImage;
using record_reading::readSwordOrShield;
using record_reading::RecordReader;
using record_reading::setAniFromRecord;
using record_reading::withDefaultExtension;

// The attribute ids this reader names.
enum Attribute : int {
    // These numbers are the wire format. An id travels as the character with its number plus 32,
    // so kHearts arrives as code 34.
    kNick = 0,
    kHearts = 2,
    kSword = 8,
    kShield = 9,
    kAnimation = 10,
    kHead = 11,
    kChat = 12,
    kColours = 13,
    kX = 15,
    kY = 16,
    kSprite = 17,
    kStatus = 18,
    kCarrySprite = 19,
    kLevelName = 20,
    kIgnoredText = 21,
    kHorse = 23,
    kCarriedNpc = 24,
    kDatagramAddress = 30,
    kDatagramPort = 31,
    kAlignment = 32,
    kOptions = 33,
    kAccount = 34,
    kBody = 35,
    kRating = 36,
    kFirstAttr = 37,
    kLastFirstAttrs = 41,
    kAttachment = 42,
    kMapColumn = 43,
    kMapRow = 44,
    kHeight = 45,
    kSecondAttrs = 46,
    kLastSecondAttrs = 49,
    kPresence = 50,
    kLeaves = 51,
    kLanguage = 52,
    kListIcon = 53,
    kThirdAttrs = 54,
    kLastThirdAttrs = 74,
    kPlatform = 75,
    kAttribute76 = 76,
    kPreciseX = 78,
    kPreciseY = 79,
    kPreciseHeight = 80,
    kFlags = 81,
    kCommunityName = 82,
};
// Ids above this end the record, so it has to grow together with the list above.
constexpr int kLastAttribute = 82;

// Ids a player record may carry that this reader leaves to the local player's own reader: they
// end the record.
constexpr bool endsRecord(int id) {
    // A record carries no value lengths, so behind an id whose value is not read here there is no
    // telling where the next id starts.
    return id == 1 || (id >= 3 && id <= 7) || id == 14 || id == 22 || (id >= 25 && id <= 29) || id == 77;
}

// The characters (the id's included) that the multi-character numbers need; with fewer the id
// and one character more are dropped and the record goes on.
int guardedLength(int id) {
    // Each count is the id plus its value: 4 is the id and a three-character number, 6 the id and
    // a five-character one, 5 the id, the kind and a three-character number.
    switch (id) {
        case kCarriedNpc:
        case kDatagramPort:
        case kRating:
            return 4;
        case kDatagramAddress:
            return 6;
        case kAttachment:
            return 5;
        default:
            return 0;
    }
}

constexpr int kColourCount = 5;
constexpr int kChatFrames = 61;
constexpr int kHeadNameOffset = 100;
// Heights are z + 50; outside -50..170 the player has no height of its own.
constexpr int kHeightOffset = 50;
constexpr double kLowestHeight = TLevelObject::kLowestScriptZ;
constexpr double kHighestHeight = TLevelObject::kHighestScriptZ;
constexpr int kMaxAlignment = 100;
// A rating is 12 bits over the 9 of its deviation; a deviation of 350 or more is not shown.
constexpr int kDeviationBits = 9;
constexpr int kDeviationMask = 511;
constexpr int kMaxShownDeviation = 349;
// Sprite code 4 x 32 + direction shows the player hurt.
constexpr int kDirections = 4;
constexpr int kHurtSprite = 32;
// The last step of the sprite table is for the local player's writer only, so the search stops
// before it.
constexpr int kSearchedSpriteSteps = kSpriteStepCount - 1;
constexpr int32_t kCarrySprites[] = {261, 267, 265, 263, 239, 65, 66, 321, 347, 348, -1};
// Carry codes: 0 and 200 are bombs, 201 the black stone, the others offset by 260.
constexpr int kBombCarryCode = 0;
constexpr int kHotBombCarryCode = 200;
constexpr int kBlackStoneCarryCode = 201;
constexpr int32_t kBombSprite = 65;
constexpr int32_t kHotBombSprite = 66;
constexpr int32_t kBlackStoneSprite = 239;
constexpr int32_t kCarrySpriteOffset = 260;
constexpr int32_t kBushSprite = 261;
// A carried NPC drops a little lower when its carrier leaves.
constexpr double kDroppedNpcOffset = 2;
constexpr double kSoundOffsetX = 1.5;
constexpr double kSoundOffsetY = 2;

// Status bits (18), option bits (33) and flags (81).
constexpr int kPausedBit = 1;
constexpr int kHiddenBit = 2;
constexpr int kMaleBit = 4;
constexpr int kDeadBit = 8;
constexpr int kSwordHiddenBit = 32;
constexpr int kSeparateLevelsBit = 2;
constexpr int kVoiceOffBit = 8;
constexpr int kExternalBit = 1;
constexpr int kChannelBit = 2;
constexpr int kChannelUserBit = 4;
constexpr int kChannelOpenBit = 8;

// The idle animation by its current name: a script's replaceani may have renamed it.
const TString& currentIdleName() {
    const TString& replacement = standardAniReplacement(standard_ani::idle);
    return replacement.isEmpty() ? standardAniName(standard_ani::idle) : replacement;
}

int32_t carrySpriteOf(int code) {
    // Code 1 becomes sprite 261 and code 61 becomes 321, both in the list. Code 10 becomes 270,
    // which is not, so the bush is shown: a received code cannot pick a sprite outside the list.
    int32_t sprite = code == kBombCarryCode         ? kBombSprite
                     : code == kHotBombCarryCode    ? kHotBombSprite
                     : code == kBlackStoneCarryCode ? kBlackStoneSprite
                                                    : code + kCarrySpriteOffset;
    for (int32_t allowed : kCarrySprites) {
        if (allowed == sprite) return sprite;
    }
    return kBushSprite;
}

// The inner level of the NPC the player stands on; null when it stands on none.
TServerLevel* innerLevelOf(TServerPlayer* player) {
    // Being attached to something other than an NPC counts as standing on none.
    auto* carrier = dynamic_cast<TServerNPC*>(player->getAttachedTo());
    return carrier ? carrier->innerLevel : nullptr;
}

// The NPC of that id among the server's NPCs (npcTable), or null.
TServerNPC* tableNpc(int32_t id) {
    return dynamic_cast<TServerNPC*>(
        static_cast<TKelnoVar*>(npcTable().findByHash(static_cast<uint32_t>(id))));
}

}  // namespace

// Applies the entries one by one in the order they arrive, so a later entry sees what earlier ones
// changed: a coordinate behind an attachment is already relative to the new carrier. Work that
// needs the final state, the look event and the sword test, is only flagged in the loop and done
// once after it.
void TServerPlayer::applyAttributes(const char* data, int length) {
    // Null data or a length of 0 or less makes an empty record. Reading as unsigned keeps
    // characters above 127 from turning negative.
    RecordReader in{reinterpret_cast<const unsigned char*>(data), data && length > 0 ? length : 0};
    bool lookChanged = false;
    bool swordTest = false;

    while (in.remaining() > 0) {
        // The id is only looked at here, not consumed, so the length checks below count its
        // character too.
        const int id = in.code(in.pos) - 32;
        // A lone id character is a value cut off, except for the one id without a value.
        if (in.remaining() == 1 && id != kLeaves) break;
        if (id < 0 || id > kLastAttribute || endsRecord(id)) break;
        if (const int needed = guardedLength(id); needed > 0 && in.remaining() < needed) {
            // The character after the dropped pair is taken as the next id.
            in.skip(2);
            continue;
        }
        ++in.pos;
        switch (id) {
            case kNick:
                setNick(in.text());
                break;
            case kHearts: {
                const double value = in.halfByte();
                const double old = getHP();
                if (value == old) break;
                // With the built-in rules off the new value is still stored, but there is no sound
                // and no hearts display.
                if (!builtInRulesOff()) {
                    if (value < old) {
                        static const TString& maleSound = *new TString("lift.wav");
                        static const TString& femaleSound = *new TString("lift2.wav");
                        platformShell().playSoundAtPosition(male ? maleSound : femaleSound,
                                                            getlocalx() + mapX * kLevelSize + kSoundOffsetX,
                                                            getlocaly() + mapY * kLevelSize + kSoundOffsetY);
                    }
                    // Falling to 0 plays the sound but does not start the hearts display.
                    if (value > 0) hpShowFrames = kShowFrames;
                }
                setHP(value);
                break;
            }
            case kSword:
            case kShield:
                readSwordOrShield(in, *this, id == kSword);
                break;
            case kAnimation: {
                setAniFromRecord(*this, in.text());
                idleTime = 0;
                // Only noted here: the position, layer or level may still change further on in the
                // same record.
                if (!isLocalPlayer) swordTest = true;
                break;
            }
            case kHead: {
                // The first byte selects the form: below 0 is the default head, 0 to 99 a numbered
                // image, and from 100 on the length of a file name plus 100. So 105 means that
                // five characters of name follow.
                const int p = in.byte();
                if (p < 0) {
                    static const TString& noHead = *new TString("head0.png");
                    setHeadImage(noHead);
                } else if (p < kHeadNameOffset) {
                    setHeadImage(numberedImage("head", p));
                } else {
                    setHeadImage(withDefaultExtension(in.chars(p - kHeadNameOffset), ".gif"));
                }
                lookChanged = true;
                break;
            }
            case kChat: {
                const TString line = in.text();
                if (line.isEmpty()) {
                    // An empty chat repeats the last one for as long as it was held.
                    if (chatHold < 1) {
                        chat.clear();
                    } else {
                        chatCountdown = chatHold;
                    }
                    break;
                }
                // The comparison needs the previous line, so it comes before the assignment. A
                // repeated line restarts the countdown without raising the event again.
                if (line != chat && !isNPC) {
                    if (TScriptUniverse* universe = currentUniverse)
                        universe->triggerEvent("onRemotePlayerChats", "os", static_cast<TKelnoVar*>(this),
                                               line.text());
                }
                chat = line;
                chatCountdown = kChatFrames;
                chatHold = kShowFrames;
                break;
            }
            case kColours:
                // A cut-off run changes none of the five colours instead of only the first few.
                if (in.remaining() < kColourCount) {
                    in.skip(kColourCount);
                    break;
                }
                for (int n = 0; n < kColourCount; ++n) setColorValue(n, in.byte());
                break;
            case kX:
            case kY: {
                // While the player is attached, the record gives its place relative to the
                // carrier, so the carrier's own coordinate is added. A value equal to the present
                // one is no move and must not reach onServerMove, which would clear the dead state
                // and could play a step sound.
                double value = in.halfByte();
                const bool alongX = id == kX;
                if (TLevelObject* carrier = getAttachedTo())
                    value += alongX ? carrier->getlocalx() : carrier->getlocaly();
                if (value == (alongX ? getlocalx() : getlocaly())) break;
                if (alongX) {
                    // Painted once at the old place and once at the new one, so no image is left
                    // behind.
                    repaint();
                    setlocalx(value);
                    repaint();
                } else {
                    setlocaly(value);
                }
                onServerMove();
                break;
            }
            case kSprite: {
                // The code packs sprite and direction as sprite x 4 + direction: 130 is sprite 32,
                // hurt, facing direction 2. A negative remainder falls back to direction 0.
                const int s = in.byte();
                const int dir = s % kDirections;
                setdir(dir < 0 ? 0 : dir);
                const int sprite = s / kDirections;
                if (sprite == kHurtSprite) {
                    setIsHurt(true);
                    if (isLocalPlayer)
                        localPlayerWorld().hurtByServer(localPlayerWorld().asLocalPlayer(this));
                } else {
                    setIsHurt(false);
                    // The first table step showing this sprite becomes the animation step, but
                    // only in the default standard animation and only if that has so many steps.
                    // The search ends at the first match even when the step is not applied.
                    for (int i = 0; i < kSearchedSpriteSteps; ++i) {
                        if (kSpriteSteps[i] != sprite) continue;
                        TKelnoAni* ani = getAni();
                        if (ani && ani->standardType == standard_type::def && ani->stepCount() > i) {
                            anistep = i;
                            onKaniStepChanged();
                        }
                        break;
                    }
                }
                if (!isLocalPlayer) swordTest = true;
                break;
            }
            case kStatus: {
                // Every flag is set from the same byte, so a bit that is absent clears its state:
                // 5 means paused and male, and also not hidden, not dead and sword visible.
                const int f = in.byte();
                setPaused((f & kPausedBit) != 0);
                setHidden((f & kHiddenBit) != 0);
                male = (f & kMaleBit) != 0;
                setDead((f & kDeadBit) != 0);
                setSwordHidden((f & kSwordHiddenBit) != 0);
                if (!builtInRulesOff() && getDead()) deleteAllShowImgs();
                break;
            }
            case kCarrySprite: {
                // The byte is read before the rules check, because it has to be consumed even when
                // it is ignored; otherwise it would be taken as the next id.
                const int v = in.byte();
                if (builtInRulesOff()) break;
                // A negative value means empty hands. For the local player the idle animation and
                // the carrying state have to follow, or it would go on looking loaded.
                if (v < 0) {
                    setCarrySprite(v);
                    if (isLocalPlayer) {
                        setAni(currentIdleName());
                        localPlayerWorld().setCarrying(localPlayerWorld().asLocalPlayer(this), false);
                    }
                } else {
                    setCarrySprite(carrySpriteOf(v));
                }
                break;
            }
            case kLevelName:
                // The name is lowered before updateLevel, which compares its extension with a
                // lower-case one to tell maps from levels.
                levelName = getLowerFileName(in.text());
                updateLevel();
                break;
            case kIgnoredText:
                // The text has no use here but must be passed over to reach the next id.
                in.skipText();
                break;
            case kHorse:
                // Nothing is stored, but the length depends on the first byte: from 1 on, four
                // more characters belong to the value.
                if (in.byte() >= 1) in.skip(4);
                break;
            case kCarriedNpc:
                carryNpcOfRecord(in.number3());
                break;
            case kDatagramAddress:
                udpAddress = static_cast<int32_t>(in.number5());
                break;
            case kDatagramPort:
                udpPort = in.number3();
                break;
            case kAlignment: {
                const int value = in.byte();
                setAlignment(value < 0 ? 0 : value > kMaxAlignment ? kMaxAlignment : value);
                break;
            }
            case kOptions: {
                const int f = in.byte();
                dontConnectLevels = (f & kSeparateLevelsBit) != 0;
                voiceOff = (f & kVoiceOffBit) != 0;
                break;
            }
            case kAccount:
                setAccountOfRecord(in.text());
                break;
            case kBody:
                setBodyImage(withDefaultExtension(in.text(), ".gif"), true);
                break;
            case kRating: {
                const int n = in.number3();
                const int oldRating = rating;
                // The deviation sits in the low 9 bits: 768200 is 1500 x 512 + 200, so the rating
                // is 1500 and the deviation 200.
                rating = n >> kDeviationBits;
                ratingDeviation = n & kDeviationMask;
                // The rating display starts only for a changed rating whose deviation is small
                // enough; a changed deviation alone is stored silently.
                if (ratingDeviation <= kMaxShownDeviation && rating != oldRating)
                    ratingShowFrames = kShowFrames;
                break;
            }
            case kAttachment: {
                // The kind is read into a variable first because C++ does not fix the order in
                // which call arguments are evaluated, and both reads move the same cursor.
                const int kind = in.byte();
                attachOfRecord(kind, in.number3());
                break;
            }
            case kMapColumn:
            case kMapRow: {
                // Column and row come as separate entries, and each one re-files the player when
                // its map is loaded. Without a loaded map the cell is only stored, and updateLevel
                // uses it once a map name arrives.
                const int value = in.byte();
                int32_t& cell = id == kMapColumn ? mapX : mapY;
                if (value != cell) {
                    repaint();
                    cell = value;
                    repaint();
                }
                bspPending = true;
                if (mapLevel && mapX >= 0 && mapY >= 0) {
                    // On a map 10 cells wide, column 12 becomes 9. Negative cells do not get this
                    // far.
                    if (mapX > mapLevel->mapWidth - 1) mapX = mapLevel->mapWidth - 1;
                    if (mapY > mapLevel->mapHeight - 1) mapY = mapLevel->mapHeight - 1;
                    updateLevel();
                }
                break;
            }
            case kHeight:
                // The byte holds the height plus 50, so 45 means a height of -5.
                setHeightOfRecord(in.byte() - kHeightOffset);
                break;
            case kPresence:
                presenceOfRecord(in.byte());
                break;
            case kLeaves:
                leaveByRecord();
                break;
            case kLanguage:
                language = in.text();
                break;
            case kListIcon: {
                const int value = in.byte();
                // Unlike the head and the flags, which always count as a look change, the icon
                // counts only when it differs.
                if (value != playerListIcon) lookChanged = true;
                playerListIcon = value;
                break;
            }
            case kPlatform:
                platform = in.text();
                break;
            case kAttribute76:
                // A number cut short ends the record, and the stored value stays.
                if (in.remaining() < 3) {
                    in.pos = in.length;
                    break;
                }
                attribute76Value = in.number3();
                break;
            case kPreciseX:
            case kPreciseY: {
                // The finer form of kX and kY, again relative to the carrier. With fewer than two
                // characters left the value counts as 0 and the rest is dropped.
                double value = in.remaining() < 2 ? (in.skip(2), 0.0) : in.pixelCoordinate();
                const bool alongX = id == kPreciseX;
                if (TLevelObject* carrier = getAttachedTo())
                    value += alongX ? carrier->getlocalx() : carrier->getlocaly();
                if (value == (alongX ? getlocalx() : getlocaly())) break;
                if (alongX) {
                    setlocalx(value);
                } else {
                    setlocaly(value);
                }
                onServerMove();
                break;
            }
            case kPreciseHeight:
                // Unlike the one-byte height, this value has no offset of 50 to take off.
                setHeightOfRecord(in.remaining() < 2 ? (in.skip(2), 0.0) : in.pixelCoordinate());
                break;
            case kFlags: {
                const int f = in.byte();
                external = (f & kExternalBit) != 0;
                channel = (f & kChannelBit) != 0;
                channelUser = (f & kChannelUserBit) != 0;
                channelOpen = (f & kChannelOpenBit) != 0;
                // An external player cannot be staff. The flag is only cleared here; a later
                // record without the external bit does not bring it back.
                if (external) isStaff = false;
                lookChanged = true;
                break;
            }
            case kCommunityName:
                communityName = in.text();
                break;
            default:
                // Three id ranges form one run of attribute numbers: 37 to 41 are attributes 1 to
                // 5, 46 to 49 are 6 to 9, and 54 to 74 are 10 to 30.
                if (id >= kFirstAttr && id <= kLastFirstAttrs) {
                    setParamOrAttr(false, true, id - (kFirstAttr - 1), in.text());
                    // Of these attributes only the first counts as part of the player's look.
                    if (id == kFirstAttr) lookChanged = true;
                } else if (id >= kSecondAttrs && id <= kLastSecondAttrs) {
                    setParamOrAttr(false, true, id - (kSecondAttrs - 6), in.text());
                } else if (id >= kThirdAttrs && id <= kLastThirdAttrs) {
                    setParamOrAttr(false, true, id - (kThirdAttrs - 10), in.text());
                }
                break;
        }
    }

    // Raised once however many entries changed the look. The id passed here is the player's own
    // field; the attribute id of the loop is out of scope.
    if (lookChanged && !isNPC) {
        if (TScriptUniverse* universe = currentUniverse)
            universe->triggerEvent("onPlayerChanges", "oi", static_cast<TKelnoVar*>(this), id);
    }
    if (swordTest) {
        // Tested only against a different player who is listed in the local player's level and on
        // the same layer.
        TServerPlayer* local = localServerPlayer();
        // A sword reaches only within the same inner level (or neither stands in one).
        if (local && local != this && local->level && local->level->players.indexOf(this) >= 0 &&
            layer == local->layer && innerLevelOf(this) == innerLevelOf(local))
            localPlayerWorld().testSwordHitBy(ownLocalPlayer(), this);
    }
    // Set even when the record was empty or ended early.
    attributesReceived = true;
}

// The common step after a coordinate was changed by a record. The new coordinate must already be
// stored, since both map places are worked out from it. A player that moves is taken to be alive.
void TServerPlayer::onServerMove() {
    setDead(false);
    TPlayer* mapOwner = ownLocalPlayer();
    updateMapPosition(mapOwner, true);
    updateMapPosition(mapOwner, false);
    stepParity = (stepParity + 1) % 2;
    movedFlag = true;
    TKelnoAni* ani = getAni();
    // Only the default standard animation makes step sounds, and only for a player in the local
    // player's level.
    if (!ani || ani->standardType != standard_type::def) return;
    TServerPlayer* local = localServerPlayer();
    if (local && local->level && local->level->players.indexOf(this) >= 0) playStepSound();
}

// --- the longer entries --------------------------------------------------------------------------

void TServerPlayer::setHeightOfRecord(double z) {
    // An out-of-range height, the way a record says there is none, leaves the old z untouched and
    // only clears zGiven.
    if (z < kLowestHeight || z > kHighestHeight) {
        zGiven = false;
        return;
    }
    setz(z);
    zGiven = true;
}

// Makes the player carry the NPC of that id and takes it away from every other holder: the levels'
// lists, the local player and the remaining players. An id of 0 or less just empties the hands.
void TServerPlayer::carryNpcOfRecord(int32_t npcId) {
    if (builtInRulesOff()) return;
    auto* carried = dynamic_cast<TServerNPC*>(carriedNPC.get());
    // Whatever is held goes first unless it is already the NPC named, so an id that is not in the
    // table also leaves the player with nothing.
    if (carriedNPC && (!carried || carried->id != npcId)) carriedNPC = nullptr;
    if (npcId <= 0) return;
    TServerNPC* npc = tableNpc(npcId);
    carriedNPC = npc;
    if (!npc) return;
    TList& levels = levelList();
    // The NPC is taken out of both the list and the id table of each level, as the two have to
    // agree and a carried NPC belongs to no level.
    for (int i = 0; i < levels.count(); ++i) {
        auto* each = static_cast<TServerLevel*>(levels.get(i));
        if (!each) continue;
        each->npcs.remove(npc);
        each->npcsById.removeHashed(npc, static_cast<uint32_t>(npc->id));
    }
    TPlayer* local = ownLocalPlayer();
    if (currentClient()) localPlayerWorld().removeNPCFromLevel(local, npc);
    // Nobody else holds what this player now carries.
    if (local && localPlayerWorld().carriedNPC(local) == npc) {
        localPlayerWorld().setCarriedNPC(local, nullptr);
        if (TServerPlayer* own = localServerPlayer()) {
            own->setCarrySprite(-1);
            own->setAni(currentIdleName());
        }
        localPlayerWorld().setCarrying(local, false);
    }
    TScriptUniverse* universe = currentUniverse;
    if (!universe || !universe->allPlayers) return;
    TList& players = *universe->allPlayers;
    for (int i = 0; i < players.count(); ++i) {
        auto* other = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(players.get(i)));
        // Only players that hold this very NPC are changed; the new carrier itself must be left
        // alone.
        if (!other || other == this || other->isLocalPlayer || other->carriedNPC != npc) continue;
        other->carriedNPC = nullptr;
        other->setCarrySprite(-1);
        other->setAni(standardAniName(standard_ani::idle));
    }
}

// account and text have to change together, and both hold the new name before the account lists
// are applied to the player.
void TServerPlayer::setAccountOfRecord(const TString& name) {
    account = name;
    // Scripts that read the player as a text read its account.
    text = name;
    applyAccountLists(*this);
}

void TServerPlayer::attachOfRecord(int kind, int32_t npcId) {
    // An id below 1 detaches whatever the kind is, so this comes before the kind is checked.
    if (npcId < 1) {
        detach();
        return;
    }
    if (kind != 0) return;
    TServerNPC* npc = tableNpc(npcId);
    if (!npc) {
        // An unknown id does not break an existing attachment. Only an unattached player has the
        // NPC looked up among those of the local player's level as well.
        if (getAttachedTo()) return;
        TServerPlayer* local = localServerPlayer();
        if (local && local->level)
            npc = dynamic_cast<TServerNPC*>(
                static_cast<TKelnoVar*>(local->level->npcsById.findByHash(static_cast<uint32_t>(npcId))));
    }
    if (npc) attachToObject(npc);
    // Remembered while the NPC is missing or refused: it places the player when it comes.
    if (!getAttachedTo()) attachId = npcId;
}

// Brings the player into or out of the local player's surroundings. Below 1 it leaves the map's
// player list and goes inactive, but stays in its level's list, unlike in leaveByRecord. Otherwise
// it is placed where the local player is: in the same level, or on the same map.
void TServerPlayer::presenceOfRecord(int value) {
    TClient* client = currentClient();
    if (!client) return;
    TPlayer* local = ownLocalPlayer();
    TServerLevel* localMap = localPlayerWorld().currentMap(local);
    TList* mapPlayers = netLocalPlayer().mapPlayers(local);
    if (value < 1) {
        if (localMap && mapPlayers) mapPlayers->remove(this);
        setActive(false);
        return;
    }
    TServerPlayer* own = localServerPlayer();
    TServerLevel* ownLevel = own ? own->level : nullptr;
    // Without a map the local player must stand in the client's current level, or there is no
    // place to put the other one.
    if (!localMap && (!ownLevel || client->currentLevel != ownLevel)) return;
    // A line from before the player was away should not show again.
    chat.clear();
    if (!localMap) {
        // A player already listed keeps its levelName and is not filed again.
        if (ownLevel->players.indexOf(this) < 0) {
            levelName = getLowerFileName(ownLevel->fileName);
            updateLevel();
        }
    } else {
        // The map's own file name goes into levelName, so updateLevel takes its map branch and
        // finds the actual level from mapX and mapY.
        levelName = getLowerFileName(localMap->fileName);
        updateLevel();
        if (mapPlayers && mapPlayers->indexOf(this) < 0) mapPlayers->add(this);
        localPlayerWorld().sendLook(local, this);
    }
    setActive(true);
    if (hasPendingWork()) addToActiveList();
}

// Takes the player out of every list it is found through and marks it as gone. The object is not
// deleted here, because applyAttributes goes on using it after this call for the rest of the
// record.
void TServerPlayer::leaveByRecord() {
    if (!builtInRulesOff()) {
        if (auto* npc = dynamic_cast<TServerNPC*>(carriedNPC.get())) {
            npc->setlocaly(npc->getlocaly() + kDroppedNpcOffset);
            TServerPlayer* local = localServerPlayer();
            // This has to be asked before the player leaves its level's list below. The dropped
            // NPC goes into the local player's level if the carrier was there; otherwise it is put
            // to rest.
            if (currentClient() && local && local->level && local->level->players.indexOf(this) >= 0) {
                localPlayerWorld().putNPCInLevel(ownLocalPlayer(), npc);
            } else {
                npc->setActive(false);
            }
        }
        carriedNPC = nullptr;
    }
    // The lists are left while the pointers still lead to them.
    if (level) level->players.remove(this);
    if (mapLevel) mapLevel->players.remove(this);
    level = nullptr;
    mapLevel = nullptr;
    if (TList* mapPlayers = netLocalPlayer().mapPlayers(ownLocalPlayer())) mapPlayers->remove(this);
    if (TScriptUniverse* universe = currentUniverse; universe && universe->allPlayers)
        universe->allPlayers->remove(this);
    setActive(false);
    destroyed = 1;
    leaveTime = static_cast<int32_t>(getUnixTime());
}
