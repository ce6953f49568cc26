// The mini-games that run whole inside a control, fed what comes from outside. For the sprite
// shooter, the contents of a ".path" file the server sends (read at the first frame and again
// when it "arrives" mid-game), the device's tilt readings and the frames' lengths.
//
// Input: one byte choosing the game (runGame: 'T' tennis, any other even byte the shooter, odd
// bytes nothing), then that game's data.
// Shooter: byte 0 picks the path file (of the wave table's 17, in name order) whose contents are
// the bytes up to the first zero byte; bytes 1 and 2 the control's width and height in units of 4
// (0 allowed); then records of 13 bytes, each one frame: three floats as raw bytes (the tilt x, y,
// z; NaN and endless values included) and the frame's length in milliseconds. The file arrives
// again after the third frame. At most 400 frames.
// Seeds in fuzz/corpus/mini_games are the tests' paths, refused files and tilt rows.
//
// Tennis (first byte 'T', games/tests/TennisFuzzInput.h writes it): property writes as a script
// makes them (NaN, infinities and huge numbers included), shoot with any texts and time factor,
// stop, and frames (a flight step, then drawing); a global show-image control with a particle
// emitter takes the trail. After every frame the places the control draws at are finite and
// within its drawing bound. Seeds: the tennis tests' cases (KELNO_MINI_GAMES_CORPUS=<folder> with
// games_tests, `TennisSeeds*`).
//
// Nothing may crash, leak or read outside a list (the sanitizers); the sprite list stays within
// 10 000 slots (checked here).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/hooks.h"
#include "client/Accelerometer.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "fuzz/FuzzSupport.h"
#include "games/GuiSpriteCtrl.h"
#include "games/GuiTennisCtrl.h"
#include "games/SpriteShooterSprites.h"
#include "games/tests/ShooterData.h"
#include "games/tests/TennisFuzzInput.h"
#include "graphics/FrameTime.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "startup/Startup.h"

namespace {

constexpr size_t kTiltRecord = 13;
constexpr int kMaxFrames = 400;
constexpr int kArrivalFrame = 3;

const std::string& folder() {
    static const std::string& made = *new std::string([] {
        char name[] = "/tmp/kelno-fuzz-games-XXXXXX";
        return std::string(mkdtemp(name) ? name : "/tmp");
    }());
    return made;
}

void setUp() {
    static const bool ready = [] {
        setLogToConsole(false);
        installEngine();
        machineServices().initScripting();
        setDataFolders(TString((folder() + "/data").c_str()), TString((folder() + "/user").c_str()));
        return true;
    }();
    (void)ready;
}

void writeFile(const std::string& name, const char* bytes, size_t size) {
    const std::string path = folder() + "/user/" + name;
    createFoldersForFile(TString(path.c_str()));
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes, 1, size, f);
        std::fclose(f);
    }
    registerFileByPath(TString(path.c_str()));
}

float floatAt(const uint8_t* bytes) {
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void runShooter(const uint8_t* data, size_t size) {
    if (size < 3) return;
    const auto& paths = shooter_test::shooterPaths();
    auto chosen = paths.begin();
    std::advance(chosen, data[0] % paths.size());
    size_t contentEnd = 3;
    while (contentEnd < size && data[contentEnd] != 0) ++contentEnd;
    clearFileIndex();
    for (const auto& [name, content] : paths)
        if (name != chosen->first) writeFile(name, content.data(), content.size());
    writeFile(chosen->first, reinterpret_cast<const char*>(data + 3), contentEnd - 3);

    randomSeed = 1;
    frameTime = 100;
    shell::resetAccelerometer();
    auto* control = new GuiSpriteCtrl(TString("fuzzshooter"));
    control->removeFromActiveList();
    control->bounds = {0, 0, data[1] * 4, data[2] * 4};
    control->clientBounds = control->bounds;
    int frames = 0;
    for (size_t at = contentEnd + 1; at + kTiltRecord <= size && frames < kMaxFrames;
         at += kTiltRecord, ++frames) {
        shell::setAccelerator(floatAt(data + at), floatAt(data + at + 4), floatAt(data + at + 8));
        frameTime += data[at + 12] / 1000.0;
        control->onPreRender();
        if (frames == kArrivalFrame) control->onFileDownloaded(TString(chosen->first.c_str()));
        if (control->slotCount() > GuiSpriteCtrl::kMaxSlots) std::abort();
    }
    delete control;
    shell::resetAccelerometer();
}

bool drawnInBounds(float value) {
    return std::isfinite(value) && std::fabs(value) <= GuiTennisCtrl::kMaxDrawCoordinate;
}

void runTennis(const uint8_t* data, size_t size) {
    // The trail's emitter, as the demo's scripts make it.
    GuiShowImgCtrl* effect = nullptr;
    if (TScriptUniverse* u = currentUniverse.get()) {
        effect = new GuiShowImgCtrl(TString("Game_Tennis_BallEffect"));
        u->addObject(effect);
        if (TParticleEmitter* emitter = effect->getShowImg()->getEmitter()) {
            emitter->setParticleTypes(1);
            emitter->nrOfParticles = 2;
            emitter->emitAutomatically = false;
        }
    }
    auto* control = new GuiTennisCtrl(TString("fuzztennis"));
    tennis_fuzz::play(*control, data, size, [](const GuiTennisCtrl& c) {
        if (!drawnInBounds(c.drawnBallX()) || !drawnInBounds(c.drawnBallY()))
            fuzz_support::fail("the ball's drawn place", "is out of bounds");
        if (!drawnInBounds(c.drawnShadowX()) || !drawnInBounds(c.drawnShadowY()))
            fuzz_support::fail("the shadow's drawn place", "is out of bounds");
    });
    delete control;
    if (effect) machineServices().releaseVar(effect);
}

// One function splits the input between the games, so each game keeps its own format.
void runGame(const uint8_t* data, size_t size) {
    if (size < 1) return;
    if (data[0] == tennis_fuzz::kTennisGame) {
        runTennis(data + 1, size - 1);
    } else if (data[0] % 2 == 0) {
        runShooter(data + 1, size - 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUp();
    runGame(data, size);
    return 0;
}
