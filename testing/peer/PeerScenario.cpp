/*
 * Turns scenario text into named peers and one flat list of steps, then plays them. load creates
 * the peers and checks the lines, start opens all the ports and hands each peer its steps, and run
 * polls the peers and gathers their failures, so they are to be called in that order. Port escapes
 * stay undecoded in the steps between load and start, because the port numbers exist only once the
 * peers listen.
 */
#include "testing/peer/PeerScenario.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace testing_support {

namespace {

// The peer names that \p{NAME} escapes of a text refer to, in order.
std::vector<std::string> portEscapes(const std::string& text) {
    // Walks the text by the same escape rules as unescapeScenarioText, so both must change
    // together. Skipping the byte after any other backslash means that an escaped backslash
    // followed by p{A} is plain text and names no peer.
    std::vector<std::string> names;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '\\') continue;
        if (text[i + 1] == 'p' && i + 2 < text.size() && text[i + 2] == '{') {
            const size_t close = text.find('}', i + 3);
            // With no closing brace left, no later escape can be complete either.
            if (close == std::string::npos) break;
            names.push_back(text.substr(i + 3, close - i - 3));
            i = close;
        } else {
            ++i;
        }
    }
    return names;
}

}  // namespace

std::string unescapeScenarioText(const std::string& text, const std::map<std::string, int>& ports) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that is the last byte has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'p' && i + 1 < text.size() && text[i + 1] == '{' &&
                 text.find('}', i + 2) != std::string::npos) {
            // The condition above has made sure that a brace is there; without one, the escape
            // falls through to the last branch and yields a plain p.
            const size_t close = text.find('}', i + 2);
            const auto found = ports.find(text.substr(i + 2, close - i - 2));
            if (found != ports.end()) out += std::to_string(found->second);
            i = close;
        } else if (c == 'x' && i + 2 < text.size() && isxdigit(uint8_t(text[i + 1])) &&
                   isxdigit(uint8_t(text[i + 2]))) {
            // Two hex digits are required: \x41 becomes the single byte 65, while \x4 followed by
            // no digit yields the text x4. The casts above matter because isxdigit is undefined
            // for negative values.
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

// The returns of the form "error = ..., false" use the comma operator: the message is assigned
// first, then false is returned. Peers and steps from the lines before a bad one stay in the
// object.
bool PeerScenario::load(const std::string& text, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Text with CR LF line ends would otherwise carry the CR into the last word or the data.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string verb, name;
        words >> verb;
        if (verb.empty() || verb[0] == '#') continue;
        words >> name;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (name.empty()) return error = where + "no peer name", false;
        if (verb == "listen") {
            if (peers_.count(name)) return error = where + "peer " + name + " listens already", false;
            std::string mode, extra;
            words >> mode >> extra;
            if ((!mode.empty() && mode != "repeat") || !extra.empty()) {
                return error = where + "listen takes a name and at most \"repeat\"", false;
            }
            PeerOptions options;
            options.repeat = mode == "repeat";
            // The peer is only created here; it gets its port in start. Its entry in the map is
            // what lets the following lines refer to it.
            peers_[name] = std::make_unique<ProtocolPeer>(options);
            order_.push_back(name);
            continue;
        }
        if (!peers_.count(name)) return error = where + "no listen line for " + name, false;
        if (verb == "close" || verb == "unlisten") {
            steps_.push_back({verb, name, 0, {}});
            continue;
        }
        if (verb == "wait") {
            std::string text, extra;
            words >> text >> extra;
            char* end = nullptr;
            const double seconds = text.empty() ? -1 : std::strtod(text.c_str(), &end);
            // The empty test must come first, since `end` is null then. A rest after the number,
            // as in 2s, is refused through *end, and the negated range test also refuses a NaN,
            // which strtod can read.
            if (text.empty() || *end || !extra.empty() || !(seconds >= 0 && seconds <= 10)) {
                return error = where + "wait takes 0 to 10 seconds", false;
            }
            Step step{verb, name, 0, {}};
            step.seconds = seconds;
            steps_.push_back(step);
            continue;
        }
        std::string rest;
        std::getline(words, rest);
        // Just one separating blank is dropped; the same is done after the id below, so data that
        // starts with a blank is written with two.
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (verb == "raw") {
            std::istringstream hex(rest);
            std::string bytes, pair;
            while (hex >> pair) {
                // Checked before std::stoi, which throws on text that is no number and would
                // accept a sign or stop early at a bad digit.
                if (pair.size() != 2 ||
                    pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                    return error = where + "not a hex pair: " + pair, false;
                }
                bytes += char(std::stoi(pair, nullptr, 16));
            }
            steps_.push_back({verb, name, 0, bytes});
            continue;
        }
        if (verb != "expect" && verb != "await" && verb != "send")
            return error = where + "unknown step " + verb, false;
        std::istringstream parts(rest);
        int id = -1;
        parts >> id;
        if (id < 0 || id > 223) return error = where + "packet id must be 0 to 223", false;
        std::string data;
        std::getline(parts, data);
        if (!data.empty() && data[0] == ' ') data.erase(0, 1);
        // peers_ holds only the names listened for so far, so a port can be used only below its
        // listen line. A peer may name its own port.
        for (const std::string& other : portEscapes(data)) {
            if (!peers_.count(other))
                return error = where + "no listen line for " + other + " before its port", false;
        }
        steps_.push_back({verb, name, id, data});
    }
    if (order_.empty()) return error = "no listen line", false;
    return true;
}

