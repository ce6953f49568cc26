// The effect engine over the loopback device: what a file becomes in its buffer, the result codes,
// what plays in the mix, and that sources and buffers are given back.
#include <AL/al.h>
#include <AL/alc.h>

#include "platform/SoundFile.h"
#include "platform/tests/SoundTestSupport.h"
#include "testing/LogCapture.h"

namespace sound_effect_engine_test {

using namespace sound_test;

class EffectEngine : public SoundFixture {};

// The ids that the engine gives out are used here as OpenAL source names, so a buffer is reached
// by asking its source for AL_BUFFER. The value starts at -1, which none of the properties asked
// for below can be, so a query that writes nothing fails the comparison.
ALint bufferProperty(uint32_t source, ALenum property) {
    ALint buffer = 0;
    alGetSourcei(source, AL_BUFFER, &buffer);
    ALint value = -1;
    alGetBufferi(static_cast<ALuint>(buffer), property, &value);
    return value;
}

TEST_F(EffectEngine, EightBitMonoBecomesSixteenBitSamplesOfTwiceTheSize) {
    const TString path = dataFile("eight.wav", wav8Mono({0x80, 0x00, 0xFF, 0x80, 0x81, 0x7F}, 8000));
    SoundReadStatus status = SoundReadStatus::unreadable;
    auto decoder = SoundDecoder::openFile(path, status);
    ASSERT_TRUE(decoder);
    std::vector<int16_t> samples;
    ASSERT_EQ(decodeWholeSound(*decoder, kMaxEffectBytes, samples), SoundReadStatus::ok);
    // 8-bit WAV samples are unsigned with silence at 0x80, so each becomes (byte - 128) * 256:
    // 0x00 gives -32768, 0xFF gives 127 * 256 = 32512 and 0x7F gives -256. Read as signed bytes,
    // silence would come out as -32768.
    EXPECT_EQ(samples, (std::vector<int16_t>{0, -32768, 32512, 0, 256, -256}));

    ASSERT_EQ(effectEngineInit(44100), kEffectOk);
    uint32_t id = 0;
    ASSERT_EQ(effectEngineLoad(path, id), kEffectOk);
    EXPECT_EQ(bufferProperty(id, AL_BITS), 16);
    EXPECT_EQ(bufferProperty(id, AL_CHANNELS), 1);
    // Six samples of 2 bytes each make 12, from six bytes in the file.
    EXPECT_EQ(bufferProperty(id, AL_SIZE), 12);
}

// Every file the decoder reads becomes 16-bit PCM; what the engine cannot mix is refused.
TEST_F(EffectEngine, FormatsBecomeSixteenBitOrAreRefused) {
    // The last two rows use the same 16-bit PCM as the first, so their refusal must come from the
    // three channels and the 4000 Hz rate and not from the encoding.
    struct Row {
        const char* name;
        int format;
        int rate;
        int channels;
        int code;
    } rows[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, kEffectOk},
        {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, kEffectOk},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, kEffectOk},
        {"bigendian.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1, kEffectOk},
        {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, kEffectOk},
        {"three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 3, kEffectUnsupported},
        {"slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4000, 1, kEffectUnsupported},
    };
    ASSERT_EQ(effectEngineInit(44100), kEffectOk);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TString path = toneFile(row.name, row.format, row.rate, row.channels, 0.2);
        uint32_t id = 0;
        EXPECT_EQ(effectEngineLoad(path, id), row.code);
        if (row.code != kEffectOk) {
            // A refused load leaves the id at 0, and there is no source whose buffer could be
            // queried, so the row ends here.
            EXPECT_EQ(id, 0u);
            continue;
        }
        EXPECT_EQ(bufferProperty(id, AL_BITS), 16);
        EXPECT_EQ(bufferProperty(id, AL_CHANNELS), row.channels);
        // The tone at half of full scale survives the conversion: no sample type is read as
        // another.
        ASSERT_EQ(effectEngineStart(id), kEffectOk);
        // Half of the 0.2 s tone is rendered, so the whole window lies inside the sound. The mix
        // holds two interleaved samples per frame, which is why half its size is the frame count.
        const std::vector<int16_t> mix = render(0.1);
        EXPECT_GT(rmsBoth(mix, 0, mix.size() / 2), 2000.0);
        // The tone still has 0.1 s to play. Left loaded, it would sound in the next row's mix and
        // hide a load that came out silent.
        effectEngineUnload(id);
    }
}

TEST_F(EffectEngine, BrokenAndLyingFilesGiveAShortOrFailedLoad) {
    std::string lying = wav8Mono({0x10, 0x20, 0x30, 0x40}, 8000);
    // The data chunk claims a megabyte, the file holds four bytes of it.
    lying[40] = 0;
    lying[41] = 0;
    // The size is little-endian in bytes 40 to 43, so 0x10 in the third byte means 0x10 * 65536 =
    // 1048576.
    lying[42] = 0x10;
    lying[43] = 0;
    // Thirty bytes end inside the format chunk, before a data chunk could begin.
    std::string truncated = wav8Mono({0x10, 0x20}, 8000).substr(0, 30);
    struct Row {
        const char* name;
        std::string bytes;
        int code;
        int samples;
    } rows[] = {
        {"lying.wav", lying, kEffectOk, 4},
        {"truncated.wav", truncated, kEffectUnreadable, 0},
        {"text.wav", "not a sound at all", kEffectUnreadable, 0},
        {"empty.wav", "", kEffectUnreadable, 0},
    };
    ASSERT_EQ(effectEngineInit(44100), kEffectOk);
    // The capture begins after the init, so that only lines logged by the loads are counted.
    testing_support::LogCapture log;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TString path = dataFile(row.name, row.bytes);
        uint32_t id = 0;
        EXPECT_EQ(effectEngineLoad(path, id), row.code);
        if (row.code == kEffectOk) {
            // The size follows the four samples that were really read, 8 bytes, and not the size
            // that the header claims.
            EXPECT_EQ(bufferProperty(id, AL_SIZE), row.samples * 2);
        }
    }
    // Three of the four rows fail. One line for each failed load and none for the short one make
    // three.
    EXPECT_EQ(log.texts("platform").size(), 3u);
}

