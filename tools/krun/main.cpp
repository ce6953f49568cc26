// krun FILE.code [--event NAME] [--ticks N]
//
// Runs a compiled script without a client: a headless script world with no local player, a fresh
// script object named "krun" holding the file's code, the built-in event NAME (default
// "playerenters") raised on it, then N ticks (default 1) of 0.05 s of script time. What the
// script logs (echo and trace) goes to standard output, one line each; the script diagnostics
// ("Loop limit exceeded", "Function f not found") go to standard error, one line each.
//
// Scripts get the source tree's data/ as their data folder and ${XDG_DATA_HOME:-~/.local/share}/
// kelno/ as their user folder, so the files they write land there and never in the folder krun
// is started from. A run of the script that one of its limits ends (the loop limit, the element
// or text budget, the call depth limit, memory) also gets one line on standard error saying
// which, "krun: the run ended at ...", and krun then exits with 1. The exit status is also 1 when
// the file could not be read or holds no compiled script (it is then named on standard error with
// the reason), there is no user folder, or the command line was not understood; else 0.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Clock.h"
#include "base/TString.h"
#include "base/hooks.h"
#include "script/TKelnoVar.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "startup/ScriptStartup.h"
#include "tools/kasm/InputFiles.h"
#include "vm/Install.h"
#include "vm/ScriptEvents.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TVarHandle.h"

#ifndef KELNO_DATA_DIR
#define KELNO_DATA_DIR "data"
#endif

namespace {

void printUsage() {
    std::fputs("usage: krun FILE.code [--event NAME] [--ticks N]\n", stderr);
}

// The user folder of the engine: $XDG_DATA_HOME/kelno/, or ~/.local/share/kelno/ when that is
// not set to an absolute path; empty when neither gives one.
std::string userFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/kelno/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/kelno/";
    return {};
}

// The machine's services with a sink for the diagnostics, which the engine drops otherwise: a
// script author running krun wants them.
class PrintingServices final : public VmMachineServices {
public:
    void scriptDebugMessage(TScriptState*, const TString& text) override {
        std::fwrite(text.text(), 1, static_cast<size_t>(text.length()), stderr);
        std::fputc('\n', stderr);
    }
};

// Tells why the object's newest run that a limit ended stopped, once: true when one did.
bool reportLimitStop(TKelnoVar* object) {
    TScriptState* state = object ? object->scriptState : nullptr;
    if (!state || state->lastLimitStop.limit == TScriptState::RunLimit::none) return false;
    const TScriptState::LimitStop stop = state->lastLimitStop;
    state->lastLimitStop = {};
    const long long allowed = static_cast<long long>(stop.allowed);
    switch (stop.limit) {
        case TScriptState::RunLimit::loopLimit:
            std::fprintf(stderr, "krun: the run ended at the loop limit (%lld passes), command %d\n", allowed,
                         stop.command);
            break;
        case TScriptState::RunLimit::elementBudget:
            std::fprintf(stderr, "krun: the run ended at the element budget (%lld elements), command %d\n",
                         allowed, stop.command);
            break;
        case TScriptState::RunLimit::textBudget:
            std::fprintf(stderr, "krun: the run ended at the text budget (%lld bytes), command %d\n", allowed,
                         stop.command);
            break;
        case TScriptState::RunLimit::callBudget:
            std::fprintf(stderr, "krun: the run ended at the call budget (%lld calls), command %d\n", allowed,
                         stop.command);
            break;
        case TScriptState::RunLimit::callDepth:
            if (allowed > 0) {
                std::fprintf(stderr,
                             "krun: the run ended at the call depth limit (%lld frames), command %d\n",
                             allowed, stop.command);
            } else {
                std::fprintf(stderr, "krun: the run ended at the value stack limit (%d cells), command %d\n",
                             TScriptMachineImpl::maxCells, stop.command);
            }
            break;
        case TScriptState::RunLimit::outOfMemory:
            std::fprintf(stderr, "krun: the run ended out of memory, command %d\n", stop.command);
            break;
        case TScriptState::RunLimit::none:
            return false;
    }
    return true;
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
    std::string reason;
    if (kasm::readInputFile(path, bytes, reason)) reason = kasm::compiledScriptProblem(bytes);
    if (!reason.empty()) {
        std::fprintf(stderr, "krun: %s: %s\n", path.c_str(), reason.c_str());
        return 1;
    }
    const std::string user = userFolder();
    if (user.empty()) {
        std::fputs("krun: no user folder: set HOME or XDG_DATA_HOME to an absolute path\n", stderr);
        return 1;
    }
    setDataFolders(TString(KELNO_DATA_DIR), TString(user.c_str()));

    installScriptEngine();
    // krun is the host here: script diagnostics go to its stderr instead of being discarded.
    static PrintingServices services;
    Seam<MachineServices>::install(&services);
    machineServices().initScripting();
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return 1;
    // Script time runs from now in steps of 0.05 s per tick.
    universe->scriptTime = getAbsoluteTime();

    auto* object = new TKelnoVar(TString("krun"));
    universe->addObject(object);
    // The script may destroy its object: held weakly from here on.
    const TVarHandle held(object);
    object->loadCompiledScript(TString(bytes.data(), static_cast<int>(bytes.size())));
    bool limited = reportLimitStop(held.get());
    const TString event(eventName.c_str());
    const int id = findScriptEvent(event);
    if (id >= 0) {
        object->receiveEvent(static_cast<script_event>(id));
    } else {
        // Not a built-in event: raised by name.
        object->receiveEvent(event);
    }
    limited = reportLimitStop(held.get()) || limited;
    for (long i = 0; i < ticks; ++i) {
        universe->tick();
        limited = reportLimitStop(held.get()) || limited;
    }

    delete universe;
    return limited ? 1 : 0;
}
