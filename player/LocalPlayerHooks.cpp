// The hook entries the local player answers for the folders below it: the client (its timer,
// view, levels and drawing context), the settings (account, nickname, options) and the network
// client (failure notice, status mask, the waiting flag, the reset for a new world). The timer,
// walking and view entries are filled by their own files' installs. Each entry takes a TKelnoVar;
// anything that is not a local player gets the table's default answer and changes nothing.
#include "base/CachedDowncast.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "level/TServerLevel.h"
#include "net/hooks.h"
#include "player/TPlayer.h"
#include "script/hooks.h"

namespace {

TPlayer* asPlayer(TKelnoVar* o) {
    return dynamic_cast<TPlayer*>(o);
}

void fillClientEntries(LocalPlayerHooks& h) {
    // levels
    h.neighbourhoodLevel = [](TKelnoVar* player, int column, int row) -> TServerLevel* {
        if (TPlayer* p = asPlayer(player)) {
            if (column < 0 || column > 2 || row < 0 || row > 2) return nullptr;
            return p->levelGrid[static_cast<size_t>(column * 3 + row)];
        }
        return nullptr;
    };
    h.neighbourhoodInUse = [](TKelnoVar* player) -> bool {
        if (TPlayer* p = asPlayer(player)) {
            return p->levelGridSet;
        }
        return false;
    };
    h.currentMap = [](TKelnoVar* player) -> TServerLevel* {
        // Asked by every NPC search and tile query, with the same object again and again.
        if (TPlayer* p = cachedDowncast<TPlayer>(player)) {
            return p->currentMap;
        }
        return nullptr;
    };
    h.knownPlayers = [](TKelnoVar* player) -> TList* {
        if (TPlayer* p = asPlayer(player)) {
            return p->mapPlayers;
        }
        return nullptr;
    };
    h.viewFlags = [](TKelnoVar* player) -> uint32_t {
        if (TPlayer* p = asPlayer(player)) {
            return static_cast<uint32_t>(p->drawFlags);
        }
        return 0u;
    };

    // animation objects: the view context, repaints, the frame and the new-animation mark
    h.viewContext = [](TKelnoVar* player, int32_t& layerBase, TTransform2D& viewTransform) -> bool {
        if (TPlayer* p = asPlayer(player)) {
            layerBase = p->viewLayerBase;
            viewTransform = p->viewTransform;
            return true;
        }
        return false;
    };
    h.viewOrigin = [](TKelnoVar* player) -> Point2I {
        if (TPlayer* p = asPlayer(player)) {
            return Point2I{p->viewX, p->viewY};
        }
        return Point2I();
    };
    h.repaintScreenRect = [](TKelnoVar* player, RectD rect) {
        if (TPlayer* p = asPlayer(player)) {
            p->addScreenDirtyRect(rect);
        }
    };
    h.repaintLevelRect = [](TKelnoVar* player, RectD rect) {
        if (TPlayer* p = asPlayer(player)) {
            p->addWorldDirtyRect(rect);
        }
    };
    h.frameCounter = [](TKelnoVar* player) -> int {
        if (TPlayer* p = asPlayer(player)) {
            return p->frameCounter;
        }
        return 0;
    };
    h.viewSize = [](TKelnoVar* player) -> Point2I {
        if (TPlayer* p = asPlayer(player)) {
            return Point2I{p->viewWidth, p->viewHeight};
        }
        return Point2I();
    };
    // A new animation chosen by a script goes to the others like one the engine chose.
    h.markNewAnimation = [](TKelnoVar* player) {
        if (TPlayer* p = asPlayer(player)) {
            p->markChanged(10);
        }
    };
}

// The settings' options and login data land on the local player; script/hooks.h's local player
// may be an object that is none of ours, which changes nothing.
class PlayerSettings final : public SettingsLocalPlayer {
public:
    void markOptionsChanged() override {
        if (TPlayer* p = asPlayer(scriptLocalPlayers().localPlayer())) p->markOptionsChanged();
    }
    void setAccountName(const TString& account) override {
        if (TPlayer* p = asPlayer(scriptLocalPlayers().localPlayer())) p->account = account;
    }
    void setNickname(const TString& nickname) override {
        if (TPlayer* p = asPlayer(scriptLocalPlayers().localPlayer())) p->setNick(nickname);
    }
};

void fillNetEntries(NetLocalPlayerHooks& h) {
    h.setActionState = [](TKelnoVar* player, int state) {
        if (TPlayer* p = asPlayer(player)) p->setActionState(state);
    };
}

}  // namespace

void installPlayerHooks() {
    fillClientEntries(localPlayerHooks());
    static PlayerSettings settings;
    Seam<SettingsLocalPlayer>::install(&settings);
    fillNetEntries(netLocalPlayerHooks());
}
