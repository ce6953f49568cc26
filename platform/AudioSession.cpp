#include "platform/AudioSession.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/TList.h"
#include "client/settings/ClientOptions.h"
#include "gui/NamedControls.h"
#include "gui/controls/GuiProgressCtrl.h"
#include "net/TClient.h"

namespace {

// Three or more players near by need the middle codec, seven or more the smallest one.
constexpr int kPlayersForCodec1 = 3;
constexpr int kPlayersForCodec2 = 7;
// A block with more samples than this is dropped whole.
constexpr int kMaxBlockSamples = 256000;
// The level shown is the peak over the gain, scaled so that 90 % of a 1024-unit swing fills it.
constexpr double kLevelScale = 1024.0 * 0.9;

struct VoiceState {
    std::vector<int16_t> buffer;
    int frameSamples = kVoiceFrameSamples[0];
    int frameCodec = 0;
};

VoiceState& voice() {
    static VoiceState& state = *new VoiceState();
    return state;
}

void showMicrophoneLevel(const int16_t* frame, int count, int factor) {
    static const TString& kName = *new TString("OptMicrovolumeDisplay2D");
    auto* control = dynamic_cast<GuiProgressCtrl*>(findGuiControl(kName));
    if (!control || !control->visible) return;
    int peak = 0;
    for (int i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(frame[i])));
    control->setProgress(static_cast<float>(peak / static_cast<double>(factor) / kLevelScale));
}

// Reduces samples at the capture rate to 8 kHz: each output sample is half the average of the
// input samples it covers.
void reduceTo8k(const int16_t* in, int count, int rate, std::vector<int16_t>& out) {
    const double ratio = static_cast<double>(rate) / kVoiceRate;
    double step = 0;
    int64_t sum = 0;
    int64_t summed = 0;
    for (int i = 0; i < count; ++i) {
        sum += in[i];
        ++summed;
        step += 1;
        if (step >= ratio) {
            out.push_back(static_cast<int16_t>(sum / summed / 2));
            step -= ratio;
            sum = 0;
            summed = 0;
        }
    }
}

}  // namespace

AudioSessionState& audioSession() {
    static AudioSessionState state;
    return state;
}

void setupAudioSession(bool forMusic) {
    AudioSessionState& session = audioSession();
    if (!session.initialised) {
        session.initialised = true;
        // No other program's audio can be asked about here: otherAudioPlaying stays false.
        if (forMusic && !session.otherAudioPlaying) {
            session.mediaCategorySet = true;
            ++session.mediaCategorySwitches;
        }
        return;
    }
    if (forMusic && !session.otherAudioPlaying && !session.mediaCategorySet) {
        session.mediaCategorySet = true;
        ++session.mediaCategorySwitches;
    }
}

int& voiceCodecIndex() {
    static int index = 0;
    return index;
}

int voiceFrameSamples() {
    return voice().frameSamples;
}

int& microphoneCaptureRate() {
    static int rate = 0;
    return rate;
}

int voiceBufferBytes() {
    return static_cast<int>(voice().buffer.size() * 2);
}

int voiceCodecFor(bool microOn, int chosenCodec, int nearbyPlayers) {
    if (!microOn) return 0;
    if (chosenCodec >= 0) return std::min(chosenCodec, 2);
    if (nearbyPlayers < 0) return 0;
    return nearbyPlayers >= kPlayersForCodec2 ? 2 : nearbyPlayers >= kPlayersForCodec1 ? 1 : 0;
}

void chooseVoiceCodec() {
    const ClientOptions& options = clientOptions();
    int nearby = -1;
    TClient* client = currentClient();
    if (options.microOn && options.voiceCodec < 0 && client) {
        TList players;
        client->getNearbyPlayers(players);
        nearby = players.count();
    }
    voiceCodecIndex() = voiceCodecFor(options.microOn, options.voiceCodec, nearby);
}

void startMicrophone() {
    // Nothing can capture here: the option goes back off.
    clientOptions().microOn = false;
}

void stopMicrophone() {}

void processMicrophoneSamples(const uint8_t* data, int byteCount) {
    if (!data || byteCount <= 0) return;
    // Whole samples only: an odd last byte lies outside the last sample.
    const int count = byteCount / 2;
    if (count == 0 || count + 1 > kMaxBlockSamples) return;
    std::vector<int16_t> block(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        block[static_cast<size_t>(i)] = static_cast<int16_t>(static_cast<uint16_t>(data[2 * i]) |
                                                             static_cast<uint16_t>(data[2 * i + 1]) << 8);
    }
    const int rate = microphoneCaptureRate();
    if (rate > 0 && rate != kVoiceRate) {
        std::vector<int16_t> reduced;
        reduceTo8k(block.data(), count, rate, reduced);
        block.swap(reduced);
    }

    VoiceState& state = voice();
    if (static_cast<int64_t>(state.buffer.size() + block.size()) * 2 > kVoiceBufferLimit)
        state.buffer.clear();
    const int factor = clientOptions().microVolumeFactor;
    for (int16_t sample : block) {
        const int64_t scaled = factor == 1 ? sample : int64_t{sample} * factor;
        state.buffer.push_back(static_cast<int16_t>(std::clamp<int64_t>(scaled, -32767, 32767)));
    }

    const int safeFactor = std::max(1, factor);
    while (static_cast<int>(state.buffer.size()) >= state.frameSamples) {
        showMicrophoneLevel(state.buffer.data(), state.frameSamples, safeFactor);
        // The frame goes nowhere yet: there is no voice channel to send it on.
        state.buffer.erase(state.buffer.begin(), state.buffer.begin() + state.frameSamples);
        const int codec = std::clamp(voiceCodecIndex(), 0, 2);
        if (codec != state.frameCodec) {
            state.frameCodec = codec;
            state.frameSamples = kVoiceFrameSamples[codec];
        }
    }
}
