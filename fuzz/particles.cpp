// Particle emitters under outside scripts: number and text writes to the emitter's and its
// templates' properties (any double, NaN and infinities included), modifiers of any mode, times,
// variable and operation made through the script methods and grown with "addmod", emissions at
// the owner and at any text position, "advancetime" with any double, steps on a fake clock (the
// clock also jumps back), drop-emitter chains of any depth, removals, freezing, the owner turning
// between a world and a screen layer or detached, and drawing into a small software panel. After
// every step each emitter of the chain keeps 1 to 100 templates and a live list as long as its
// count, running the same both ways, and the live particles of all emitters add up to the
// global count. A use of a freed particle, template or modifier is ASan's to find.
//
// The input is a stream of at most 64 steps: an operation byte (modulo 12), then its operands
// (a text is a length byte and the bytes, a double 8 raw bytes); the emitter acted on is the
// current one of the drop chain (see 9):
//    0 a number write to the emitter: a property byte, a double
//    1 a text write to the emitter: a property byte, a text
//    2 a template write: a template byte, a property byte, a double; with the property byte's
//      high bit set a text instead of the double
//    3 a modifier: a list byte (global, local, emit), a mode byte (one of the names or, past
//      them, a text), two doubles, a variable byte, an operation byte, two doubles
//    4 "addmod" on a modifier: a list byte, an index byte, a variable byte, an operation byte,
//      two doubles (variable and operation names as in 3, out of range: a bad name)
//    5 "emit", or with the byte's low bit "emitat" a text
//    6 "advancetime": a double
//    7 a step: the clock moves by a byte times 16 ms (back by the next byte when it is 255),
//      then the owner's per-frame step (the first 6 of an input)
//    8 the root emitter drawn into the panel (its drop emitters with it; the first 6 of an input)
//    9 the current emitter: a byte; 0 the root, odd its "dropemitter", else its
//      "dropwateremitter" (null at the depth bound: the current one stays)
//   10 the owner: a byte; 0 a world layer, 1 a screen layer, 2 detached, 3 attached again
//   11 "removeparticles", "removemodifiers" or "isfrozen" toggled: a byte modulo 3
//
// Seeds in corpus/particles/ follow the particle tests' cases in that form. Build and run as
// fuzz/README.md says for every target (clang, -DKELNO_FUZZ=ON).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/TBitmap.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "startup/Startup.h"

