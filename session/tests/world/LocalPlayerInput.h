// The world of the world-view input tests on real objects: the main canvas is a real GuiCanvas
// (640 x 480, its pointer records placed by the tests), the local player a real TPlayer in the
// local players' list with a view, a level place, a menu and features the tests set. The player
// records, in order, the script events it receives ("event 10 left": the event and its parameter
// cells joined by commas) and the steps of later work the input reaches ("emoticon e",
// "action leftmouse 141 73", "select weapon 64 96", "drop weapon", "navigate 4"); the details
// flag is kept as a flag.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/GameKeys.h"
#include "client/settings/TControlBinding.h"
#include "gui/GuiCanvas.h"
#include "player/TPlayer.h"
#include "session/WorldViewInput.h"
#include "session/tests/InputReset.h"
#include "testing/ScopedValue.h"

namespace world_input_test {

inline std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

inline std::string decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

class RecordingPlayer : public TPlayer {
public:
    RecordingPlayer() : TPlayer(1) { name = TString("player1"); }

    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override {
        std::string line = "event " + std::to_string(static_cast<int>(event)) + " ";
        for (int i = 0; params && i < params->getArraySize(); ++i)
            line += (i ? "," : "") + str(params->getArrayCellString(i));
        calls.push_back(line);
        TPlayer::receiveEvent(function, event, params);
    }
    void setDetailsFlag(bool on) override { detailsFlag = on; }
    void showLetterEmoticon(char letter) override { calls.push_back(std::string("emoticon ") + letter); }
    void triggerAction(double x, double y, const TString& action, const TString& params) override {
        calls.push_back("action " + str(action) + " " + decimal(x) + " " + decimal(y) + str(params));
    }
    using TPlayer::triggerAction;
    bool selectWeaponAt(int32_t x, int32_t y) override {
        calls.push_back("select weapon " + std::to_string(x) + " " + std::to_string(y));
        return selects;
    }
    void dropSelectedWeapon() override { calls.push_back("drop weapon"); }
    void navigateWeaponList(int action) override { calls.push_back("navigate " + std::to_string(action)); }

    std::vector<std::string> callsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            if (call.starts_with(prefix)) found.push_back(call);
        }
        return found;
    }

    std::vector<std::string> calls;
    bool detailsFlag = false;
    // What selectWeaponAt answers: whether a weapon stands at the point.
    bool selects = false;
};

class LocalPlayerInput : public ::testing::Test {
protected:
    LocalPlayerInput() {
        session_test::resetInputStates();
        canvas = new GuiCanvas(nullptr);
        canvas->pin();
        canvas->bounds = {0, 0, 640, 480};
        canvas->clientBounds = {0, 0, 640, 480};
    }
    ~LocalPlayerInput() override {
        if (player) {
            localPlayers().remove(player);
            if (player->level) player->setLevel(nullptr);
            delete player;
        }
        canvas->unpin();
        delete canvas;
        removeAllControlBindings();
        clearKeyAndActionStates();
        mouseWheelDelta = 0;
    }

    // The local player: no features, a view of 480 x 320 at the panel's corner.
    RecordingPlayer* addLocalPlayer() {
        player = new RecordingPlayer;
        player->enabledFeatures = 0;
        player->viewX = 0;
        player->viewY = 0;
        player->viewWidth = 480;
        player->viewHeight = 320;
        localPlayers().add(player);
        return player;
    }
    void showMenu(int page) {
        player->playState = 1;
        player->menuPage = page;
    }

    GuiCanvas* canvas = nullptr;
    RecordingPlayer* player = nullptr;
    ScopedValue<HostState> platform_{hostState()};
};

}  // namespace world_input_test
