// kpeer SCENARIO [--time-limit SECONDS] [--stay]: plays a line scenario of protocol peers on
// 127.0.0.1 (see testing/peer/PeerScenario.h), prints "NAME PORT" for each listener, and stops
// at the scenario's end, at a client's close while its peer has steps left, or at the time limit
// (30 s by default). With --stay it then keeps its listeners and connections until it is ended
// (a client playing against it stays connected). Exit status 0 when every step passed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/peer/PeerScenario.h"

int main(int argc, char** argv) {
    std::string path;
    double timeLimit = 30;
    bool stay = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--time-limit" && i + 1 < argc) {
            timeLimit = std::atof(argv[++i]);
        } else if (arg == "--stay") {
            stay = true;
        } else if (path.empty()) {
            path = arg;
        } else {
            std::fprintf(stderr, "usage: kpeer SCENARIO [--time-limit SECONDS] [--stay]\n");
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: kpeer SCENARIO [--time-limit SECONDS] [--stay]\n");
        return 2;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "kpeer: cannot read %s\n", path.c_str());
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    testing_support::PeerScenario scenario;
    std::string error;
    if (!scenario.load(text.str(), error)) {
        std::fprintf(stderr, "kpeer: %s: %s\n", path.c_str(), error.c_str());
        return 2;
    }
    if (!scenario.start()) {
        std::fprintf(stderr, "kpeer: cannot listen on 127.0.0.1\n");
        return 2;
    }
    for (const auto& [name, port] : scenario.ports()) std::printf("%s %d\n", name.c_str(), port);
    std::fflush(stdout);
    std::vector<std::string> problems;
    const int status = scenario.run(timeLimit, problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "kpeer: %s\n", problem.c_str());
    if (stay) {
        std::fprintf(stderr, "kpeer: steps done (status %d); staying until ended\n", status);
        for (;;) pause();
    }
    return status;
}
