// A line scenario for one or more protocol peers, as tools/kpeer plays it. One step a line:
//   listen NAME              a peer called NAME on 127.0.0.1 at an ephemeral port
//   expect NAME ID [DATA]    the next packet from its client
//   send NAME ID [DATA]      a packet (data with a line feed goes as a raw block)
//   raw NAME HEX...          exact bytes, written as hex pairs
//   close NAME               closes that peer's connection
// DATA is the rest of the line with the escapes \n \t \\ and \xHH. Blank lines and lines
// starting with # are skipped.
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
    // Listens with every peer; false when one could not.
    bool start();
    // Names and ports, in the order of the listen lines.
    std::vector<std::pair<std::string, int>> ports() const;
    // Waits until every peer played its steps, a client closed, or the time limit passed.
    // 0 when every step passed, 1 otherwise; the problems are in `problems`.
    int run(double timeLimitSeconds, std::vector<std::string>& problems);

private:
    std::vector<std::string> order_;
    std::map<std::string, std::unique_ptr<ProtocolPeer>> peers_;
};

// The text with the scenario escapes undone.
std::string unescapeScenarioText(const std::string& text);

}  // namespace testing_support
