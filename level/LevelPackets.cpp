// Which level the server speaks of, and its links. A level name from outside is checked before
// anything is looked up or stored: one that could leave the cache folder is refused with one
// "net" line.
#include "level/LevelPackets.h"

#include "base/FileSystem.h"
#include "base/Log.h"
#include "client/hooks.h"
#include "level/LevelHooks.h"
#include "level/TServerLevel.h"
#include "level/TServerLevelLink.h"
#include "net/Dispatch.h"
#include "net/TClient.h"
#include "net/hooks.h"

namespace {

// A refused name is shown at most this long.
constexpr int shownNameLength = 64;

const char* const mapExtension = ".kmap";

bool isControlByte(unsigned char c) {
    return c < 32 || c == 127;
}

bool isMapName(const TString& name) {
    return getFileExtension(name) == mapExtension;
}

}  // namespace

namespace level_packets {

bool isPlainLevelName(const char* bytes, int length, bool blanksSeparate) {
    auto isSlash = [](char c) { return c == '/' || c == '\\'; };
    auto isBlank = [blanksSeparate](char c) { return blanksSeparate && (c == ' ' || c == ','); };
    int segmentStart = 0;
    for (int i = 0; i <= length; ++i) {
        if (i < length && isControlByte(static_cast<unsigned char>(bytes[i]))) return false;
        // A name (or, in a link's text, any word) that starts at the root.
        if (i < length && isSlash(bytes[i]) && (i == 0 || isBlank(bytes[i - 1]))) return false;
        if (i == length || isSlash(bytes[i]) || isBlank(bytes[i])) {
            if (i - segmentStart == 2 && bytes[segmentStart] == '.' && bytes[segmentStart + 1] == '.')
                return false;
            segmentStart = i + 1;
        }
    }
    return true;
}

bool acceptLevelName(const TString& name, const char* source, bool blanksSeparate) {
    if (isPlainLevelName(name.text(), name.length(), blanksSeparate)) return true;
    TString shown = name.length() > shownNameLength ? name.subString(0, shownNameLength) : name;
    shown.makeUnique();
    for (int i = 1; i <= shown.length(); ++i) {
        if (isControlByte(static_cast<unsigned char>(shown[i]))) shown[i] = '?';
    }
    TString line = "Refused the level name \"";
    line += shown;
    line += "\" of ";
    line += source;
    line += ": it is no plain file name";
    logFailure(line, "net");
    return false;
}

}  // namespace level_packets

using level_packets::acceptLevelName;

void onLevelName(TClient& client, const TString& data) {
    if (!acceptLevelName(data, "packet 6")) return;
    client.currentLevelName = getLowerFileName(data);
    if (isMapName(client.currentLevelName)) {
        TServerLevel* map = localPlayerWorld().currentMap(client.localPlayer);
        if (map && getLowerFileName(map->fileName) == client.currentLevelName) {
            client.currentLevel = netActors().level(client.localAsPlayer);
        }
        return;
    }
    client.currentLevel = findLevel(client.currentLevelName);
}

void onPacketLevel(TClient& client, const TString& data) {
    // The NPC packets that follow must not land on the level named before.
    if (!acceptLevelName(data, "packet 156")) {
        client.packetLevel = nullptr;
        return;
    }
    client.packetLevel = isMapName(data) ? findMap(data, true) : findLevel(data);
}

void onLevelLink(TClient& client, const TString& data) {
    if (!acceptLevelName(data, "packet 1", true)) return;
    TServerLevel* level = client.currentLevel;
    if (!level) return;
    auto* link = new TServerLevelLink();
    link->setFromString(data);
    level->links.add(link);
}

void onLevelLeader(TClient& client, const TString&) {
    if (netActors().level(client.localAsPlayer) == client.currentLevel) client.leader = true;
}

void installLevelPackets() {
    setPacketHandler(ServerPacket::levelName, onLevelName);
    setPacketHandler(ServerPacket::packetLevel, onPacketLevel);
    setPacketHandler(ServerPacket::levelLink, onLevelLink);
    setPacketHandler(ServerPacket::levelLeader, onLevelLeader);
}
