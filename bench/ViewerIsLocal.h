// A bench's viewer as the script machine's local player: the seam answers with the viewer that
// `viewer` names at the time of the call (null: none), and keeps the client's list of local players.
#pragma once

#include "script/hooks.h"
#include "testing/ScopedSeam.h"

namespace bench {

class ViewerIsLocal {
public:
    explicit ViewerIsLocal(TKelnoVar* const& viewer) : answer_(viewer) {}

private:
    struct Answer final : ScriptLocalPlayers {
        explicit Answer(TKelnoVar* const& viewer) : viewer(viewer) {}
        TKelnoVar* localPlayer() override { return viewer; }
        TList* localPlayerList() override { return client.localPlayerList(); }
        TKelnoVar* const& viewer;
        ScriptLocalPlayers& client = scriptLocalPlayers();
    } answer_;
    ScopedSeam<ScriptLocalPlayers> seam_{answer_};
};

}  // namespace bench
