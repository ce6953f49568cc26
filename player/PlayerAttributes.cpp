// The local player's attributes on the wire: the encoder of every attribute id, the per-frame
// sender of the changed ones (packet 2), the attachment attributes, and the look that goes to
// the players near by as a datagram.
//
// The other clients read these values back with their own attribute reader, so every form here
// is fixed. A value outside what its form carries saturates at the nearest end: a wrapped byte
// or number would tell the others another place, another look or another count.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "actors/RemotePlayerPackets.h"
#include "actors/SpriteSteps.h"
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/FileSystem.h"
#include "base/MathUtil.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "level/TServerLevel.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "player/PlayerRules.h"
#include "player/TPlayer.h"

namespace {

constexpr int kOffset = wire::idOffset;
// What one byte carries once the offset is added.
constexpr int64_t kLowestByteValue = -kOffset;
constexpr int64_t kHighestByteValue = 255 - kOffset;
// Texts the reader shows (nickname, chat) are cut before the form's own limit.
constexpr int kShownTextLimit = 200;
// A head image sent by name: the length byte says so by carrying the length plus this.
constexpr int kHeadNameMarker = 100;
constexpr int kHeadNameLimit = 100;
// The numbered heads, sent as their number alone.
constexpr int kHeadNumberLimit = 99;
// Positions rounded to whole units: a value just below a unit still counts as it.
constexpr double kRoundingSlack = 0.0001;
// The classic sprite code.
constexpr int kHurtSpriteCode = 128;
constexpr int kSpritesPerStep = 4;
// The carried sprite's byte (no offset added): none, the sprite plus 28, and three sprites with
// codes of their own.
constexpr int kNotCarryingByte = 31;
constexpr int kCarrySpriteOffset = 28;
struct CarryCode {
    int32_t sprite;
    int byte;
};
constexpr CarryCode kCarryCodes[] = {{65, 32}, {66, 232}, {239, 233}};
// Heights: the wire value of "no height of its own", the limits a height is sent within, and
// what a height just outside them is sent as.
constexpr int kNoHeightByte = -1;
constexpr int kHeightByteBase = 50;
constexpr double kLowestHeight = -50;
constexpr double kHighestHeight = 170;
constexpr int kHighestHeightByte = 220;
constexpr int kNoHeightSixteenths = -816;
constexpr int kLowestHeightSixteenths = -800;
constexpr int kHighestHeightSixteenths = 2720;
// Sword and shield: the power is sent with these offsets within these limits; the classic
// images' numbers stand below kFirstPowerValue, and only a value from there on carries the
// image's name.
constexpr int kSwordPowerOffset = 30;
constexpr int kLowestSwordValue = 10;
constexpr int kHighestSwordValue = 50;
constexpr int kShieldPowerOffset = 10;
constexpr int kLowestShieldValue = 11;
constexpr int kHighestShieldValue = 13;
constexpr int kFirstPowerValue = 10;
// The value id 7 always has.
constexpr int kAttribute7Value = 10;
// Status bits (getStatusBits).
constexpr int32_t kStatusPaused = 1;
constexpr int32_t kStatusHidden = 2;
constexpr int32_t kStatusMale = 4;
constexpr int32_t kStatusDead = 8;
constexpr int32_t kStatusWeapons = 16;
constexpr int32_t kStatusSwordHidden = 32;
constexpr int32_t kStatusServerFlag = 64;
// A dead player counts as dead for the others once it has lain this long (frames).
constexpr int32_t kDeadShownAfter = 27;
// Options (id 33).
constexpr int kOptionNoMassMessages = 1;
constexpr int kOptionDontConnectLevels = 2;
constexpr int kOptionNoToAlls = 4;
constexpr int kOptionVoiceOff = 8;

// Attribute ids by name, where a step names one.
enum AttributeId : int {
    kNickname = 0,
    kMaxHearts = 1,
    kHearts = 2,
    kMoney = 3,
    kArrows = 4,
    kBombs = 5,
    kGlovePower = 6,
    kAttribute7 = 7,
    kSword = 8,
    kShield = 9,
    kAnimation = 10,
    kHead = 11,
    kChat = 12,
    kColors = 13,
    kPlayerId = 14,
    kHalfTileX = 15,
    kHalfTileY = 16,
    kSpriteCode = 17,
    kStatus = 18,
    kCarrySprite = 19,
    kLevelName = 20,
    kEmptyText = 21,
    kBlank22 = 22,
    kBlank23 = 23,
    kCarriedNpc = 24,
    kMagicPoints = 26,
    kDatagramPort = player_rules::kDatagramPortAttribute,
    kAlignment = 32,
    kOptions = 33,
    kBodyImage = 35,
    kAttachment = 42,
    kMapColumn = 43,
    kMapRow = 44,
    kHeightByte = 45,
    kLanguage = 52,
    kPlayerListIcon = player_rules::kPlayerListIconAttribute,
    kPlatform = 75,
    kPlatformNumber = 76,
    kPixelX = 78,
    kPixelY = 79,
    kHeightSixteenths = 80,
    kBlank81 = 81,
    kCommunity = 82,
};

// --- value forms --------------------------------------------------------------------------------

void appendByteValue(TString& out, int64_t value) {
    if (value < kLowestByteValue) value = kLowestByteValue;
    if (value > kHighestByteValue) value = kHighestByteValue;
    out += static_cast<char>(static_cast<unsigned char>(value + kOffset));
}

// The length byte and the first `limit` bytes at most (the form's own limit applies too).
void appendText(TString& out, const TString& text, int limit = wire::maxPacketId) {
    int length = text.length() < limit ? text.length() : limit;
    if (length > wire::maxPacketId) length = wire::maxPacketId;
    out += static_cast<char>(length + kOffset);
    out.append(text.text(), length);
}

void appendBlanks(TString& out, int count) {
    for (int i = 0; i < count; ++i) out += static_cast<char>(kOffset);
}

void appendThreeByteNumber(TString& out, int64_t value) {
    wire::appendNumber(out, value, 3);
}

// The magnitude shifted left by one with the sign below it; saturated like the other numbers.
void appendSignedNumber(TString& out, int64_t value) {
    const int64_t sent = value >= 0 ? 2 * value : -2 * value + 1;
    wire::appendNumber(out, sent, 2);
}

int64_t floorToInt(double value) {
    return saturateToInt32(std::floor(value));
}

int64_t halfTiles(double coordinate) {
    return floorToInt(2 * coordinate + 0.5 + kRoundingSlack);
}

int64_t pixels(double coordinate) {
    return floorToInt(16 * coordinate + kRoundingSlack);
}

// The number of a classic image: the name (without folder) starts with one of the prefixes,
// numbered from 1 in their order; 0 for none.
int classicImageNumber(const TString& image, std::initializer_list<const char*> prefixes) {
    int number = 0;
    int index = 0;
    for (const char* prefix : prefixes) {
        ++index;
        if (image.startsWith(prefix)) number = index;
    }
    return number;
}

void appendPowerAndImage(TString& out, int value, const TString& image) {
    appendByteValue(out, value);
    if (value >= kFirstPowerValue) appendText(out, getLowerFileName(image));
}

int32_t clampInt(int64_t value, int32_t lowest, int32_t highest) {
    if (value < lowest) return lowest;
    if (value > highest) return highest;
    return static_cast<int32_t>(value);
}

}  // namespace

