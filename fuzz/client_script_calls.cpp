// Every registered global script function and variable called with hostile values, in a small
// world: the local player on a text level (walls, water), two NPCs, two weapons, no client. The
// names are taken from the global table when the target starts, so names any folder adds are
// covered. A function runs as a compiled call inside the script of an NPC or a weapon (so the
// machine marshals the arguments and owns what the call returns); a variable is read, and
// written when it has a setter.
//
// Input (ByteReader), calls to the end: a context byte (low bits: who runs the call, 0 NPC,
// 1 the other NPC, 2 and 3 the weapons; bit 2: a variable instead of a function), a name text (the
// first registered name not below it, wrapping to the first; its length byte counts), then one
// value per argument letter: a selector byte and, for the raw forms, the value (8 bytes of a
// double, or a text). Numbers: 0, 1, -1, 0.5, 2.99995, -0.5, 64, 1e300, -1e300, NaN, inf, -inf,
// 2^31, -2^31 - 1, raw. Texts: "", 4096 letters, a font text, the level's name, a map path, paths
// that leave the folders, image names, raw. Objects: null, the running object, the player.
//
// Nothing may crash or hang (the sanitizers), and no file may appear in the data or user folder.
// Skipped: names that by design end the program, start other programs, write or delete files
// where the script says, store the player's choice in the user folder, or wait for the user
// (kDesignedEffects). The seeds are the world and text tests' cases (onwater2, testplayer,
// findlevel, gettextwidth, wraptext, getimgpixel, seteffect, makeScreenShot2, gravity), the
// pointer, view and platform tests' hostile numbers and names (mousex, getkeycode), the server
// commands' (requesttext, sendtext, triggeraction, triggerserver, loadclass, isadminguild,
// sendrpgmessage) and the languages' and word prediction's (installedlanguages, loadTranslation
// twice, loadT9Words, getT9Words), written in this form by hand.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "fuzz/FuzzSupport.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "startup/Startup.h"
#include "tools/kasm/Kasm.h"
#include "vm/TVarHandle.h"

namespace {

// Parts of names whose very purpose is an effect outside the world under test.
const char* const kDesignedEffects[] = {
    "quit",    "openurl",        "openkelnourl", "deletefile",    "save",     "write",    "uploadfile",
    "install", "setfilemodtime", "selectimage",  "selectaddress", "copyfile", "reconnect"};
// Whole names whose writes store the player's choice in ".registry".
const char* const kStoredChoices[] = {"$pref::kelno::language"};

constexpr int kMaxCallsPerInput = 64;
constexpr int kLongText = 4096;

const char* const kLevelText =
    "KLEVNW01\n"
    "BOARD 8 5 4 0 ACACACAC\n"
    "BOARD 8 20 4 0 EIEIEIEI\n";

struct Entry {
    std::string name;
    TScriptProperty* property;
};

struct World {
    std::string dataFolder;
    std::string userFolder;
    TPlayer* player = nullptr;
    TServerLevel* level = nullptr;
    // Runners: two NPCs and two weapons, held weakly (a call may delete any of them).
    TVarHandle runners[4];
    std::vector<Entry> functions;
    std::vector<Entry> variables;
};

std::string makeFolder(const char* pattern) {
    std::string path = (std::filesystem::temp_directory_path() / pattern).string();
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) fuzz_support::fail("mkdtemp", path);
    return std::string(buffer.data());
}

bool designedEffect(const std::string& lowerName) {
    return std::any_of(std::begin(kDesignedEffects), std::end(kDesignedEffects),
                       [&](const char* part) { return lowerName.find(part) != std::string::npos; }) ||
           std::any_of(std::begin(kStoredChoices), std::end(kStoredChoices),
                       [&](const char* name) { return lowerName == name; });
}

