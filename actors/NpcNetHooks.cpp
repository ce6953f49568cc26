#include "actors/NpcNetHooks.h"

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "net/hooks.h"

namespace {

TServerPlayer* playerOf(TKelnoVar* object) {
    return dynamic_cast<TServerPlayer*>(object);
}

TLevelObject* levelObjectOf(TKelnoVar* object) {
    return dynamic_cast<TLevelObject*>(object);
}

// Making and deleting remote players, and the plain fields the packet code reads and writes.
// Anything that is not of the kind a method asks for answers the default.
class ActorsForNet final : public NetActors {
public:
    void deletePlayer(TKelnoVar* o) override {
        if (TServerPlayer* p = playerOf(o)) delete p;
    }
    double localX(TKelnoVar* o) override {
        TLevelObject* l = levelObjectOf(o);
        return l ? l->getlocalx() : 0.0;
    }
    double localY(TKelnoVar* o) override {
        TLevelObject* l = levelObjectOf(o);
        return l ? l->getlocaly() : 0.0;
    }
    int mapColumn(TKelnoVar* o) override {
        TLevelObject* l = levelObjectOf(o);
        return l ? static_cast<int>(l->mapX) : 0;
    }
    int mapRow(TKelnoVar* o) override {
        TLevelObject* l = levelObjectOf(o);
        return l ? static_cast<int>(l->mapY) : 0;
    }
    int alignment(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? static_cast<int>(p->getAlignment()) : 0;
    }
    // Virtual: an NPC writes three characters.
    TString encodedId(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? p->getIdCode() : TString();
    }
    int datagramPort(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? static_cast<int>(p->udpPort) : 0;
    }
    void npcTileSize(TKelnoVar* o, double& width, double& height) override {
        width = 0;
        height = 0;
        if (auto* npc = dynamic_cast<TServerNPC*>(o)) {
            const Point2F size = npc->getTileSize();
            width = size.x;
            height = size.y;
        }
    }
    uint32_t datagramAddress(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p ? static_cast<uint32_t>(p->udpAddress) : 0u;
    }
    // Attribute 33 keeps one of its values: 8 turns the voice off, 2 keeps the levels apart.
    int statusAttribute(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        if (!p) return 0;
        return p->voiceOff ? 8 : p->dontConnectLevels ? 2 : 0;
    }
    bool isMuted(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p && p->muted;
    }
    bool isMuting(TKelnoVar* o) override {
        TServerPlayer* p = playerOf(o);
        return p && p->muting;
    }
    void setIndicatorCounter(TKelnoVar* o, int frames) override {
        if (TServerPlayer* p = playerOf(o)) p->talkFrames = frames;
    }
};

}  // namespace

void installNpcNetHooks() {
    static ActorsForNet actors;
    Seam<NetActors>::install(&actors);
}
