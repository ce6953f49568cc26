/*
 * Installs itself as the device opener when constructed and puts the saved opener back when
 * destroyed, so nested instances must end in reverse order of creation. openDevice keeps the
 * device it hands out, addContextAttributes fixes the sample format, and render pulls mixed frames
 * on the calling thread.
 */
#include "platform/SoundLoopback.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace {

struct LoopbackCalls {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

// Looked up once, on first use; without the extension both pointers stay null and available()
// answers false.
const LoopbackCalls& loopbackCalls() {
    static const LoopbackCalls calls = [] {
        LoopbackCalls found;
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return found;
        found.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        found.render =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        return found;
    }();
    return calls;
}

}  // namespace

SoundLoopback::SoundLoopback(bool failing) : failing_(failing), saved_(Seam<SoundDeviceOpener>::installed()) {
    Seam<SoundDeviceOpener>::install(this);
}

SoundLoopback::~SoundLoopback() {
    Seam<SoundDeviceOpener>::install(saved_);
}

bool SoundLoopback::available() {
    return loopbackCalls().open && loopbackCalls().render;
}

ALCdevice_struct* SoundLoopback::openDevice() {
    ++opens_;
    if (failing_ || !available()) return nullptr;
    device_ = loopbackCalls().open(nullptr);
    return device_;
}

void SoundLoopback::addContextAttributes(std::vector<int>& attributes, int rate) {
    if (rate == 0) attributes.insert(attributes.end(), {ALC_FREQUENCY, kLoopbackRate});
    // A fixed stereo mix: no head-related filtering, no limiter, so levels can be measured.
    attributes.insert(attributes.end(),
                      {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                       ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
}

void SoundLoopback::render(int frames, std::vector<int16_t>& out) {
    if (frames <= 0) return;
    const size_t at = out.size();
    // Two samples a frame, so 100 frames add 200 values, zeroed first so that the early return
    // below leaves silence.
    out.resize(at + static_cast<size_t>(frames) * 2, 0);
    ALCcontext* context = alcGetCurrentContext();
    // device_ is not reset when the engine closes the device, so the current context must confirm
    // it before the pointer is used.
    if (!device_ || !context || alcGetContextsDevice(context) != device_) return;
    loopbackCalls().render(device_, out.data() + at, frames);
}
