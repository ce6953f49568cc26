// Outgoing game requests: the small packets through which the game's parts tell the server what
// the local player does, and the hook entries that reach them from the folders below.
#include "net/Requests.h"

#include <cmath>
#include <cstdint>

#include "base/FileSystem.h"
#include "base/MathUtil.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "net/PacketIds.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "script/ClassCodeReceipt.h"
#include "script/ScriptConversions.h"

namespace {

int packetId(ClientPacket id) {
    return static_cast<int>(id);
}

// A chat line to everybody carries at most this many characters.
constexpr int toAllLimit = 220;
// Trigger positions are clamped into the board's half-tile range that one character holds.
constexpr double triggerPositionLimit = 110;
// A target of higher alignment cannot be hurt.
constexpr int highestHurtableAlignment = 99;
// The components of a hit's direction are kept within ±4 and sent shifted by 4.
constexpr double hitDirectionLimit = 4;
// Datagram kinds these requests send (the kind table is in Datagrams.cpp).
constexpr int hitPlayerDatagramKind = 21;
constexpr int showImgDatagramKind = 15;
constexpr int emptyNoticeDatagramKind = 18;
constexpr int hitObjectsDatagramKind = 25;
constexpr int triggerActionDatagramKind = 26;
constexpr int shootDatagramKind = 30;
constexpr double pi = 3.14159265358979323846;
// Numbers reach the wire as the script reads them (scriptNumberToInt): floor(v + 0.0001), so a
// value a hair below a whole number counts as that number; NaN gives 0, far values saturate.

// Every one-byte field goes through wire::appendByte, which clamps it into 0..255.
using wire::appendByte;

void appendSmallNumber(TString& out, int64_t value) {
    appendByte(out, value + wire::idOffset);
}

// floor(2 v + 0.0001) + 32: a position in half tiles.
void appendHalfTile(TString& out, double tiles) {
    appendByte(out, scriptNumberToInt(2 * tiles) + wire::idOffset);
}

// The sign in the lowest bit: n x 2, or -n x 2 + 1 for a negative n; two characters (capped).
void appendSigned(TString& out, int64_t value) {
    wire::appendNumber(out, value >= 0 ? value * 2 : -value * 2 + 1, 2);
}

void appendEncodedIdOrBlanks(TString& out, TServerPlayer* object) {
    const TString id = object ? netActors().encodedId(object) : TString();
    if (id.isEmpty()) {
        wire::appendNumber(out, 0, 3);
    } else {
        out += id;
    }
}

// The board change's body (packets 1 and 130); false when the array cannot fill the rectangle.
bool appendBoardChange(TString& out, int layer, int x, int y, int width, int height, const int32_t* tiles,
                       int tileCount) {
    const int64_t count = width > 0 && height > 0 ? int64_t{width} * height : 0;
    if (count > tileCount || (count > 0 && !tiles)) return false;
    if (layer > 0) appendByte(out, int64_t{96} + layer);
    appendSmallNumber(out, x);
    appendSmallNumber(out, y);
    appendSmallNumber(out, width);
    appendSmallNumber(out, height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // The two characters hold at most 28671 (0x6FFF); larger tiles are capped.
            wire::appendNumber(out, tiles[static_cast<size_t>(column) * height + row], 2);
        }
    }
    return true;
}

}  // namespace

std::vector<TDownloadTarget>& downloadTargets() {
    static std::vector<TDownloadTarget> targets;
    return targets;
}

// --- board, attributes, chat, client variables ---------------------------------------------------

void TClient::sendBoardModify(int layer, int x, int y, int width, int height, const int32_t* tiles,
                              int tileCount) {
    TString data;
    if (appendBoardChange(data, layer, x, y, width, height, tiles, tileCount)) {
        sendPacket(packetId(ClientPacket::boardModify), data);
    }
}

void TClient::sendLevelBoardModify(const TString& levelName, int layer, int x, int y, int width, int height,
                                   const int32_t* tiles, int tileCount) {
    TString data;
    wire::appendShortString(data, levelName);
    data += '!';
    if (appendBoardChange(data, layer, x, y, width, height, tiles, tileCount)) {
        sendPacket(packetId(ClientPacket::levelBoardModify), data);
    }
}

void TClient::sendPlayerProps(const TString& attributes) {
    sendPacket(packetId(ClientPacket::playerProps), attributes);
}

void TClient::sendToAll(TString& text) {
    if (text.length() > toAllLimit) text.setLength(toAllLimit);
    TString data;
    wire::appendShortString(data, text);
    sendPacket(packetId(ClientPacket::toAll), data);
}

void TClient::sendClientVarSet(const TString& text) {
    // Only client. variables travel; clientr. ones are the server's to set.
    if (text.startsWith("client.")) sendPacket(packetId(ClientPacket::clientVarSet), text);
}

