// Shared support of the bomb maze's tests: a script world with a game control whose events,
// sounds and sprites are recorded as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/MathUtil.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "games/GuiBlastomatCtrl.h"
#include "games/TBlastomatPlayer.h"
#include "games/tests/GameTrace.h"
#include "graphics/FrameTime.h"
#include "gui/ClientServices.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "script/TEventObject.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "testing/ScopedSeam.h"
#include "testing/vm/VmTestWorld.h"

namespace bomb_maze_support {

using game_trace::EventRecorder;
using game_trace::number;
using game_trace::str;
using game_trace::trace;
using RecordingSounds = game_trace::RecordingPannedSounds;

// Every animation name loads: a one-step animation of that name, so kani actors keep the names
// they are given.
class AnyAnimations {
public:
    AnyAnimations() : saved_(TKaniObject::animationLoader()) {
        TKaniObject::animationLoader() = [](TString& name, bool) -> TKelnoAni* {
            std::unique_ptr<TKelnoAni>& ani = known()[str(name)];
            if (!ani) {
                ani = std::make_unique<TKelnoAni>(name);
                ani->insertStep(-1);
            }
            return ani.get();
        };
    }
    ~AnyAnimations() {
        TKaniObject::animationLoader() = saved_;
        known().clear();
    }
    // The engine's own loader for the rest of the test: animations come from their files.
    void loadFromFiles() { TKaniObject::animationLoader() = saved_; }
    AnyAnimations(const AnyAnimations&) = delete;
    AnyAnimations& operator=(const AnyAnimations&) = delete;

private:
    static std::map<std::string, std::unique_ptr<TKelnoAni>>& known() {
        static std::map<std::string, std::unique_ptr<TKelnoAni>> animations;
        return animations;
    }
    TKaniObject::AnimationLoader saved_;
};

class BombMazeFixture : public ::testing::Test {
public:
    BombMazeFixture() {
        trace().clear();
        savedSeed_ = randomSeed;
        randomSeed = 12345;
        savedFrameTime_ = frameTime;
        frameTime = 100.0;
        makeControl();
    }
    ~BombMazeFixture() override {
        if (GuiBlastomatCtrl* c = game()) delete c;
        randomSeed = savedSeed_;
        frameTime = savedFrameTime_;
    }

    // A new control whose events are recorded (the fixture frees it unless something else did).
    void makeControl() {
        control = new GuiBlastomatCtrl(TString("game"));
        control->createScriptState();
        delete control->scriptState->eventObject;
        recorder = new EventRecorder;
        control->scriptState->eventObject = recorder;
        control->removeFromActiveList();
        handle.set(control);
    }

    // The control; null once a test's handler freed it.
    GuiBlastomatCtrl* game() const { return static_cast<GuiBlastomatCtrl*>(handle.get()); }

    // A board of width × height from rows of digits.
    void board(const std::vector<std::string>& rows) {
        control->setBoardWidth(static_cast<int32_t>(rows[0].size()));
        control->setBoardHeight(static_cast<int32_t>(rows.size()));
        std::string digits;
        for (const std::string& row : rows) digits += row;
        control->setBoard(TString(digits.c_str()));
    }

    // A monster sprite made as a script makes one: named, a child of the control.
    GuiShowImgCtrl* monsterSprite(const char* name) {
        auto* sprite = new GuiShowImgCtrl(TString(name));
        world.universe()->addObject(sprite);
        control->addObject(sprite);
        sprite->getShowImg()->setKind(TShowImg_Values::kKani);
        return sprite;
    }

    GuiShowImgCtrl* named(const std::string& name) const {
        return dynamic_cast<GuiShowImgCtrl*>(world.universe()->findVar(TString(name.c_str())));
    }

    std::string aniOf(GuiShowImgCtrl* sprite) const {
        TShowImg* s = sprite ? sprite->getShowImg() : nullptr;
        TShowImg_Kani* kani = s ? s->valuesAs<TShowImg_Kani>() : nullptr;
        return kani && kani->actor ? str(kani->actor->getAniName()) : "";
    }

    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : trace())
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    testing_support::VmTestWorld world;
    AnyAnimations animations;
    RecordingSounds sounds;
    ScopedSeam<PlatformShell> soundSeam{sounds};
    GuiBlastomatCtrl* control = nullptr;
    EventRecorder* recorder = nullptr;
    TVarHandle handle;

private:
    uint32_t savedSeed_ = 0;
    double savedFrameTime_ = 0;
};

}  // namespace bomb_maze_support