void makeRunners(World& w) {
    for (int i = 0; i < 2; ++i) {
        if (w.runners[i].get()) continue;
        auto* npc = new TServerNPC(10 + i);
        npc->name = i == 0 ? "fuzznpc" : "fuzznpc2";
        npc->setLevel(w.level);
        npc->setlocalx(40 + i);
        npc->setlocaly(40);
        if (currentUniverse) currentUniverse->addObject(npc);
        w.runners[i].set(npc);
    }
    for (int i = 2; i < 4; ++i) {
        if (!w.runners[i].get()) w.runners[i].set(w.player->addWeapon(i == 2 ? "FuzzA" : "FuzzB", TString()));
    }
}

// The two folders, removed when the run ends.
std::string madeFolders[2];
void removeFolders() {
    std::error_code error;
    for (const std::string& folder : madeFolders) {
        if (!folder.empty()) std::filesystem::remove_all(folder, error);
    }
}

World& world() {
    static World w = [] {
        setLogToConsole(false);
        World made;
        made.dataFolder = makeFolder("kelno-fuzz-data-XXXXXX");
        made.userFolder = makeFolder("kelno-fuzz-user-XXXXXX");
        madeFolders[0] = made.dataFolder;
        madeFolders[1] = made.userFolder;
        std::atexit(removeFolders);
        installEngine();
        setDataFolders(TString(made.dataFolder.c_str()), TString(made.userFolder.c_str()));

        made.level = new TServerLevel(TString("world.nw"));
        TByteBuffer buffer;
        buffer.data = TString(kLevelText);
        buffer.size = buffer.data.length();
        made.level->loadTextLevel(&buffer);
        levelList().add(made.level);
        made.player = new TPlayer(1);
        made.player->levelGrid[4] = made.level;
        made.player->setLevel(made.level);
        made.player->setlocalx(30);
        made.player->setlocaly(30);
        localPlayers().add(made.player);
        makeRunners(made);

        TScriptUniverseProperties::get()->forEachObject([&](THashListObject* object) {
            auto* property = static_cast<TScriptProperty*>(object);
            const std::string name(property->getName().text(),
                                   static_cast<size_t>(property->getName().length()));
            if (designedEffect(name)) return;
            if (property->function) made.functions.push_back({name, property});
            if (property->isProperty()) made.variables.push_back({name, property});
        });
        auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
        std::sort(made.functions.begin(), made.functions.end(), byName);
        std::sort(made.variables.begin(), made.variables.end(), byName);
        return made;
    }();
    return w;
}

const Entry* choose(const std::vector<Entry>& entries, const TString& wanted) {
    if (entries.empty()) return nullptr;
    const std::string key(wanted.text(), static_cast<size_t>(wanted.length()));
    auto at = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const Entry& entry, const std::string& k) { return entry.name < k; });
    return at == entries.end() ? &entries.front() : &*at;
}

std::string numberText(double value) {
    if (std::isnan(value)) return "pushn nan\n";
    if (std::isinf(value)) return value > 0 ? "pushn inf\n" : "pushn inf\nneg\n";
    char text[64];
    std::snprintf(text, sizeof text, "pushn %.17g\n", value);
    return text;
}

double chosenNumber(fuzz_support::ByteReader& in) {
    static const double kNumbers[] = {0,     1,      -1,  0.5,      2.99995,   -0.5,         64,
                                      1e300, -1e300, NAN, INFINITY, -INFINITY, 2147483648.0, -2147483649.0};
    const size_t count = sizeof kNumbers / sizeof kNumbers[0];
    const size_t pick = in.byte() % (count + 1);
    return pick < count ? kNumbers[pick] : in.number();
}

// A compiled text holds no NUL byte (the assembler refuses one), so raw texts leave theirs out.
std::string quoted(const std::string& bytes) {
    std::string out = "\"";
    char escape[8];
    for (unsigned char c : bytes) {
        if (c == 0) continue;
        std::snprintf(escape, sizeof escape, "\\x%02X", c);
        out += escape;
    }
    return out + "\"";
}