TEST_F(EffectEngine, AnEffectAboveTheCapStaysUnloaded) {
    const TString path = toneFile("long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 1.0);
    SoundReadStatus status = SoundReadStatus::unreadable;
    auto decoder = SoundDecoder::openFile(path, status);
    ASSERT_TRUE(decoder);
    std::vector<int16_t> samples;
    // 8000 frames of 2 bytes: one byte less than needed is too large.
    EXPECT_EQ(decodeWholeSound(*decoder, 15999, samples), SoundReadStatus::tooLarge);
    // A sound over the cap hands back no samples at all, so a caller can't mistake the part
    // already read for a short sound.
    EXPECT_TRUE(samples.empty());
    // The refused decode may have moved the read position, so the same decoder goes back to the
    // start before the second try.
    ASSERT_TRUE(decoder->rewind());
    EXPECT_EQ(decodeWholeSound(*decoder, 16000, samples), SoundReadStatus::ok);
    EXPECT_EQ(samples.size(), 8000u);
}

TEST_F(EffectEngine, CodesWithoutEngineAndForUnknownIds) {
    // The engine is shared by the whole process, so it is torn down first to give a known state
    // without one, whatever ran before.
    effectEngineTeardown();
    const uint32_t unknown = 12345;
    struct Row {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so calls with different
        // further arguments fit into one table.
        int (*call)(uint32_t);
    } rows[] = {
        {"unload", [](uint32_t id) { return effectEngineUnload(id); }},
        {"start", [](uint32_t id) { return effectEngineStart(id); }},
        {"stop", [](uint32_t id) { return effectEngineStop(id, false); }},
        {"looping", [](uint32_t id) { return effectEngineSetLooping(id, true); }},
        {"level", [](uint32_t id) { return effectEngineSetLevel(id, 0.5f); }},
        {"position", [](uint32_t id) { return effectEngineSetPosition(id, 1, 0, 0); }},
    };
    for (const Row& row : rows) EXPECT_EQ(row.call(unknown), kEffectNotRunning) << row.name;
    ASSERT_EQ(effectEngineInit(44100), kEffectOk);
    // The same calls with the same id now answer differently: whether the engine runs is decided
    // before the id is looked up.
    for (const Row& row : rows) EXPECT_EQ(row.call(unknown), kEffectUnknownId) << row.name;
}

TEST_F(EffectEngine, ALoadBeforeInitStartsTheEngine) {
    effectEngineTeardown();
    const TString path = toneFile("early.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.1);
    uint32_t id = 0;
    ASSERT_EQ(effectEngineLoad(path, id), kEffectOk);
    // One open shows that the load itself brought the device up, once.
    EXPECT_EQ(loopback.opens(), 1);
    EXPECT_TRUE(effectEngineHasContext());
    EXPECT_NE(id, 0u);
    EXPECT_EQ(effectEngineCount(), 1);
}

TEST_F(EffectEngine, StartingAPlayingEffectRestartsIt) {
    // 0.3 s of tone: heard again from 0.2 s to 0.5 s only when the second start restarts it.
    const TString path = toneFile("restart.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0.3);
    ASSERT_EQ(effectEngineInit(44100), kEffectOk);
    uint32_t id = 0;
    ASSERT_EQ(effectEngineLoad(path, id), kEffectOk);
    ASSERT_EQ(effectEngineStart(id), kEffectOk);
    std::vector<int16_t> mix = render(0.2);
    ASSERT_EQ(effectEngineStart(id), kEffectOk);
    // This render adds 0.4 s to the 0.2 s already in the mix, so the times below count from the
    // first start.
    loopback.render(framesOf(0.4), mix);
    saveMix("effect_restart", mix);
    // Without a restart the tone would have ended at 0.3 s, so sound in this window can only come
    // from the second start. The next window begins 0.02 s after the restarted tone ends at 0.5 s.
    EXPECT_GT(rmsBoth(mix, framesOf(0.35), framesOf(0.45)), 1000.0);
    EXPECT_LT(rmsBoth(mix, framesOf(0.52), framesOf(0.6)), 1.0);
}

TEST_F(EffectEngine, ALoopingEffectGoesOnAndAPlainOneEnds) {
    const TString path = toneFile("loop.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0.1);
    ASSERT_EQ(effectEngineInit(44100), kEffectOk);
    for (bool looping : {true, false}) {
        SCOPED_TRACE(looping ? "looping" : "plain");
        uint32_t id = 0;
        ASSERT_EQ(effectEngineLoad(path, id), kEffectOk);
        ASSERT_EQ(effectEngineSetLooping(id, looping), kEffectOk);
        ASSERT_EQ(effectEngineStart(id), kEffectOk);
        const std::vector<int16_t> mix = render(0.35);
        // The tone lasts 0.1 s, so from 0.3 s on a plain effect has long ended while a looping one
        // is in its fourth pass.
        const double tail = rmsBoth(mix, framesOf(0.3), framesOf(0.35));
        if (looping) {
            EXPECT_GT(tail, 1000.0);
        } else {
            EXPECT_LT(tail, 1.0);
        }
        // The looping effect would otherwise go on into the plain row's mix and make its silent
        // tail loud.
        effectEngineUnload(id);
    }
}

TEST_F(EffectEngine, UnloadAndTeardownGiveBackSourcesAndBuffers) {
    const TString path = toneFile("give.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.1);
    ASSERT_EQ(effectEngineInit(44100), kEffectOk);
    uint32_t id = 0;
    ASSERT_EQ(effectEngineLoad(path, id), kEffectOk);
    ALint buffer = 0;
    // The buffer's name has to be read before the unload, because afterwards there is no source
    // left to ask.
    alGetSourcei(id, AL_BUFFER, &buffer);
    ASSERT_EQ(effectEngineStart(id), kEffectOk);
    // The effect is still playing here. OpenAL refuses to delete a buffer that is attached to a
    // source, so the unload has to let go of the source's hold before the buffer can disappear.
    EXPECT_EQ(effectEngineUnload(id), kEffectOk);
    EXPECT_FALSE(alIsSource(id));
    EXPECT_FALSE(alIsBuffer(static_cast<ALuint>(buffer)));
    EXPECT_EQ(effectEngineUnload(id), kEffectUnknownId);
    // Nothing plays any more.
    const std::vector<int16_t> mix = render(0.05);
    EXPECT_LT(rmsBoth(mix, 0, mix.size() / 2), 1.0);
}

// Failed loads give their source back, and the context has room for far more effects than the
// library's default of 256 sources.
TEST_F(EffectEngine, FailedLoadsFreeTheirSourcesAndManyEffectsLoad) {
    ASSERT_EQ(effectEngineInit(44100), kEffectOk);
    ALCint monoSources = 0;
    // This asks the device what the context was really given, which can differ from what was
    // requested.
    alcGetIntegerv(alcGetContextsDevice(alcGetCurrentContext()), ALC_MONO_SOURCES, 1, &monoSources);
    EXPECT_GE(monoSources, 1000);

    const TString broken = dataFile("broken.wav", "RIFF----WAVEjunk");
    testing_support::LogCapture log;
    // There are ten more failing loads than sources. If a failed load kept its source, the sources
    // would run out before the loop ends and the result code would change.
    for (int i = 0; i < kEffectMonoSources + kEffectStereoSources + 10; ++i) {
        uint32_t id = 0;
        ASSERT_EQ(effectEngineLoad(broken, id), kEffectUnreadable);
    }
    const TString good = toneFile("many.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 0.01);
    for (int i = 0; i < 300; ++i) {
        uint32_t id = 0;
        ASSERT_EQ(effectEngineLoad(good, id), kEffectOk) << i;
    }
    // Exactly 300 also shows that none of the broken loads left an entry in the count.
    EXPECT_EQ(effectEngineCount(), 300);
    // Past the context's sources a load fails with one line and leaves nothing behind.
    log.clear();
    const int room = kEffectMonoSources + kEffectStereoSources;
    int failed = 0;
    // The loop starts at the 300 effects already loaded and makes room - 300 + 5 tries, so the
    // first ones fill the context and just the last five fail.
    for (int i = effectEngineCount(); i < room + 5; ++i) {
        uint32_t id = 0;
        if (effectEngineLoad(good, id) != kEffectOk) {
            ++failed;
            EXPECT_EQ(id, 0u);
        }
    }
    EXPECT_EQ(failed, 5);
    EXPECT_EQ(effectEngineCount(), room);
    EXPECT_EQ(log.texts("platform").size(), 5u);
}

class SoundWithoutDevice : public SoundFixture {};

// One line for the run; every call answers at once and keeps its bookkeeping.
TEST_F(SoundWithoutDevice, LogsOnceAndEveryCallReturns) {
    // This failing device stands in for the fixture's working one, and its own opens() counts the
    // tries to open it.
    SoundLoopback failing(true);
    testing_support::LogCapture log;
    EXPECT_EQ(effectEngineInit(44100), kEffectNoDevice);
    EXPECT_FALSE(effectEngineHasContext());
    const TString path = toneFile("quiet.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.1);
    // The id starts at 7 so that the 0 checked below must have been written by the failed load.
    uint32_t id = 7;
    EXPECT_EQ(effectEngineLoad(path, id), kEffectNoDevice);
    EXPECT_EQ(id, 0u);
    // No effect has id 1, yet the answer is the missing device and not an unknown id, so the
    // device is considered first.
    EXPECT_EQ(effectEngineStart(1), kEffectNoDevice);
    EXPECT_EQ(effectEngineSetListenerPosition(0, 0, 1), kEffectNoDevice);
    // The load did not try the device again.
    EXPECT_EQ(failing.opens(), 1);
    EXPECT_EQ(effectEngineInit(44100), kEffectNoDevice);

    // The manager keeps its table, its music name and its waiting flags.
    playSound("quiet");
    TSoundEffect* effect = findSoundEffect("quiet.wav");
    ASSERT_NE(effect, nullptr);
    // The entry is in the table although its sound could not be loaded, so bookkeeping and
    // playback don't depend on each other.
    EXPECT_FALSE(effect->isLoaded());
    playSoundFile(toneFile("song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 0.2), true, true, 0, 1);
    EXPECT_TRUE(currentMusicFileName().endsWith("song.ogg"));
    EXPECT_TRUE(soundPlayer()->isMusicPlaying());
    updateSoundPlayer();
    // Two inits, a load, the single calls, an effect and a music request together leave one line.
    EXPECT_EQ(log.texts("platform").size(), 1u);
}

}  // namespace sound_effect_engine_test
