// Test support for the NPC attribute records: an NPC that counts its activation hooks, a local
// player in a level (the sparring zone and the rider check read them), records built from ids
// and values, and the seeds of fuzz/npc_records.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "anim/tests/KaniTestWorld.h"
#include "client/Session.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "script/TScriptState.h"
#include "testing/ScopedHooks.h"

namespace npc_records_world {

// Counts the hooks the records may run; each still does what the NPC does.
class CountingNpc : public TServerNPC {
public:
    CountingNpc() : TServerNPC(7) {}
    void onActivate() override {
        ++activations;
        TServerNPC::onActivate();
    }
    void onDeactivate() override {
        ++deactivations;
        TServerNPC::onDeactivate();
    }
    void setActive(bool on) override {
        if (on) ++setActiveTrue;
        TServerNPC::setActive(on);
    }
    void receiveEvent(script_event event) override {
        builtinEvents.push_back(static_cast<int>(event));
        TServerNPC::receiveEvent(event);
    }
    using TServerNPC::receiveEvent;
    int activations = 0;
    int deactivations = 0;
    int setActiveTrue = 0;
    std::vector<int> builtinEvents;
};

// A script state whose joined classes decide whether it handles "playerenters" (event 0): a list
// naming "greeter" does.
class JoiningState : public TScriptState {
public:
    using TScriptState::TScriptState;
    void setJoinedClasses(const TString& list) override {
        lists.push_back(list.text());
        handlesEnter = list.indexOf(TString("greeter")) >= 0;
    }
    bool hasEventHandler(script_event event) override { return event == 0 && handlesEnter; }
    std::vector<std::string> lists;
    bool handlesEnter = false;
};

// A character standing for the value code c (the number c - 32).
inline char code(int c) {
    return static_cast<char>(c);
}
inline char num(int value) {
    return static_cast<char>(value + 32);
}
// One entry: the id character and the value characters as given.
inline std::string entry(int id, const std::string& value = std::string()) {
    return std::string(1, num(id)) + value;
}
// A text value: its length character, then the text.
inline std::string text(const std::string& value) {
    return std::string(1, num(static_cast<int>(value.size()))) + value;
}
// A text with a two-character length.
inline std::string longText(const std::string& value) {
    const int n = static_cast<int>(value.size());
    return std::string{num(n / 128), num(n % 128)} + value;
}
inline std::string number2(int value) {
    return std::string{num(value / 128), num(value % 128)};
}
// Pixel coordinates: twice the pixels, bit 0 for negative values.
inline std::string pixels(int value) {
    return number2(value < 0 ? (-value) * 2 + 1 : value * 2);
}

// Writes a record as a seed of fuzz/npc_records when KELNO_NPC_RECORDS_CORPUS names a folder.
inline void writeSeed(const std::string& name, const std::string& record) {
    const char* folder = std::getenv("KELNO_NPC_RECORDS_CORPUS");
    if (!folder || !*folder) return;
    std::string file;
    for (char c : name) file += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    std::ofstream out(std::string(folder) + "/" + file, std::ios::binary);
    out << record;
}

// A fresh NPC (with its attribute and colour arrays and save cells), a local player in the
// level "start.lvl", and the local player's NPC entries recorded.
class NpcRecordsWorld : public ::testing::Test {
protected:
    NpcRecordsWorld() : local_(localPlayerHooks()), level("start.lvl") {
        kani_test::KaniWorld::giveValues(npc);
        if (!npc.saveValues) {
            npc.saveValues = saveCells_;
            borrowedSave_ = true;
        }
        localPlayer.level = &level;
        localPlayers().add(&localPlayer);
        current() = this;
        local_->checkMapLevel = [](TKelnoVar* player, bool keepPosition) {
            current()->mapChecks.push_back({player, keepPosition});
        };
    }
    ~NpcRecordsWorld() override {
        localPlayers().remove(&localPlayer);
        npc.attachedPlayers.clear();
        if (borrowedSave_) npc.saveValues = nullptr;
        kani_test::KaniWorld::dismantle(npc);
        current() = nullptr;
    }

    // Applies the record and checks that it was consumed.
    void apply(const std::string& record) {
        TString data(record.data(), static_cast<int>(record.size()));
        npc.applyAttributes(data);
        EXPECT_TRUE(data.isEmpty());
    }

    std::vector<std::pair<TKelnoVar*, bool>> mapChecks;

protected:
    // First: the animation loader and hooks outlive the objects below.
    kani_test::KaniWorld kani_;

private:
    static NpcRecordsWorld*& current() {
        static NpcRecordsWorld* instance = nullptr;
        return instance;
    }

    ScopedHooks<LocalPlayerHooks> local_;
    double saveCells_[10] = {};
    bool borrowedSave_ = false;

protected:
    TServerLevel level;
    TServerPlayer localPlayer{1};
    CountingNpc npc;
};

}  // namespace npc_records_world
