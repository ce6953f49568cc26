// The user folder, options and login record a test of the local player starts from, an animation
// loader that knows "idle" only when asked to, and local players made as the session makes them.
#pragma once

#include <memory>
#include <vector>

#include "anim/TKelnoAni.h"
#include "base/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "player/TPlayer.h"
#include "testing/TempDir.h"

namespace player_test {

class PlayerEnvironment {
public:
    PlayerEnvironment() : previousBase_(getBaseFolder()), previousUser_(getUserFolder()) {
        setDataFolders(TString(data_.path().c_str()), TString(user_.path().c_str()));
        resetClientOptions();
        resetLoginInfo();
        setLoginNickname(TString("Kel"));
        setLoginAccountName(TString("kelacct"));
        savedLoader_ = TKaniObject::animationLoader();
        TKaniObject::animationLoader() = [](TString& name, bool) -> TKelnoAni* {
            return idleLoads && name.trim().toLower() == TString("idle") ? &idleAnimation() : nullptr;
        };
    }
    virtual ~PlayerEnvironment() {
        TKaniObject::animationLoader() = savedLoader_;
        idleLoads = false;
        resetLoginInfo();
        resetClientOptions();
        setDataFolders(previousBase_, previousUser_);
    }
    PlayerEnvironment(const PlayerEnvironment&) = delete;
    PlayerEnvironment& operator=(const PlayerEnvironment&) = delete;

    static TKelnoAni& idleAnimation() {
        static TKelnoAni* ani = [] {
            auto* a = new TKelnoAni(TString("idle"));
            a->insertStep(-1);
            return a;
        }();
        return *ani;
    }

    // A local player as the session makes it; deleted with the test.
    TPlayer* makePlayer() {
        auto* player = new TPlayer(1);
        players_.emplace_back(player);
        return player;
    }

    static inline bool idleLoads = false;

private:
    testing_support::TempDir data_;
    testing_support::TempDir user_;
    TString previousBase_;
    TString previousUser_;
    TKaniObject::AnimationLoader savedLoader_ = nullptr;
    std::vector<std::unique_ptr<TPlayer>> players_;
};

}  // namespace player_test