// --- derived values --------------------------------------------------------------------------------

int32_t TPlayer::getStatusBits() {
    int32_t bits = 0;
    const bool pauseFeature = (getEnabledFeatures() & player_rules::kFeaturePause) != 0;
    if (!serverControlsMovement() && pauseFeature &&
        (playState == PlayState::menuOpen || hostProgram().isApplicationActive() == 0)) {
        bits |= kStatusPaused;
    }
    if (actionState == ActionState::hidden || blinkFrames >= 0) bits |= kStatusHidden;
    if (male) bits |= kStatusMale;
    if (playState == PlayState::dead && actionCounter > kDeadShownAfter) bits |= kStatusDead;
    if (getWeaponsEnabled()) bits |= kStatusWeapons;
    if (flashFrames >= 0) bits |= kStatusSwordHidden;
    if (serverStatusFlag) bits |= kStatusServerFlag;
    return bits;
}

int32_t TPlayer::getSpriteCode() {
    const int direction = getdir();
    if (actionState == ActionState::hurt) return kHurtSpriteCode + direction;
    int sprite = 0;
    if (TKelnoAni* ani = getAni(); ani && ani->standardType == standard_type::def) {
        const int number = getSpriteNumber();
        if (number >= 0 && number < kSpriteStepCount) sprite = kSpriteSteps[number];
    }
    return kSpritesPerStep * sprite + direction;
}

// --- the encoder -----------------------------------------------------------------------------------

TString TPlayer::encodeAttribute(int attribute) {
    TString value;
    appendAttribute(value, attribute);
    return value;
}

