// krun FILE.code [--event NAME] [--ticks N]
//
// Runs a compiled script without a client: a headless script world with no local player, a fresh
// script object named "krun" holding the file's code, the built-in event NAME (default
// "playerenters") raised on it, then N ticks (default 1) of 0.05 s of script time. What the
// script logs (echo and trace, script errors) goes to standard output, one line each. The exit
// status is 0 unless the file could not be read (or the command line was not understood).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "base/Clock.h"
#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "startup/Startup.h"
#include "vm/ScriptEvents.h"

namespace {

void printUsage() {
    std::fputs("usage: krun FILE.code [--event NAME] [--ticks N]\n", stderr);
}

bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// A whole number of ticks, 0 to 1000000; false for anything else.
bool readTicks(const char* text, long& ticks) {
    char* end = nullptr;
    ticks = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && ticks >= 0 && ticks <= 1000000;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    std::string eventName = "playerenters";
    long ticks = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--event" && i + 1 < argc) {
            eventName = argv[++i];
        } else if (arg == "--ticks" && i + 1 < argc) {
            if (!readTicks(argv[++i], ticks)) {
                printUsage();
                return 1;
            }
        } else if (path.empty() && !arg.empty() && arg[0] != '-') {
            path = arg;
        } else {
            printUsage();
            return 1;
        }
    }
    if (path.empty()) {
        printUsage();
        return 1;
    }
    std::string bytes;
    if (!readFile(path, bytes)) {
        std::fprintf(stderr, "krun: can't read %s\n", path.c_str());
        return 1;
    }

    installEngine();
    initScripting();
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return 1;
    // Script time runs from now in steps of 0.05 s per tick.
    universe->scriptTime = getAbsoluteTime();

    auto* object = new TKelnoVar(TString("krun"));
    universe->addObject(object);
    object->loadCompiledScript(TString(bytes.data(), static_cast<int>(bytes.size())));
    const TString event(eventName.c_str());
    const int id = findScriptEvent(event);
    if (id >= 0) {
        object->receiveEvent(static_cast<script_event>(id));
    } else {
        // Not a built-in event: raised by name.
        object->receiveEvent(event);
    }
    for (long i = 0; i < ticks; ++i) universe->tick();

    delete universe;
    return 0;
}
