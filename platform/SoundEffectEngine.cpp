/*
 * Plays short sounds through OpenAL, with one source and one buffer for each loaded effect. A
 * single engine object holds the device, the context and a map from id to effect, and calls on an
 * effect look it up there first. A load takes a source, decodes the file, fills a buffer, attaches
 * it and only then enters the effect in the map. Release frees the effects while the context is
 * current, then the context, then the device.
 */
#include "platform/SoundEffectEngine.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "base/Log.h"
#include "platform/SoundFile.h"

namespace {

constexpr const char* kLogCategory = "platform";

// No destructor frees the OpenAL names, so releaseEffect must run before an effect is dropped; 0
// in either name means there is nothing to delete.
struct EngineEffect {
    ALuint source = 0;
    ALuint buffer = 0;
    TString path;
};

struct EffectEngine {
    float mixerRate = 0;
    float gain = 1.0f;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::map<uint32_t, std::unique_ptr<EngineEffect>> effects;
};

std::unique_ptr<EffectEngine>& engine() {
    static std::unique_ptr<EffectEngine>* object = new std::unique_ptr<EffectEngine>();
    return *object;
}

// One line for the run, however often a start finds no device.
void reportNoDevice() {
    static bool reported = false;
    if (reported) return;
    reported = true;
    logFailure("No audio output device: sounds and music stay silent", kLogCategory);
}

void logAlError(const char* what, ALenum error) {
    logFailure(TString(what) + ": OpenAL error " + TString(static_cast<int>(error)), kLogCategory);
}

// Stops the effect's source and deletes it and its buffer.
void releaseEffect(EngineEffect& effect) {
    // A buffer still attached to a source cannot be deleted, so the source is stopped, detached
    // and deleted first.
    if (effect.source != 0) {
        alSourceStop(effect.source);
        alSourcei(effect.source, AL_BUFFER, 0);
        alDeleteSources(1, &effect.source);
        effect.source = 0;
    }
    if (effect.buffer != 0) {
        alDeleteBuffers(1, &effect.buffer);
        effect.buffer = 0;
    }
    // Drops an error left by the calls above, so that a later check does not report it as its own.
    alGetError();
}

void releaseEngine(EffectEngine& object) {
    if (object.context) {
        // OpenAL calls act on the current context, so it is made current for the deletions and let
        // go again before it is destroyed.
        alcMakeContextCurrent(object.context);
        for (auto& [id, effect] : object.effects) releaseEffect(*effect);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(object.context);
        object.context = nullptr;
    }
    object.effects.clear();
    // Comes after the context: a device that still has contexts cannot be closed.
    if (object.device) {
        alcCloseDevice(object.device);
        object.device = nullptr;
    }
}

// Replaces the engine object without releasing the old one's OpenAL objects, so the caller must
// have released it or have none. The new object is stored before the device is opened: after a
// failure it stays without a context, and later loads answer kEffectNoDevice instead of trying
// again.
int startEngine(float mixerRate) {
    auto& current = engine();
    current = std::make_unique<EffectEngine>();
    current->mixerRate = mixerRate;
    ALCdevice* device = soundDeviceOpener().openDevice();
    if (!device) {
        reportNoDevice();
        return kEffectNoDevice;
    }
    current->device = device;
    const int rate = mixerRate > 0 ? static_cast<int>(mixerRate) : 0;
    // Ends up as pairs closed by a 0. With the default opener a mixerRate of 44100 gives
    // ALC_FREQUENCY, 44100, ALC_MONO_SOURCES, 1024, ALC_STEREO_SOURCES, 16, 0; a rate of 0 leaves
    // out the first pair.
    std::vector<int> attributes;
    if (rate > 0) attributes.insert(attributes.end(), {ALC_FREQUENCY, rate});
    attributes.insert(attributes.end(),
                      {ALC_MONO_SOURCES, kEffectMonoSources, ALC_STEREO_SOURCES, kEffectStereoSources});
    soundDeviceOpener().addContextAttributes(attributes, rate);
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (!context) {
        // Read before the device is closed, because the error is kept by the device.
        const ALCenum error = alcGetError(device);
        logAlError("Error creating OpenAL context", error);
        alcCloseDevice(device);
        current->device = nullptr;
        reportNoDevice();
        return error != ALC_NO_ERROR ? error : kEffectNoDevice;
    }
    if (!alcMakeContextCurrent(context)) {
        const ALCenum error = alcGetError(device);
        logAlError("Error setting current OpenAL context", error);
        alcDestroyContext(context);
        alcCloseDevice(device);
        current->device = nullptr;
        return error != ALC_NO_ERROR ? error : kEffectNoDevice;
    }
    current->context = context;
    return kEffectOk;
}

// The effect of an id, with the code for its absence (1 no engine, 2 no such effect, 5 no
// device: an id cannot be known then, but the caller learns why nothing happens).
EngineEffect* effectOf(uint32_t id, int& code) {
    auto& current = engine();
    if (!current) {
        code = kEffectNotRunning;
        return nullptr;
    }
    auto found = current->effects.find(id);
    if (found == current->effects.end()) {
        code = current->context ? kEffectUnknownId : kEffectNoDevice;
        return nullptr;
    }
    code = kEffectOk;
    return found->second.get();
}

// Reads and clears the pending error. OpenAL holds an error until it is read, so callers empty it
// before their first operation to keep an older one out of the result. OpenAL's codes start at
// 40961 and cannot be confused with the engine's 1 to 5.
int takeAlError() {
    const ALenum error = alGetError();
    return error == AL_NO_ERROR ? kEffectOk : error;
}

int loadFailure(EngineEffect& effect, int code) {
    releaseEffect(effect);
    return code;
}

// ALSA's error handler: it takes every message the sound library would print.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// A machine without a sound card makes ALSA and OpenAL print a dozen lines of their own before
// the client says in one line that it stays silent: both are quieted before the first device is
// opened. OpenAL reads its log level from the environment once, at its first call (a level the
// user set stays); ALSA, which OpenAL loads by name, keeps one error handler per process, which
// is set here through the same library, when it is installed at all.
void quietSoundLibraries() {
    static const bool done = [] {
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        // Never closed: the handler lives in the library, which must stay loaded.
        if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
            auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
            if (setHandler) setHandler(ignoreAlsaMessage);
        }
        return true;
    }();
    (void)done;
}

}  // namespace