void TPlayer::appendAttribute(TString& out, int attribute) {
    // Attached, the player is placed by its offset on the carrier, which the others follow.
    const bool attached = getAttachedTo() != nullptr;
    switch (attribute) {
        case kNickname:
            appendText(out, nick, kShownTextLimit);
            return;
        case kMaxHearts:
            appendByteValue(out, getMaxHP());
            return;
        case kHearts:
            appendByteValue(out, floorToInt(2 * getHP() + kRoundingSlack));
            return;
        case kMoney:
            appendThreeByteNumber(out, getKelnats());
            return;
        case kArrows:
            appendByteValue(out, getArrows());
            return;
        case kBombs:
            appendByteValue(out, getBombsCount());
            return;
        case kGlovePower:
            appendByteValue(out, getGlovePower());
            return;
        case kAttribute7:
            appendByteValue(out, kAttribute7Value);
            return;
        case kSword: {
            const int32_t power = getSwordPower();
            int value = power == 0 ? 0
                                   : clampInt(int64_t{power} + kSwordPowerOffset, kLowestSwordValue,
                                              kHighestSwordValue);
            if (const int number = classicImageNumber(sword, {"sword1.", "sword2.", "sword3.", "sword4."}))
                value = number;
            appendPowerAndImage(out, value, sword);
            return;
        }
        case kShield: {
            const int64_t power = int64_t{getShieldPower()} + kShieldPowerOffset;
            int value = power < kLowestShieldValue    ? 0
                        : power > kHighestShieldValue ? kHighestShieldValue
                                                      : static_cast<int>(power);
            if (const int number = classicImageNumber(shield, {"shield1.", "shield2.", "shield3."}))
                value = number;
            appendPowerAndImage(out, value, shield);
            return;
        }
        case kAnimation: {
            TString name = getAniName();
            if (!name.isEmpty() && !aniparams.trim().isEmpty()) {
                name += ',';
                name += aniparams;
            }
            appendText(out, name);
            return;
        }
        case kHead: {
            if (headimg.isEmpty()) {
                appendByteValue(out, 0);
                return;
            }
            TString numbered = headimg;
            const int number = getImageNumber(numbered, TString("head"));
            if (number >= 0 && number <= kHeadNumberLimit) {
                appendByteValue(out, number);
                return;
            }
            const TString name = getLowerFileName(headimg);
            const int length = name.length() < kHeadNameLimit ? name.length() : kHeadNameLimit;
            appendByteValue(out, length + kHeadNameMarker);
            out.append(name.text(), length);
            return;
        }
        case kChat:
            appendText(out, chat, kShownTextLimit);
            return;
        case kColors:
            for (int part = 0; part < 5; ++part) appendByteValue(out, getColorValue(part));
            return;
        case kPlayerId:
            wire::appendNumber(out, id, 2);
            return;
        case kHalfTileX:
            appendByteValue(out, halfTiles(attached ? attachOffsetX : getlocalx()));
            return;
        case kHalfTileY:
            appendByteValue(out, halfTiles(attached ? attachOffsetY : getlocaly()));
            return;
        case kSpriteCode:
            appendByteValue(out, getSpriteCode());
            return;
        case kStatus:
            appendByteValue(out, getStatusBits());
            return;
        case kCarrySprite: {
            // A raw byte that wraps: the reader maps the low codes back up by 256.
            int64_t code = kNotCarryingByte;
            if (carrying) {
                const int32_t carried = getCarrySprite();
                code = int64_t{carried} + kCarrySpriteOffset;
                for (const CarryCode& special : kCarryCodes) {
                    if (carried == special.sprite) code = special.byte;
                }
            }
            out += static_cast<char>(static_cast<unsigned char>(code & 0xFF));
            return;
        }
        case kLevelName: {
            TString name = level ? level->fileName : levelName;
            if (currentMap && candidateMap && mapLevelX >= 0 && mapLevelY >= 0) name = candidateMap->fileName;
            appendText(out, getLowerFileName(name));
            return;
        }
        case kEmptyText:
        case kBlank22:
        case kBlank23:
        case kBlank81:
            appendBlanks(out, 1);
            return;
        case kCarriedNpc: {
            auto* npc = dynamic_cast<TServerPlayer*>(carriedNPC.get());
            if (currentClient() && npc) {
                out += npc->getIdCode();
            } else {
                appendBlanks(out, 3);
            }
            return;
        }
        case kMagicPoints:
            appendByteValue(out, getMagicPoints());
            return;
        case kDatagramPort:
            if (const TClient* client = currentClient()) {
                appendThreeByteNumber(out, client->udpPort);
            } else {
                appendBlanks(out, 3);
            }
            return;
        case kAlignment:
            appendByteValue(out, getAlignment());
            return;
        case kOptions: {
            const ClientOptions& options = clientOptions();
            int value = 0;
            if (options.noMassMessages) value += kOptionNoMassMessages;
            if (options.dontConnectLevels) value += kOptionDontConnectLevels;
            if (options.noToAlls) value += kOptionNoToAlls;
            if (options.voiceVolume < 1) value += kOptionVoiceOff;
            appendByteValue(out, value);
            return;
        }
        case kBodyImage:
            appendText(out, getLowerFileName(bodyimg));
            return;
        case kAttachment: {
            auto* host = dynamic_cast<TServerPlayer*>(getAttachedTo());
            if (!host) {
                appendBlanks(out, 4);
                return;
            }
            appendByteValue(out, host->isNPC ? 0 : 1);
            appendThreeByteNumber(out, host->id);
            return;
        }
        case kMapColumn:
        case kMapRow: {
            const bool onMapCell = mapLevelX >= 0 && mapLevelY >= 0;
            appendByteValue(out, onMapCell ? (attribute == kMapColumn ? mapLevelX : mapLevelY) : 0);
            return;
        }
        case kHeightByte: {
            if (!zGiven) {
                appendByteValue(out, kNoHeightByte);
                return;
            }
            const int64_t height = floorToInt(z + 0.5 + kRoundingSlack);
            appendByteValue(out, height < kLowestHeight     ? 0
                                 : height <= kHighestHeight ? height + kHeightByteBase
                                                            : kHighestHeightByte);
            return;
        }
        case kLanguage:
            appendText(out, language);
            return;
        case kPlayerListIcon:
            appendByteValue(out, chosenPlayerListIcon());
            return;
        case kPlatform:
            appendText(out, platform);
            return;
        case kPlatformNumber:
            appendThreeByteNumber(out, attribute76Value);
            return;
        case kPixelX:
            appendSignedNumber(out, pixels(attached ? attachOffsetX : getlocalx()));
            return;
        case kPixelY:
            appendSignedNumber(out, pixels(attached ? attachOffsetY : getlocaly()));
            return;
        case kHeightSixteenths:
            appendSignedNumber(out, !zGiven              ? kNoHeightSixteenths
                                    : z < kLowestHeight  ? kLowestHeightSixteenths
                                    : z > kHighestHeight ? kHighestHeightSixteenths
                                                         : pixels(z));
            return;
        case kCommunity:
            appendText(out, communityName);
            return;
        default:
            break;
    }
    // The kani attributes 1 to 30; every other id (25, 27 to 30, 34, 36, 50, 51, 77 and those
    // outside 0 to 82) has no value.
    const int attrIndex = attributeIdToAttrIndex(attribute);
    if (attrIndex >= 1 && attrIndex <= TKaniObject::kAttributeCount &&
        attrIndexToAttributeId(attrIndex) == attribute)
        appendText(out, getParamOrAttr(false, attrIndex));
}