namespace {

using Reader = fuzz_support::ByteReader;

constexpr int kMaxFrames = 6;

fuzz_support::FuzzClock fuzzClock;

TBitmap* loadImage(const TString& name) {
    if (name != "spark.png") return nullptr;
    auto* bitmap = new TBitmap(4, 6, false, 3);
    if (bitmap->data) {
        for (uint32_t i = 0; i < bitmap->levelZeroBytes(); ++i)
            bitmap->data[i] = static_cast<uint8_t>(i * 37);
    }
    return bitmap;
}

const char* const kEmitterProperties[] = {
    "attachposition",       "autorotation",  "checkbelowterrain", "clippingbox",       "cliptoscreen",
    "continueafterdestroy", "delaymax",      "delaymin",          "emissionoffset",    "emitatterrainheight",
    "emitautomatically",    "firstinfront",  "isfrozen",          "maxparticles",      "movementfactor",
    "noclipping",           "nrofparticles", "particletypes",     "wraptoclippingbox",
};
const char* const kTemplateProperties[] = {
    "angle",    "lifetime", "movementvector", "speed", "zangle", "sound", "rotation", "spin",  "stretchx",
    "stretchy", "red",      "green",          "blue",  "alpha",  "zoom",  "mode",     "image",
};
const char* const kModes[] = {"once", "impulse", "range", "RANGE"};
const char* const kVariables[] = {"x",      "y",     "z",        "movex", "movey",    "movez",    "angle",
                                  "zangle", "speed", "rotation", "spin",  "stretchx", "stretchy", "red",
                                  "green",  "blue",  "alpha",    "zoom",  "colour"};
const char* const kOperations[] = {"replace", "add", "multiply", "divide"};
const char* const kLists[] = {"addglobalmodifier", "addlocalmodifier", "addemitmodifier"};

template <size_t N>
const char* pick(const char* const (&names)[N], uint8_t byte) {
    return names[byte % N];
}

TNativeValue call(TKelnoVar& object, const char* method, std::vector<TNativeValue> arguments) {
    TScriptProperty* entry = object.classTable->findProperty(TString(method));
    if (!entry || !entry->function) fuzz_support::fail("no script method", method);
    arguments.insert(arguments.begin(), TNativeValue::ofObject(&object));
    return entry->function(std::span<const TNativeValue>(arguments));
}

TKelnoVar* readObject(TKelnoVar& object, const char* property) {
    TScriptProperty* entry = object.classTable->findProperty(TString(property));
    if (!entry || entry->getter.kind() != 'o') fuzz_support::fail("no object property", property);
    return entry->getter.callObject(&object);
}

TList* listOf(TParticleEmitter& emitter, uint8_t byte) {
    switch (byte % 3) {
        case 0:
            return emitter.globalModifiers;
        case 1:
            return emitter.localModifiers;
        default:
            return emitter.emitModifiers;
    }
}

// The live particles of the chain, checking every list on the way.
int64_t checkChain(const TParticleEmitter* emitter) {
    if (!emitter) return 0;
    if (emitter->templateCount() < 1 || emitter->templateCount() > TParticleEmitter::kMaxTemplates)
        fuzz_support::fail("template count", std::to_string(emitter->templateCount()));
    int64_t forward = 0;
    const TParticle* last = nullptr;
    for (const TParticle* p = emitter->newest; p; p = p->older) {
        if (p->newer != last) fuzz_support::fail("broken back link", "");
        last = p;
        ++forward;
    }
    if (last != emitter->oldest) fuzz_support::fail("oldest is not the last", "");
    if (forward != emitter->particleCount) fuzz_support::fail("live count", std::to_string(forward));
    return forward + checkChain(emitter->dropEmitter) + checkChain(emitter->dropWaterEmitter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        fuzz_support::scratchFolder();
        installEngine();
        setClockSource(&fuzzClock);
        setImageLoader(loadImage);
        return true;
    }();
    (void)ready;
    Reader in(data, size);
    TDrawingPanelPixelBuffer screen(nullptr, 48, 48, 2, 0);
    setCurrentDrawingPanel(&screen);
    clearImageCache();
    fuzzClock.now = 1000;
    const int32_t liveBefore = liveParticleCount();

    auto owner = std::make_unique<TShowImg>();
    owner->localx = 1;
    owner->localy = 1;
    TParticleEmitter* root = owner->getEmitter();
    TParticleEmitter* current = root;
    int steps = 0;
    int frames = 0;
    int draws = 0;
    while (in.more() && ++steps <= 64) {
        switch (in.byte() % 12) {
            case 0: {
                const char* property = pick(kEmitterProperties, in.byte());
                current->setMemberFloat(TString(property), in.number());
                break;
            }
            case 1: {
                const char* property = pick(kEmitterProperties, in.byte());
                current->setMemberString(TString(property), in.text());
                break;
            }
            case 2: {
                TParticleTemplate* t = current->templateAt(in.byte() % current->templateCount());
                const uint8_t p = in.byte();
                const char* property = pick(kTemplateProperties, p & 127);
                if (p & 128) {
                    t->setMemberString(TString(property), in.text());
                } else {
                    t->setMemberFloat(TString(property), in.number());
                }
                break;
            }
            case 3: {
                const char* list = kLists[in.byte() % 3];
                const uint8_t m = in.byte();
                const TString mode = m < 4 ? TString(kModes[m]) : in.text();
                const double minTime = in.number(), maxTime = in.number();
                const char* variable = pick(kVariables, in.byte());
                const char* operation = pick(kOperations, in.byte());
                const double minValue = in.number(), maxValue = in.number();
                call(*current, list,
                     {TNativeValue::ofText(mode), TNativeValue::ofNumber(minTime),
                      TNativeValue::ofNumber(maxTime), TNativeValue::ofText(TString(variable)),
                      TNativeValue::ofText(TString(operation)), TNativeValue::ofNumber(minValue),
                      TNativeValue::ofNumber(maxValue)});
                break;
            }
            case 4: {
                TList* list = listOf(*current, in.byte());
                const uint8_t index = in.byte();
                const char* variable = pick(kVariables, in.byte());
                const char* operation = pick(kOperations, in.byte());
                const double minValue = in.number(), maxValue = in.number();
                if (!list || list->count() == 0) break;
                auto* modifier = static_cast<TParticleModifier*>(list->get(index % list->count()));
                call(*modifier, "addmod",
                     {TNativeValue::ofText(TString(variable)), TNativeValue::ofText(TString(operation)),
                      TNativeValue::ofNumber(minValue), TNativeValue::ofNumber(maxValue)});
                break;
            }
            case 5:
                if (in.byte() & 1) {
                    call(*current, "emitat", {TNativeValue::ofText(in.text())});
                } else {
                    call(*current, "emit", {});
                }
                break;
            case 6:
                call(*current, "advancetime", {TNativeValue::ofNumber(in.number())});
                break;
            case 7: {
                const uint8_t ms = in.byte();
                if (ms == 255) {
                    fuzzClock.now -= in.byte() * 0.016;
                } else {
                    fuzzClock.now += ms * 0.016;
                }
                // A chain of drop emitters turns over up to the global bound of particles each
                // frame; a few frames reach every path without spending the run on allocation.
                if (++frames <= kMaxFrames) owner->playAnimation();
                break;
            }
            case 8:
                // A draw walks every live particle of the chain (up to the global bound), as the
                // client does once a frame; more draws than frames reach no new path.
                if (++draws <= kMaxFrames) root->Draw_Particles(nullptr);
                break;
            case 9: {
                const uint8_t which = in.byte();
                if (which == 0) {
                    current = root;
                } else if (auto* next = dynamic_cast<TParticleEmitter*>(
                               readObject(*current, (which & 1) ? "dropemitter" : "dropwateremitter"))) {
                    current = next;
                }
                break;
            }
            case 10:
                switch (in.byte() % 4) {
                    case 0:
                        owner->layer = TShowImg::kDefaultLayer;
                        break;
                    case 1:
                        owner->layer = TShowImg::kFirstScreenLayer;
                        break;
                    case 2:
                        owner->detached = true;
                        break;
                    default:
                        owner->detached = false;
                        break;
                }
                break;
            case 11:
                switch (in.byte() % 3) {
                    case 0:
                        call(*current, "removeparticles", {});
                        break;
                    case 1:
                        call(*current, "removemodifiers", {});
                        break;
                    default:
                        current->setMemberFloat(TString("isfrozen"), current->isFrozen ? 0 : 1);
                        break;
                }
                break;
        }
        const int64_t live = checkChain(root);
        if (live != liveParticleCount() - liveBefore)
            fuzz_support::fail("global live count", std::to_string(live));
    }
    owner.reset();
    if (liveParticleCount() != liveBefore) fuzz_support::fail("particles outlive their emitter", "");
    setCurrentDrawingPanel(nullptr);
    return 0;
}