ALCdevice_struct* SoundDeviceOpener::openDevice() {
    quietSoundLibraries();
    return alcOpenDevice(nullptr);
}

int effectEngineInit(float mixerRate) {
    if (engine()) releaseEngine(*engine());
    return startEngine(mixerRate);
}

int effectEngineTeardown() {
    auto& current = engine();
    if (!current) return kEffectOk;
    releaseEngine(*current);
    current.reset();
    return kEffectOk;
}

bool effectEngineHasContext() {
    return engine() && engine()->context;
}

int effectEngineSetListenerPosition(float x, float y, float z) {
    if (!engine()) return kEffectNotRunning;
    if (!engine()->context) return kEffectNoDevice;
    alGetError();
    alListener3f(AL_POSITION, x, y, z);
    return takeAlError();
}

// Works on a local effect and sets id only at the end, so a failure at an earlier step leaves id
// at 0 and adds nothing to the map.
int effectEngineLoad(const TString& path, uint32_t& id) {
    id = 0;
    if (!engine()) {
        const int code = startEngine(0);
        if (code != kEffectOk) return code;
    }
    EffectEngine& current = *engine();
    if (!current.context) return kEffectNoDevice;

    EngineEffect effect;
    effect.path = path;
    alGetError();
    // The source is taken before the file is opened, so running out of sources costs no decoding.
    alGenSources(1, &effect.source);
    if (const int error = takeAlError(); error != kEffectOk) {
        effect.source = 0;
        logAlError("No OpenAL source for a sound effect", error);
        return error;
    }

    SoundReadStatus status = SoundReadStatus::ok;
    std::unique_ptr<SoundDecoder> decoder = SoundDecoder::openFile(path, status);
    std::vector<int16_t> samples;
    if (decoder) status = decodeWholeSound(*decoder, kMaxEffectBytes, samples);
    if (status != SoundReadStatus::ok) {
        logFailure("Sound effect " + path + " not loaded: " + soundReadStatusText(status), kLogCategory);
        // tooLarge shares kEffectUnsupported with a bad channel count or rate; only the log line
        // tells them apart.
        return loadFailure(effect,
                           status == SoundReadStatus::unreadable ? kEffectUnreadable : kEffectUnsupported);
    }

    alGenBuffers(1, &effect.buffer);
    if (const int error = takeAlError(); error != kEffectOk) {
        effect.buffer = 0;
        logAlError("Error generating buffer", error);
        return loadFailure(effect, error);
    }
    const SoundFormat& format = decoder->format();
    const ALenum alFormat = format.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    // The byte count is at most kMaxEffectBytes, 16777216, so it fits ALsizei. One second of 44100
    // Hz stereo is 88200 samples, or 176400 bytes.
    alBufferData(effect.buffer, alFormat, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(int16_t)), format.rate);
    if (const int error = takeAlError(); error != kEffectOk) {
        logAlError("Error attaching data to buffer", error);
        return loadFailure(effect, error);
    }
    alSourcei(effect.source, AL_BUFFER, static_cast<ALint>(effect.buffer));
    if (const int error = takeAlError(); error != kEffectOk) {
        logAlError("Error attaching file data to effect", error);
        return loadFailure(effect, error);
    }
    id = effect.source;
    current.effects[id] = std::make_unique<EngineEffect>(std::move(effect));
    return kEffectOk;
}

