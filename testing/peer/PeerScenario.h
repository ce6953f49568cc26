// A line scenario for one or more protocol peers, as tools/kpeer plays it. One step a line:
//   listen NAME [repeat]     a peer called NAME on 127.0.0.1 at an ephemeral port; with
//                            "repeat" it serves one client after another, each from the first
//                            of its steps
//   expect NAME ID [DATA]    the next packet from its client
//   await NAME ID [DATA]     skips its client's packets until this one comes; fails when none
//                            came within the peer's time-out (10 s)
//   send NAME ID [DATA]      a packet (data with a line feed goes as a raw block)
//   raw NAME HEX...          exact bytes, written as hex pairs
//   wait NAME SECONDS        a pause of that peer, 0 to 10 s (it reads on meanwhile)
//   close NAME               closes that peer's connection
//   unlisten NAME            closes that peer's listening socket: later connects are refused
//                            (as its first step, nothing listens there once the peers start)
// DATA is the rest of the line with the escapes \n \t \\ and \xHH, and \p{NAME}: the port of
// the peer NAME (listening on an earlier line) in decimal, filled in when the peers listen. Blank
// lines and lines starting with # are skipped.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/peer/ProtocolPeer.h"

namespace testing_support {

class PeerScenario {
public:
    // False with the line's problem in `error` when a line cannot be read.
    bool load(const std::string& text, std::string& error);
    // Listens with every peer, then gives each its steps (with the ports filled in); false when
    // a peer could not listen.
    bool start();
    // Names and ports, in the order of the listen lines.
    std::vector<std::pair<std::string, int>> ports() const;
    // The peer of that name (for what it received); null when there is none.
    ProtocolPeer* peer(const std::string& name);
    // Waits until every peer played its steps or the time limit passed; a client's close ends
    // the wait early only while its peer still has steps to play. 0 when every step passed, 1
    // otherwise; the problems are in `problems`.
    int run(double timeLimitSeconds, std::vector<std::string>& problems);

private:
    struct Step {
        std::string verb;
        std::string peer;
        int id = 0;
        // The data as written (escapes undone in start, when the ports are known), or the bytes
        // of a raw step.
        std::string data;
        double seconds = 0;
    };

    std::vector<std::string> order_;
    std::map<std::string, std::unique_ptr<ProtocolPeer>> peers_;
    std::vector<Step> steps_;
};

// The text with the scenario escapes undone; \p{NAME} becomes the port that `ports` gives NAME
// (nothing when it has none).
std::string unescapeScenarioText(const std::string& text, const std::map<std::string, int>& ports = {});

}  // namespace testing_support
