// A sound output that mixes into memory instead of a sound card: OpenAL Soft's loopback device
// (ALC_SOFT_loopback) at 44 100 Hz, 16-bit stereo. While it lives it stands behind the
// SoundDeviceOpener seam (SoundEffectEngine.h), so the engine opens it in place of the system's
// output; the mixing path is the real one, run when render() is called instead of on a mixing
// thread. The tests listen to what the engine plays through it, and the benchmarks time it
// without a sound card. With `failing` the opener answers "no device", as on a machine without
// sound.
//
// The engine owns the device it opened (teardown closes it); render() mixes only while the engine
// holds a device from this opener. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/SoundEffectEngine.h"

inline constexpr int kLoopbackRate = 44100;

class SoundLoopback final : public SoundDeviceOpener {
public:
    explicit SoundLoopback(bool failing = false);
    ~SoundLoopback() override;
    SoundLoopback(const SoundLoopback&) = delete;
    SoundLoopback& operator=(const SoundLoopback&) = delete;

    ALCdevice_struct* openDevice() override;
    void addContextAttributes(std::vector<int>& attributes, int rate) override;

    // Whether the loopback extension exists in the library at hand.
    static bool available();
    // Mixes `frames` frames and appends them (interleaved left, right) to `out`; appends silence
    // when no device of this opener is open.
    void render(int frames, std::vector<int16_t>& out);
    // How many times the engine opened a device through this opener.
    int opens() const { return opens_; }

private:
    bool failing_;
    int opens_ = 0;
    ALCdevice_struct* device_ = nullptr;
    SoundDeviceOpener* saved_;
};