bool PeerScenario::start() {
    // Every peer listens before any step is handed out, because a step of the first peer may
    // contain the port of the last.
    for (const std::string& name : order_) {
        if (!peers_[name]->listen()) return false;
    }
    std::map<std::string, int> ports;
    for (const std::string& name : order_) ports[name] = peers_[name]->port();
    // Going through the list in line order gives each peer its own steps in the order written. Raw
    // data is passed on without unescaping: load has already made bytes of it, and a byte 5C in it
    // must not start an escape. The last branch is send, as load lets no other verb through.
    for (const Step& step : steps_) {
        ProtocolPeer& peer = *peers_[step.peer];
        if (step.verb == "close")
            peer.close();
        else if (step.verb == "unlisten")
            peer.stopListening();
        else if (step.verb == "wait")
            peer.pause(step.seconds);
        else if (step.verb == "raw")
            peer.sendRaw(step.data);
        else if (step.verb == "expect")
            peer.expect(step.id, unescapeScenarioText(step.data, ports));
        else if (step.verb == "await")
            peer.await(step.id, unescapeScenarioText(step.data, ports));
        else
            peer.send(step.id, unescapeScenarioText(step.data, ports));
    }
    return true;
}

std::vector<std::pair<std::string, int>> PeerScenario::ports() const {
    std::vector<std::pair<std::string, int>> out;
    // This method is const, so it uses at(); operator[] could insert an entry and does not compile
    // here.
    for (const std::string& name : order_) out.emplace_back(name, peers_.at(name)->port());
    return out;
}

ProtocolPeer* PeerScenario::peer(const std::string& name) {
    auto found = peers_.find(name);
    return found == peers_.end() ? nullptr : found->second.get();
}

int PeerScenario::run(double timeLimitSeconds, std::vector<std::string>& problems) {
    // The double duration lets a limit have fractions of a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeLimitSeconds);
    for (;;) {
        bool allDone = true;
        bool closedEarly = false;
        for (const std::string& name : order_) {
            ProtocolPeer& peer = *peers_[name];
            // A zero wait makes this a mere query, so one slow peer does not hold up the look at
            // the others.
            if (peer.waitDone(0)) continue;
            allDone = false;
            // A client that went away with steps left will not come back for them.
            if (peer.clientClosed()) closedEarly = true;
        }
        if (allDone || closedEarly) break;
        // Tested after the peers, so even a limit of 0 gives them one look, and peers that are
        // done by then are not reported as late.
        if (std::chrono::steady_clock::now() > deadline) {
            problems.push_back("time limit reached");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Failures are collected however the wait ended, grouped by peer in listen order. The list is
    // appended to, so entries the caller left in it also make the result 1.
    for (const std::string& name : order_) {
        for (const std::string& failure : peers_[name]->failures()) problems.push_back(name + ": " + failure);
    }
    return problems.empty() ? 0 : 1;
}

}  // namespace testing_support