void TClient::sendClientVarDelete(const TString& name) {
    if (name.startsWith("client.")) sendPacket(packetId(ClientPacket::clientVarDelete), name);
}

void TClient::sendPlayerMuted(TServerPlayer* player, bool muted) {
    if (!player) return;
    TString data = netActors().encodedId(player);
    appendSmallNumber(data, muted ? 1 : 0);
    sendPacket(packetId(ClientPacket::playerMuted), data);
}

void TClient::sendLevelActivated() {
    sendPacket(packetId(ClientPacket::levelActivated), "!");
}

void TClient::sendToRC(const TString& text) {
    sendPacket(packetId(ClientPacket::toRC), text);
}

void TClient::requestText(const TString& type, const TString& target, const TString& option) {
    TStringList texts;
    texts.add(type);
    texts.add(target);
    texts.add(option);
    sendPacket(packetId(ClientPacket::textRequest), texts.joinTokens());
}

// --- NPCs, weapons and show-images ---------------------------------------------------------------

void TClient::sendNPCDeleted(TServerPlayer* npc) {
    if (!npc) return;
    if (netActors().isWeapon(npc)) {
        sendWeaponDeleted(npc);
    } else if (netActors().playerId(npc) > 0) {
        sendPacket(packetId(ClientPacket::npcDeleted), netActors().encodedId(npc));
    }
}

void TClient::sendWeaponDeleted(TServerPlayer* weapon) {
    // A weapon's object carries the weapon's name.
    if (weapon) sendPacket(packetId(ClientPacket::weaponDeleted), netActors().objectName(weapon));
}

void TClient::sendShowImg(const TString& data) {
    sendUDPToAdjacent(showImgDatagramKind, data);
    sendPacket(packetId(ClientPacket::showImg), data);
}

void TClient::sendNpcProps(const TString& attributes) {
    sendPacket(packetId(ClientPacket::npcProps), attributes);
}

void TClient::sendEmptyNotice() {
    sendUDPMessage(emptyNoticeDatagramKind, TString());
    sendPacket(packetId(ClientPacket::emptyNotice), TString());
}

void TClient::sendKilledBy(TServerPlayer* object) {
    if (object) sendPacket(packetId(ClientPacket::killedBy), netActors().encodedId(object));
}

void TClient::sendWeaponAdd(const TString& text) {
    sendPacket(packetId(ClientPacket::weaponAdd), "!" + text);
}

// --- combat --------------------------------------------------------------------------------------

void TClient::sendHitPlayer(TServerPlayer* target, TServerPlayer* attacker, double x, double y,
                            double power) {
    if (!target || netActors().alignment(target) > highestHurtableAlignment) return;
    TServerLevel* level = netActors().level(localAsPlayer);
    if (!level || netLevels().noPlayerKilling(level)) return;
    if (netActors().innerLevel(target) != netActors().innerLevel(localAsPlayer)) return;

    // From the hit's origin towards the target's centre, as a unit vector.
    double dx = ((netActors().localX(target) + 64.0 * netActors().mapColumn(target) + 1.5) - x) * 0.5;
    double dy = ((netActors().localY(target) + 64.0 * netActors().mapRow(target) + 2) - y) * 0.5;
    const auto fx = static_cast<float>(dx);
    const auto fy = static_cast<float>(dy);
    const float length = std::sqrt(fx * fx + fy * fy);
    if (length > 0) {
        dx /= length;
        dy /= length;
    }
    auto shifted = [](double d) {
        if (d < -hitDirectionLimit) return 0.0;
        if (d > hitDirectionLimit) return 2 * hitDirectionLimit;
        return d + hitDirectionLimit;
    };
    TString hit;
    appendByte(hit, scriptNumberToInt(shifted(dx) * 16) + wire::idOffset);
    appendByte(hit, scriptNumberToInt(shifted(dy) * 16) + wire::idOffset);
    appendSmallNumber(hit, saturateToInt32(power));
    if (attacker) hit += netActors().encodedId(attacker);

    if (udpPort > 0 && netActors().datagramPort(target) > 0 && udpSocket) {
        TString message;
        appendByte(message, hitPlayerDatagramKind + wire::idOffset);
        message += hit;
        sendUDPToPlayer(target, message);
        return;
    }
    TString data = netActors().encodedId(target);
    data += hit;
    sendPacket(packetId(ClientPacket::hitPlayer), data);
}

void TClient::sendHitObjects(double power, double x, double y, TServerPlayer* object) {
    TString data;
    appendHalfTile(data, power);
    appendHalfTile(data, x);
    appendHalfTile(data, y);
    if (object) data += netActors().encodedId(object);
    sendUDPToLevel(hitObjectsDatagramKind, data);
    sendPacket(packetId(ClientPacket::hitObjects), data);
}

