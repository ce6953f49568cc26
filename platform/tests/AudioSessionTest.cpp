// The audio session's category flags and the voice side: the codec choice, the microphone switch
// and the level shown from captured samples.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/settings/ClientOptions.h"
#include "gui/controls/GuiProgressCtrl.h"
#include "platform/AudioSession.h"
#include "script/TScriptUniverse.h"
#include "startup/EngineList.h"
#include "testing/ScopedValue.h"

namespace audio_session_test {

class AudioSession : public ::testing::Test {
protected:
    // The session state is global, so it is replaced before and after each test; otherwise a flag
    // set here would reach later tests.
    void SetUp() override { audioSession() = AudioSessionState(); }
    void TearDown() override { audioSession() = AudioSessionState(); }
    ScopedValue<ClientOptions> options_{clientOptions()};
};

TEST_F(AudioSession, TheMediaCategoryIsSetOnceWhenMusicFirstPlays) {
    setupAudioSession(false);
    setupAudioSession(false);
    EXPECT_TRUE(audioSession().initialised);
    EXPECT_FALSE(audioSession().mediaCategorySet);
    setupAudioSession(true);
    setupAudioSession(true);
    // A later call with false does not take the media category back.
    setupAudioSession(false);
    EXPECT_TRUE(audioSession().mediaCategorySet);
    EXPECT_EQ(audioSession().mediaCategorySwitches, 1);
    // Another program's audio at the start keeps the effects category for good.
    audioSession() = AudioSessionState();
    // Set after the reset and before the first call with true, the call that would otherwise
    // switch the category.
    audioSession().otherAudioPlaying = true;
    setupAudioSession(true);
    setupAudioSession(true);
    EXPECT_FALSE(audioSession().mediaCategorySet);
}

TEST_F(AudioSession, VoiceCodecFromTheOptionsAndThePlayersNearBy) {
    // With the microphone off the codec is 0 whatever was chosen. A chosen codec of 0 or 2 wins
    // over the player count; -1 leaves it to the count: 2 nearby give 0, 3 and 6 give 1, 7 give 2.
    struct Row {
        bool microOn;
        int chosen;
        int nearby;
        int codec;
    } rows[] = {
        {false, 2, 9, 0}, {true, -1, 2, 0}, {true, -1, 3, 1}, {true, -1, 6, 1},
        {true, -1, 7, 2}, {true, 2, 0, 2},  {true, 0, 9, 0},  {true, -1, -1, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(voiceCodecFor(row.microOn, row.chosen, row.nearby), row.codec)
            << row.microOn << " " << row.chosen << " " << row.nearby;
    }
    // Without a network client the microphone's codec is the first.
    clientOptions().microOn = true;
    clientOptions().voiceCodec = -1;
    // Starts at 2 so that the 0 expected below must have been written by the call.
    voiceCodecIndex() = 2;
    chooseVoiceCodec();
    EXPECT_EQ(voiceCodecIndex(), 0);
    clientOptions().voiceCodec = 2;
    chooseVoiceCodec();
    EXPECT_EQ(voiceCodecIndex(), 2);
    // The fixture does not reset this index, so the test puts it back itself.
    voiceCodecIndex() = 0;
}

TEST_F(AudioSession, TheMicrophoneCannotBeSwitchedOn) {
    clientOptions().microOn = true;
    startMicrophone();
    EXPECT_FALSE(clientOptions().microOn);
}

// Low byte first: -600 is 0xFDA8 and becomes A8, FD.
std::vector<uint8_t> samplesOf(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    for (int16_t s : samples) {
        bytes.push_back(static_cast<uint8_t>(s & 0xff));
        bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xff));
    }
    return bytes;
}

TEST_F(AudioSession, CapturedFramesShowTheirLevel) {
    installEngineThrough<EngineFolder::guicontrols>();
    if (!currentUniverse) new TScriptUniverse();
    auto* display = new GuiProgressCtrl("OptMicrovolumeDisplay2D");
    currentUniverse->addObject(display);
    clientOptions().microVolumeFactor = 64;

    // Blocks of 1 and 3 bytes: whole samples only, nothing read past the block.
    const int before = voiceBufferBytes();
    // Allocated at exactly the block's size, so a memory checker would notice a read past it.
    auto one = std::make_unique<uint8_t[]>(1);
    one[0] = 0x7f;
    processMicrophoneSamples(one.get(), 1);
    EXPECT_EQ(voiceBufferBytes(), before);
    auto three = std::make_unique<uint8_t[]>(3);
    three[0] = 1;
    three[1] = 0;
    three[2] = 0x7f;
    processMicrophoneSamples(three.get(), 3);
    // Three bytes hold one whole sample; its two bytes are kept and the third is dropped.
    EXPECT_EQ(voiceBufferBytes(), before + 2);
    processMicrophoneSamples(nullptr, 8);

    // A frame whose loudest sample reaches 32767 after the gain of 64.
    std::vector<int16_t> frame(static_cast<size_t>(voiceFrameSamples()), 0);
    // -600 times 64 is -38400, outside 16 bits, so the level stops at 32767. The progress expected
    // below is then about 0.5555.
    frame[100] = -600;
    const std::vector<uint8_t> bytes = samplesOf(frame);
    processMicrophoneSamples(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_NEAR(display->progress, 32767.0 / 64 / 1024 / 0.9, 1e-4);
    EXPECT_LT(voiceBufferBytes(), voiceFrameSamples() * 2);

    // A hidden control shows nothing.
    display->visible = false;
    // Cleared first, so a level written despite the hidden state would show.
    display->setProgress(0);
    processMicrophoneSamples(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(display->progress, 0.0f);
    currentUniverse->removeObject(display);
    delete display;
}

}  // namespace audio_session_test