// --- the senders -------------------------------------------------------------------------------

void TPlayer::sendChangedAttributes() {
    TClient* client = currentClient();
    // Before the server's first own attributes the flags keep what to send; during a warp the
    // position would name the old level.
    if (levelLoading || !client || client->firstAttributesPending) return;
    const int32_t bits = getStatusBits();
    if (bits != statusBits) markChanged(kStatus);
    statusBits = bits;

    TString text;
    for (int attribute = 0; attribute < kAttributeCount; ++attribute) {
        if (!isChanged(attribute)) continue;
        text += static_cast<char>(attribute + kOffset);
        appendAttribute(text, attribute);
    }
    if (!text.isEmpty()) {
        client->sendPlayerProps(text);
        bool lookChanged = isChanged(peer_look::aniNameAttribute);
        for (int attribute : peer_look::mapAttributes) lookChanged = lookChanged || isChanged(attribute);
        if (client->udpPort != 0 && lookChanged) sendLook(nullptr);
        changedFlags.fill(false);
    }

    // A frame that sent show-image changes is followed by one that does not look at them.
    if (showImgToggle) {
        showImgToggle = false;
    } else if (sendShowImgChanges()) {
        showImgToggle = true;
    }
}

void TPlayer::sendAttachAttributes() {
    TClient* client = currentClient();
    if (!client) return;
    TString text;
    for (int attribute : {kAttachment, kPixelX, kPixelY}) {
        text += static_cast<char>(attribute + kOffset);
        appendAttribute(text, attribute);
        clearChanged(attribute);
    }
    client->sendPlayerProps(text);
}

TString TPlayer::lookMessage(int& kind) {
    const bool mapForm = currentMap != nullptr || zGiven;
    kind = mapForm ? peer_look::mapKind : peer_look::kind;
    TString text;
    if (mapForm) {
        for (int attribute : peer_look::mapAttributes) appendAttribute(text, attribute);
    } else {
        for (int attribute : peer_look::attributes) appendAttribute(text, attribute);
    }
    // The animation name goes last, so it needs no length.
    TString name;
    appendAttribute(name, peer_look::aniNameAttribute);
    text += ani_names::abbreviateAniName(name.subString(1));
    return text;
}

void TPlayer::sendLook(TServerPlayer* target) {
    TClient* client = currentClient();
    if (!client) return;
    int kind = peer_look::kind;
    const TString text = lookMessage(kind);
    if (!target) {
        client->sendUDPMessage(kind, text);
        return;
    }
    TString message;
    message += static_cast<char>(kind + kOffset);
    message += text;
    client->sendUDPToPlayer(target, message);
}