void TClient::sendTriggerAction(TServerPlayer* npc, double x, double y, const TString& action,
                                const TString& parameters) {
    TString data;
    appendEncodedIdOrBlanks(data, npc);
    auto clamp = [](double v) {
        if (v < 0) return 0.0;
        if (v > triggerPositionLimit) return triggerPositionLimit;
        return v;
    };
    appendHalfTile(data, clamp(x));
    appendHalfTile(data, clamp(y));
    data += action;
    if (!parameters.isEmpty()) {
        data += ',';
        data += parameters;
    }
    // Actions for the server alone are not shown to the players near by.
    if (!action.startsWith("server")) sendUDPToLevel(triggerActionDatagramKind, data);
    sendPacket(packetId(ClientPacket::triggerAction), data);
}

void TClient::sendShoot(double x, double y, double z, double angle, double verticalAngle, double speed,
                        double gravity, const TString& kani, const TString& parameters) {
    const int64_t column = scriptNumberToInt(x / 64);
    const int64_t row = scriptNumberToInt(y / 64);
    const double localX = x - 64.0 * static_cast<double>(column);
    const double localY = y - 64.0 * static_cast<double>(row);

    TString data;
    appendSigned(data, scriptNumberToInt(localX * 16));
    appendSigned(data, scriptNumberToInt(localY * 16));
    appendSigned(data, scriptNumberToInt(z * 16));
    appendSmallNumber(data, column);
    appendSmallNumber(data, row);
    appendByte(data, scriptNumberToInt(angle * 220 / (2 * pi)) + wire::idOffset);
    appendByte(data, scriptNumberToInt((verticalAngle + pi / 2) * 220 / pi) + wire::idOffset);
    appendByte(data, scriptNumberToInt(speed * 220 / 5) + wire::idOffset);
    appendSigned(data, scriptNumberToInt(gravity * 256));
    if (parameters.isEmpty()) {
        wire::appendShortString(data, kani);
    } else {
        wire::appendShortString(data, kani + "," + parameters);
    }
    wire::appendShortString(data, netLevels().shootParams());
    sendUDPToAdjacent(shootDatagramKind, data);
    sendPacket(packetId(ClientPacket::shoot), data);
}

// --- levels and files ----------------------------------------------------------------------------

void TClient::requestLevelUpdate(TServerLevel* level) {
    if (!level) return;
    TString data;
    wire::appendNumber(data, netLevels().levelModificationTime(level), 5);
    data += getLowerFileName(netLevels().levelName(level));
    sendPacket(packetId(ClientPacket::levelUpdate), data);
}

void TClient::requestFileDownloadTo(const TString& folder, const TString& serverFile,
                                    const TString& localName) {
    downloadTargets().push_back(TDownloadTarget{serverFile, folder, localName});
    sendPacket(packetId(ClientPacket::fileDownloadTo), serverFile);
}

void TClient::requestFilesMove(const TString& first, const TString& second) {
    TString data;
    wire::appendShortString(data, first);
    data += second;
    sendPacket(packetId(ClientPacket::filesMove), data);
}

void TClient::requestFileDeletion(const TString& path) {
    sendPacket(packetId(ClientPacket::fileDeletion), getFileName(path));
}

void TClient::requestFileRename(const TString& oldPath, const TString& newPath) {
    TString data;
    wire::appendShortString(data, getFileName(oldPath));
    wire::appendShortString(data, getFileName(newPath));
    sendPacket(packetId(ClientPacket::fileRename), data);
}

// --- code requests -------------------------------------------------------------------------------
// In hosted mode the host program carries the game connection, so it takes these requests.

void TClient::requestKani(const TString& name, uint32_t modificationTime) {
    if (hostedMode()) {
        hostProgram().sendRequest("getkani", name + "," + TString(modificationTime));
        return;
    }
    TString data;
    wire::appendNumber(data, modificationTime, 5);
    data += name;
    sendPacket(packetId(ClientPacket::kaniRequest), data);
}

void TClient::requestWeapon(const TString& name) {
    if (hostedMode()) {
        hostProgram().sendRequest("getweapon", name);
        return;
    }
    sendPacket(packetId(ClientPacket::weaponRequest), name);
}

void TClient::requestClass(const TString& name, uint32_t modificationTime) {
    if (hostedMode()) {
        hostProgram().sendRequest("getclass", name + "," + TString(modificationTime));
        return;
    }
    TString data;
    wire::appendNumber(data, modificationTime, 5);
    data += name;
    sendPacket(packetId(ClientPacket::classRequest), data);
}
