// What the game tests record of a control: its sounds and events as lines of one trace, which a
// test compares with a golden file or looks through.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/TString.h"
#include "client/hooks.h"
#include "script/TEventObject.h"
#include "script/TKelnoVar.h"

namespace game_trace {

inline std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

inline std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// The lines: "sound name pan volume", "event name(args)"; tests add their own.
inline std::vector<std::string>& trace() {
    static std::vector<std::string> lines;
    return lines;
}

// The panned sounds the games play.
class RecordingPannedSounds : public PlatformShell {
public:
    void playSoundPanned(const TString& name, float pan, float volume) override {
        trace().push_back("sound " + str(name) + " " + number(pan) + " " + number(volume));
    }
};

// Records the control's events; a test may add a handler that runs as the event is raised.
class EventRecorder : public TEventObject {
public:
    void dispatchEvent(const TString& eventName, TKelnoVar* params) override {
        trace().push_back("event " + str(eventName) + "(" + (params ? str(params->readString()) : "") + ")");
        // A copy runs: the handler may free the control, and with it this recorder.
        if (handler) {
            const std::function<void(const std::string&)> run = handler;
            run(str(eventName));
        }
    }
    bool hasCatchersFor(const TString&) const override { return true; }
    std::function<void(const std::string&)> handler;
};

}  // namespace game_trace
