// The mini-games' controls driven by outside values: the first byte chooses the game, the rest is
// that game's input.
//
// Tennis (first byte 'T', games/tests/TennisFuzzInput.h writes it): property writes as a script
// makes them (NaN, infinities and huge numbers included), shoot with any texts and time factor,
// stop, and frames (a flight step, then drawing); a global show-image control with a particle
// emitter takes the trail. After every frame the places the control draws at are finite and
// within its drawing bound. Seeds: the tennis tests' cases (KELNO_MINI_GAMES_CORPUS=<folder> with
// games_tests, `TennisSeeds*`).
//
// Nothing may crash or leak (the sanitizers).
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/Log.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "fuzz/FuzzSupport.h"
#include "games/GuiTennisCtrl.h"
#include "games/tests/TennisFuzzInput.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "startup/Startup.h"

namespace {

void setUp() {
    static const bool ready = [] {
        setLogToConsole(false);
        installEngine();
        machineServices().initScripting();
        return true;
    }();
    (void)ready;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUp();
    if (size == 0) return 0;
    if (data[0] == tennis_fuzz::kTennisGame) runTennis(data + 1, size - 1);
    return 0;
}
