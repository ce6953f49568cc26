// ScopedLocalPlayers: the session's local players (client/SessionState.h localPlayers) as a test
// sets them, for the length of a scope; the list held before comes back at the scope's end. Every
// change takes a stamp (base/THashList.h): the local player decides a weapon's level and so where
// the script machine's cached names resolve.
//
//   testing_support::ScopedLocalPlayers locals(&player);   // player is localPlayer()
//   locals.set(nullptr);                                    // no local player from here on
#pragma once

#include "base/THashList.h"
#include "base/TList.h"
#include "client/SessionState.h"

namespace testing_support {

class ScopedLocalPlayers {
public:
    // No local player for the scope.
    ScopedLocalPlayers() {
        saved_.assign(&localPlayers());
        set(nullptr);
    }
    // That player (null: none) as the only local player.
    explicit ScopedLocalPlayers(TKelnoVar* player) : ScopedLocalPlayers() { set(player); }
    ~ScopedLocalPlayers() {
        localPlayers().assign(&saved_);
        THashList::nextStamp();
    }
    ScopedLocalPlayers(const ScopedLocalPlayers&) = delete;
    ScopedLocalPlayers& operator=(const ScopedLocalPlayers&) = delete;

    // That player (null: none) as the only local player from now on.
    void set(TKelnoVar* player) {
        localPlayers().clear();
        if (player) localPlayers().add(player);
        THashList::nextStamp();
    }
    // Another local player after those there are.
    void add(TKelnoVar* player) {
        localPlayers().add(player);
        THashList::nextStamp();
    }

private:
    TList saved_;
};

}  // namespace testing_support
