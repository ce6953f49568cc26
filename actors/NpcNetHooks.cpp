#include "actors/NpcNetHooks.h"

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/TServerWeapon.h"
#include "actors/hooks.h"
#include "base/TStringList.h"
#include "net/SocialLists.h"
#include "net/hooks.h"

namespace {

// Making and deleting remote players, and the plain fields the packet code reads and writes. A
// null object answers the default; so does anything that is not of the kind a method asks for.
class ActorsForNet final : public NetActors {
public:
    void deletePlayer(TServerPlayer* p) override { delete p; }
    int32_t playerId(TServerPlayer* p) override { return p ? p->id : 0; }
    TServerLevel* level(TServerPlayer* p) override { return p ? p->level : nullptr; }
    TString levelName(TServerPlayer* p) override { return p ? p->levelName : TString(); }
    double localX(TServerPlayer* p) override { return p ? p->getlocalx() : 0.0; }
    double localY(TServerPlayer* p) override { return p ? p->getlocaly() : 0.0; }
    int mapColumn(TServerPlayer* p) override { return p ? static_cast<int>(p->mapX) : 0; }
    int mapRow(TServerPlayer* p) override { return p ? static_cast<int>(p->mapY) : 0; }
    int alignment(TServerPlayer* p) override { return p ? static_cast<int>(p->getAlignment()) : 0; }
    // Virtual: an NPC writes three characters.
    TString encodedId(TServerPlayer* p) override { return p ? p->getIdCode() : TString(); }
    int datagramPort(TServerPlayer* p) override { return p ? static_cast<int>(p->udpPort) : 0; }
    // The level's NPC lists hold other level objects too: only an NPC has a size here.
    void npcTileSize(TLevelObject* object, double& width, double& height) override {
        width = 0;
        height = 0;
        if (auto* npc = dynamic_cast<TServerNPC*>(object)) {
            const Point2F size = npc->getTileSize();
            width = size.x;
            height = size.y;
        }
    }
    // An NPC the script destroyed may be a weapon.
    bool isWeapon(TServerPlayer* p) override { return isWeaponObject(p); }
    TString objectName(TServerPlayer* p) override { return p ? p->name : TString(); }
    uint32_t datagramAddress(TServerPlayer* p) override {
        return p ? static_cast<uint32_t>(p->udpAddress) : 0u;
    }
    // Attribute 33 keeps one of its values: 8 turns the voice off, 2 keeps the levels apart.
    int statusAttribute(TServerPlayer* p) override {
        if (!p) return 0;
        return p->voiceOff ? 8 : p->dontConnectLevels ? 2 : 0;
    }
    bool isMuted(TServerPlayer* p) override { return p && p->muted; }
    bool isMuting(TServerPlayer* p) override { return p && p->muting; }
    // The inner level of the NPC the player stands on; null when it stands on none. Hits between
    // players go only within one inner level (or between players on none).
    TServerLevel* innerLevel(TServerPlayer* p) override {
        auto* carrier = p ? dynamic_cast<TServerNPC*>(p->getAttachedTo()) : nullptr;
        return carrier ? carrier->innerLevel : nullptr;
    }
    void setIndicatorCounter(TServerPlayer* p, int frames) override {
        if (p) p->talkFrames = frames;
    }
    void encodePeerMessage(TServerPlayer* p, TString& message) override {
        message = p ? p->encodePeerMessage(message) : TString();
    }
    void decodePeerMessage(TServerPlayer* p, TString& datagram) override {
        datagram = p ? p->decodePeerMessage(datagram) : TString();
    }
    TString account(TServerPlayer* p) override { return p ? p->account : TString(); }
    TString nickname(TServerPlayer* p) override { return p ? p->nick : TString(); }
    bool isStaff(TServerPlayer* p) override { return p && p->isStaff; }
    bool hasToallMessages(TServerPlayer* p) override {
        return p && p->toallMessages && p->toallMessages->count() > 0;
    }
    void savePMToHistory(TServerPlayer* p, const TString& label, const TString& message) override {
        if (p) p->savePMToHistory(label, message);
    }
    void setBuddy(TServerPlayer* p, bool buddy) override {
        if (p) p->buddy = buddy;
    }
    // The local player's choice is the process-wide one, which it sends as attribute 53.
    int playerListIcon(TServerPlayer* p) override {
        if (!p) return 0;
        return p->isLocalPlayer ? chosenPlayerListIcon() : p->playerListIcon;
    }
    bool pmWaitingMarker(TServerPlayer* p, int& x, int& y) override {
        if (!p) return false;
        int32_t sprite = -1;
        int32_t offset = 0;
        p->getPMWaitingSprite(sprite, offset);
        x = sprite;
        y = offset;
        return sprite >= 0;
    }
    // The icon is a drawing panel of the display objects, above this folder.
    MapIconState mapIconState(TServerPlayer* p) override { return actorsDisplay().mapIconState(p); }
    void drawMapIcon(TServerPlayer* p, double x, double y, double zoom) override {
        actorsDisplay().drawMapIcon(p, x, y, zoom);
    }
};

}  // namespace

void installNpcNetHooks() {
    static ActorsForNet actors;
    Seam<NetActors>::install(&actors);
}
