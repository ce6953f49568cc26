// The effect engine: short sounds through OpenAL. It owns the output device and its context,
// decodes a sound file whole into one OpenAL buffer (16-bit PCM, copied in by alBufferData, so no
// sample memory is shared with a buffer that outlives it) and gives each effect its own source.
// Effects are addressed by their source name.
//
// Life: the engine runs from effectEngineInit (or the first load) to effectEngineTeardown. When
// no device can be opened, one "platform" line is logged for the run and every call answers 5
// (kEffectNoDevice) at once; the engine object stays, so nothing is retried until the next
// effectEngineInit. Unloading an effect stops its source and deletes the source and its buffer;
// teardown does so for every effect before the context goes.
//
// The context asks for kEffectMonoSources mono sources: every loaded effect holds one, and the
// library's default of 256 would make later loads fail. A load that cannot get a source logs one
// line and leaves the effect unloaded.
//
// The device is opened through SoundDeviceOpener, a replaceable step: the default opens the
// system's output; tests and benchmarks render into memory (SoundLoopback.h).
//
// Game thread only; OpenAL mixes on its own thread (none for a loopback device).
#pragma once

#include <cstdint>
#include <vector>

#include "base/Seam.h"
#include "base/TString.h"

struct ALCdevice_struct;

// Result codes of the engine's operations; any other value is an OpenAL error code.
inline constexpr int kEffectOk = 0;
inline constexpr int kEffectNotRunning = 1;
inline constexpr int kEffectUnknownId = 2;
inline constexpr int kEffectUnreadable = 3;
inline constexpr int kEffectUnsupported = 4;
inline constexpr int kEffectNoDevice = 5;

// Mono sources the context asks for (the library's default is 256 in all).
inline constexpr int kEffectMonoSources = 1024;
inline constexpr int kEffectStereoSources = 16;

// Opens the output device, a seam (base/Seam.h) that tests replace (testing/ScopedSeam.h).
class SoundDeviceOpener {
public:
    virtual ~SoundDeviceOpener() = default;
    // The output device, or null when there is none. Default: the system's default output.
    virtual ALCdevice_struct* openDevice();
    // Context attributes (pairs) the device needs beyond the rate and the source counts; `rate`
    // is the rate asked for (0: the device's own). Default: none.
    virtual void addContextAttributes(std::vector<int>& attributes, int rate) {}
};
inline SoundDeviceOpener& soundDeviceOpener() {
    return Seam<SoundDeviceOpener>::get();
}

// (Re)starts the engine at a mixer rate (0: the device's own); a running engine is released
// first.
int effectEngineInit(float mixerRate);
// Releases every effect, the context, the device and the engine. Always 0.
int effectEngineTeardown();
// Whether the engine runs with a device and a current context.
bool effectEngineHasContext();
int effectEngineSetListenerPosition(float x, float y, float z);
// Loads a sound file into a new effect (starting the engine at the device's rate when none runs);
// the effect's id goes to `id` (0 when nothing was loaded).
int effectEngineLoad(const TString& path, uint32_t& id);
// Stops the effect and deletes its source and buffer.
int effectEngineUnload(uint32_t id);
// Plays the effect from its start.
int effectEngineStart(uint32_t id);
// Stops the effect (the decay flag is not used).
int effectEngineStop(uint32_t id, bool decay);
int effectEngineSetLooping(uint32_t id, bool looping);
// Gain = level x effectsMasterVolume().
int effectEngineSetLevel(uint32_t id, float level);
int effectEngineSetPosition(uint32_t id, float x, float y, float z);
// How many effects the engine holds.
int effectEngineCount();

// Multiplies every effect level; 1.0 at start.
float& effectsMasterVolume();
