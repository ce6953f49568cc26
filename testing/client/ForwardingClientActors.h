// ForwardingClientActors: answers every ClientActors call as the provider behind the seam when it was
// made (the actors' own in a binary that installs them, else the defaults). A test's recorder
// derives from it to replace the answers it fakes and keep the others, where it cannot name the
// actors' provider itself.
#pragma once

#include "client/hooks.h"

namespace testing_support {

class ForwardingClientActors : public ClientActors {
public:
    TString waitingPMText(TServerPlayer* player) override { return previous_.waitingPMText(player); }
    bool mapPlace(TKaniObject* player, RemotePlayerMapPlace& place) override {
        return previous_.mapPlace(player, place);
    }
    bool playerPaused(TKaniObject* player) override { return previous_.playerPaused(player); }
    bool playerDead(TKaniObject* player) override { return previous_.playerDead(player); }
    bool npcTestArea(TKaniObject* npc, double x, double y, double width, double height,
                     bool blockingOnly) override {
        return previous_.npcTestArea(npc, x, y, width, height, blockingOnly);
    }
    int npcShapeTileType(TKaniObject* npc, double x, double y) override {
        return previous_.npcShapeTileType(npc, x, y);
    }
    bool npcShapeRect(TKaniObject* npc, RectD& rect) override { return previous_.npcShapeRect(npc, rect); }
    TKaniObject* newLevelFileNpc(int32_t id, double x, double y, const TString& image) override {
        return previous_.newLevelFileNpc(id, x, y, image);
    }
    void setNpcLevel(TKaniObject* npc, TServerLevel* level) override { previous_.setNpcLevel(npc, level); }
    bool npcHasMoves(TKaniObject* npc) override { return previous_.npcHasMoves(npc); }
    void npcReinsertInTrees(TKaniObject* npc) override { previous_.npcReinsertInTrees(npc); }
    void npcMovementStep(TKaniObject* npc) override { previous_.npcMovementStep(npc); }
    bool npcBlocksProjectiles(TKaniObject* npc) override { return previous_.npcBlocksProjectiles(npc); }
    TKelnoVar* newAnimationScriptNPC() override { return previous_.newAnimationScriptNPC(); }
    bool scriptNPCRunsOtherAnimation(TKelnoVar* npc, TKelnoAni* animation) override {
        return previous_.scriptNPCRunsOtherAnimation(npc, animation);
    }
    void setAnimationScriptNPCAnimation(TKelnoVar* npc, TKelnoAni* animation) override {
        previous_.setAnimationScriptNPCAnimation(npc, animation);
    }
    void setAnimationScriptNPCOwner(TKelnoVar* npc, TKaniObject* owner, bool onlyWhenNone) override {
        previous_.setAnimationScriptNPCOwner(npc, owner, onlyWhenNone);
    }
    TString expandMessageCodes(const TString& text) override { return previous_.expandMessageCodes(text); }

private:
    ClientActors& previous_ = clientActors();
};

}  // namespace testing_support