int effectEngineUnload(uint32_t id) {
    int code = kEffectOk;
    EngineEffect* effect = effectOf(id, code);
    if (!effect) return code;
    // Erasing the entry alone would free only the struct and leave the OpenAL names behind; the
    // effect pointer is invalid after the erase.
    releaseEffect(*effect);
    engine()->effects.erase(id);
    return kEffectOk;
}

int effectEngineStart(uint32_t id) {
    int code = kEffectOk;
    EngineEffect* effect = effectOf(id, code);
    if (!effect) return code;
    alGetError();
    // An effect has one source, so starting it while it still sounds cuts it off and begins again;
    // it cannot overlap itself.
    alSourceStop(effect->source);
    if (const int error = takeAlError(); error != kEffectOk) {
        logAlError("Error stopping source", error);
        return error;
    }
    alSourcePlay(effect->source);
    return takeAlError();
}

int effectEngineStop(uint32_t id, bool) {
    int code = kEffectOk;
    EngineEffect* effect = effectOf(id, code);
    if (!effect) return code;
    alGetError();
    alSourceStop(effect->source);
    const int error = takeAlError();
    if (error != kEffectOk) logAlError("Error stopping source", error);
    return error;
}

int effectEngineSetLooping(uint32_t id, bool looping) {
    int code = kEffectOk;
    EngineEffect* effect = effectOf(id, code);
    if (!effect) return code;
    alGetError();
    alSourcei(effect->source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    return takeAlError();
}

int effectEngineSetLevel(uint32_t id, float level) {
    int code = kEffectOk;
    EngineEffect* effect = effectOf(id, code);
    if (!effect) return code;
    alGetError();
    // The product is fixed at this call: level 0.5 with a master volume of 0.8 sets 0.4, and a
    // later change of the master volume reaches this effect with the next call here.
    alSourcef(effect->source, AL_GAIN, level * effectsMasterVolume());
    return takeAlError();
}

int effectEngineSetPosition(uint32_t id, float x, float y, float z) {
    int code = kEffectOk;
    EngineEffect* effect = effectOf(id, code);
    if (!effect) return code;
    alGetError();
    // OpenAL places only mono buffers in space; a stereo effect sounds the same wherever it is
    // put.
    alSource3f(effect->source, AL_POSITION, x, y, z);
    return takeAlError();
}

int effectEngineCount() {
    return engine() ? static_cast<int>(engine()->effects.size()) : 0;
}

float& effectsMasterVolume() {
    // Kept outside the engine object, so a teardown or restart leaves the value as it was.
    static float volume = 1.0f;
    return volume;
}