std::string chosenText(fuzz_support::ByteReader& in) {
    static const char* const kTexts[] = {"",
                                         "@Arial@b@hello world",
                                         "world.nw",
                                         "Maps/World.KMAP",
                                         "../../x.png",
                                         "/tmp/kelno-fuzz.png",
                                         "shot.png",
                                         "shot.bmp",
                                         "Arial",
                                         " "};
    const size_t count = sizeof kTexts / sizeof kTexts[0];
    const size_t pick = in.byte() % (count + 2);
    if (pick < count) return kTexts[pick];
    if (pick == count) return std::string(kLongText, 'a');
    const TString raw = in.text();
    return std::string(raw.text(), static_cast<size_t>(raw.length()));
}

std::string pushObject(fuzz_support::ByteReader& in) {
    switch (in.byte() % 3) {
        case 0:
            return "null\n";
        case 1:
            return "this\n";
        default:
            return "player\n";
    }
}

// The compiled call: the arguments pushed last first, the call, its result dropped.
std::string callProgram(const Entry& entry, fuzz_support::ByteReader& in) {
    std::vector<std::string> pushes;
    for (char letter : std::string(entry.property->signature.text())) {
        switch (letter) {
            case 's':
            case 'c':
                pushes.push_back("pushs " + quoted(chosenText(in)) + "\n");
                break;
            case 'o':
                pushes.push_back(pushObject(in));
                break;
            case 'X':
                // Optional: given or left out.
                if (in.byte() & 1) pushes.push_back(pushObject(in));
                break;
            default:
                pushes.push_back(numberText(chosenNumber(in)));
                break;
        }
    }
    std::string program = "mark\n";
    for (auto it = pushes.rbegin(); it != pushes.rend(); ++it) program += *it;
    program += "callf " + quoted(entry.name) + "\npop\npushn 0\nret\n";
    return program;
}

void runCall(World& w, TKelnoVar* runner, const Entry& entry, fuzz_support::ByteReader& in) {
    const kasm::AssembleResult code = kasm::assemble(callProgram(entry, in));
    if (!code.ok) fuzz_support::fail("the call did not assemble", code.error);
    TVarHandle held(runner);
    runner->loadCompiledScript(code.code());
    if (TKelnoVar* alive = held.get()) alive->processEvents();
    (void)w;
}

void useVariable(TKelnoVar* runner, const Entry& entry, fuzz_support::ByteReader& in) {
    TScriptProperty* property = entry.property;
    currentNPC = runner;
    currentPlayer = world().player;
    property->readFloat(nullptr);
    property->readString(nullptr);
    if (property->setter) {
        if (in.byte() & 1) {
            const std::string text = chosenText(in);
            property->writeString(nullptr, TString(text.data(), static_cast<int>(text.size())));
        } else {
            property->writeFloat(nullptr, chosenNumber(in));
        }
        property->readFloat(nullptr);
    }
    currentNPC = nullptr;
    currentPlayer = nullptr;
}

void checkNoFileAppeared(const World& w) {
    for (const std::string& folder : {w.dataFolder, w.userFolder}) {
        std::error_code error;
        for (const auto& item : std::filesystem::recursive_directory_iterator(folder, error)) {
            fuzz_support::fail("a file appeared", item.path().string());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    fuzz_support::ByteReader in(data, size);
    for (int calls = 0; calls < kMaxCallsPerInput && in.more(); ++calls) {
        const uint8_t context = in.byte();
        const TString wanted = in.text();
        makeRunners(w);
        TKelnoVar* runner = w.runners[context & 3].get();
        if (!runner) continue;
        if (context & 4) {
            if (const Entry* entry = choose(w.variables, wanted)) useVariable(runner, *entry, in);
        } else if (const Entry* entry = choose(w.functions, wanted)) {
            runCall(w, runner, *entry, in);
        }
    }
    checkNoFileAppeared(w);
    return 0;
}
