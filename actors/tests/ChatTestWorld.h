// Test support for private messages and chat: a script world whose universe's events are caught
// ("onToall", "onPM", "onPlayerChanges"), real players online in its "allplayers", a local
// player with id 3, a user folder of the test's own, the log captured, and a recording client
// that keeps the packets it would send (unless the test connects a real one).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "actors/tests/PlayerTestWorld.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/settings/ClientOptions.h"
#include "net/tests/RecordingClient.h"
#include "script/TScriptUniverse.h"
#include "testing/LogCapture.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/TQueuedEvent.h"
#include "vm/TScriptStateImpl.h"

namespace actors_test {

class ChatWorld {
public:
    static constexpr int32_t localId = 3;

    explicit ChatWorld(bool recordingClient = true)
        : savedBase_(getBaseFolder()), savedUser_(getUserFolder()) {
        setDataFolders(savedBase_, testing_support::str(user_.path()));
        catcher_ = vm_.addObject("catcher");
        catcher_->createScriptState();
        state_ = dynamic_cast<TScriptStateImpl*>(catcher_->scriptState);
        for (const char* event : {"onToall", "onPM", "onPlayerChanges"})
            state_->catchEvent("universe", event, TString());
        state_->clearEventQueue();
        local_.account = "me";
        vm_.setLocalPlayer(&local_);
        locals_.set(&local_);
        resetClientOptions();
        // Made once the user folder is the test's: a client makes folders in it.
        if (recordingClient) client_ = std::make_unique<net_test::RecordingClient>();
        log.clear();
    }

    ~ChatWorld() {
        client_.reset();
        universe()->allPlayers->clear();
        vm_.setLocalPlayer(nullptr);
        locals_.set(nullptr);
        resetClientOptions();
        setDataFolders(savedBase_, savedUser_);
    }

    ChatWorld(const ChatWorld&) = delete;
    ChatWorld& operator=(const ChatWorld&) = delete;

    TScriptUniverse* universe() const { return vm_.universe(); }
    // A named object of the universe (the universe owns it).
    TKelnoVar* addObject(const char* name) { return vm_.addObject(name); }

    // A player online (in "allplayers") with that id, account and nickname.
    TServerPlayer& online(int32_t id, const char* account, const char* nick = "") {
        TServerPlayer& p = players_.player(id);
        p.account = account;
        p.nick = nick;
        p.loggedIn = true;
        universe()->allPlayers->add(&p);
        return p;
    }
    // A player that is in no list.
    TServerPlayer& offline(int32_t id, const char* account) {
        TServerPlayer& p = players_.player(id);
        p.account = account;
        return p;
    }

    // The events caught since the last call, each as its name and its text or number argument:
    // "onToall hi", "onPM", "onPlayerChanges 7".
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (int i = 0; i < state_->queuedCount(); ++i) {
            TQueuedEvent* event = state_->queuedAt(i);
            std::string line = testing_support::bytes(event->eventName);
            TKelnoVar* params = event->params;
            if (params && params->getArraySize() > 1)
                line += " " + testing_support::bytes(params->getArrayCellString(1));
            out.push_back(line);
        }
        state_->clearEventQueue();
        return out;
    }

    // The first argument of each event caught since the last `events()`, as an object (null for
    // an event without one); the queue stays.
    std::vector<TKelnoVar*> firstObjects() const {
        std::vector<TKelnoVar*> out;
        for (int i = 0; i < state_->queuedCount(); ++i) {
            TKelnoVar* params = state_->queuedAt(i)->params;
            out.push_back(params && params->getArraySize() > 0 ? params->getArrayCellObject(0) : nullptr);
        }
        return out;
    }

    // The history file of a name, as the user folder holds it.
    std::string history(const std::string& name) const { return user_.read("pms/messages_" + name + ".txt"); }
    bool hasHistory(const std::string& name) const { return user_.exists("pms/messages_" + name + ".txt"); }
    const testing_support::TempDir& userFolder() const { return user_; }

    net_test::RecordingClient& client() { return *client_; }
    TServerPlayer& local() { return local_; }

    testing_support::LogCapture log;

private:
    testing_support::TempDir user_;
    TString savedBase_;
    TString savedUser_;
    PlayerWorld players_;
    testing_support::VmTestWorld vm_;
    TKelnoVar* catcher_ = nullptr;
    TScriptStateImpl* state_ = nullptr;
    TServerPlayer& local_ = players_.player(localId);
    testing_support::ScopedLocalPlayers locals_;
    std::unique_ptr<net_test::RecordingClient> client_;
};

// The records of a history file's text: each record's lines before its "---", the heading's
// time left out ("You", "Opposite").
inline std::vector<std::vector<std::string>> historyRecords(const std::string& text) {
    std::vector<std::vector<std::string>> records(1);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line == "---") {
            records.emplace_back();
            continue;
        }
        if (records.back().empty()) line = line.substr(0, line.find(" ("));
        records.back().push_back(line);
    }
    if (records.back().empty()) records.pop_back();
    return records;
}

}  // namespace actors_test
