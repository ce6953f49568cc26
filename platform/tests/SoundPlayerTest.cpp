// The sound player and its effects over the loopback device, and the music track: levels and pans
// as the mix hears them, the player's life, buffer sizes, looping and stopping at the end.
#include <AL/al.h>

#include <iostream>

#include "platform/BackgroundTrackMgr.h"
#include "platform/tests/SoundTestSupport.h"

namespace sound_player_test {

using namespace sound_test;

// Effects played through a player over the loopback device. TearDown runs before the members are
// destroyed, so the player still exists while the sound layer is shut down, and effects held in a
// test's own scope are gone by then.
class SoundPlayerEffects : public SoundFixture {
protected:
    // The load is checked with EXPECT because gtest's ASSERT macros need a void function. A failed
    // load is reported, but the effect is still returned and the test goes on.
    std::unique_ptr<TSoundEffectOpenAL> loadedEffect(const TString& path) {
        auto effect = std::make_unique<TSoundEffectOpenAL>(path);
        effect->load();
        EXPECT_TRUE(effect->isLoaded());
        return effect;
    }

    TSoundPlayerOpenAL player;
};

TEST_F(SoundPlayerEffects, VolumeAndPanBecomeGainAndSourcePosition) {
    player.init();
    const TString path = toneFile("pan.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.1);
    auto effect = loadedEffect(path);
    struct Row {
        int volume;
        int pan;
        float gain;
        float x;
    } rows[] = {{100, -100, 1.0f, -2.0f}, {50, 0, 0.5f, 0.0f}, {25, 50, 0.25f, 1.0f}};
    // Volume maps to gain as volume / 100 and pan to x as pan / 50, so volume 25 with pan 50 gives
    // gain 0.25 and x 1.0.
    for (const Row& row : rows) {
        effect->setVolumeAndPan(row.volume, row.pan);
        // The starting values match no expected result, so a query that writes nothing fails the
        // comparison.
        float gain = -1;
        float x = -9;
        float y = -9;
        float z = -9;
        alGetSourcef(effect->effectId, AL_GAIN, &gain);
        alGetSource3f(effect->effectId, AL_POSITION, &x, &y, &z);
        EXPECT_FLOAT_EQ(gain, row.gain) << row.volume;
        EXPECT_FLOAT_EQ(x, row.x) << row.pan;
        EXPECT_EQ(y, 0.0f);
        EXPECT_EQ(z, 0.0f);
    }
    float lx = -9;
    float ly = -9;
    float lz = -9;
    // The listener stands one unit in front of the sources' plane. A centred source is therefore 1
    // away, and a fully panned one at x = 2 is sqrt(4 + 1), about 2.24, away.
    alGetListener3f(AL_POSITION, &lx, &ly, &lz);
    EXPECT_EQ(lx, 0.0f);
    EXPECT_EQ(ly, 0.0f);
    EXPECT_EQ(lz, 1.0f);
}

// The pan as the ear hears it: one side, the other, or both alike; a fully panned sound stands
// farther from the listener and is quieter than a centred one.
TEST_F(SoundPlayerEffects, PanPutsAMonoEffectIntoOneChannel) {
    player.init();
    const TString path = toneFile("side.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0.5);
    auto effect = loadedEffect(path);
    struct Heard {
        double left;
        double right;
    };
    // Plays one shared effect from a fresh start at each pan. The tone lasts 0.5 s and only 0.3 s
    // is rendered, so it cannot end inside the measured window of 0.05 to 0.25 s, which also
    // leaves out the onset. The stop readies the effect for the next call.
    auto heard = [&](int pan) {
        effect->setVolumeAndPan(100, pan);
        effect->play();
        const std::vector<int16_t> mix = render(0.3);
        saveMix("pan_" + std::to_string(pan), mix);
        effect->stop(false);
        return Heard{rms(mix, 0, framesOf(0.05), framesOf(0.25)),
                     rms(mix, 1, framesOf(0.05), framesOf(0.25))};
    };
    const Heard left = heard(-100);
    const Heard right = heard(100);
    const Heard centre = heard(0);
    EXPECT_GT(left.left, 1000.0);
    // -20 dB is a tenth of the amplitude. A wholly silent far channel gives minus infinity, which
    // passes too.
    EXPECT_LT(20 * std::log10(left.right / left.left), -20.0);
    EXPECT_GT(right.right, 1000.0);
    EXPECT_LT(20 * std::log10(right.left / right.right), -20.0);
    EXPECT_NEAR(centre.left / centre.right, 1.0, 0.01);
    // Only the direction is asserted; the exact ratio is printed for information.
    const double ratio = left.left / centre.left;
    EXPECT_LT(ratio, 1.0);
    std::cout << "fully panned / centred level: " << ratio << " (" << 20 * std::log10(ratio) << " dB)\n";
}

TEST_F(SoundPlayerEffects, InitOnceUntilShutdown) {
    player.init();
    // A second init while initialised must not open the device again, so the count stays at 1.
    // After a shutdown the next init opens it anew and the count becomes 2.
    player.init();
    EXPECT_EQ(loopback.opens(), 1);
    EXPECT_TRUE(player.initialised);
    player.shutdown();
    EXPECT_FALSE(player.initialised);
    EXPECT_FALSE(effectEngineHasContext());
    player.init();
    EXPECT_EQ(loopback.opens(), 2);
    EXPECT_TRUE(effectEngineHasContext());
}

TEST_F(SoundPlayerEffects, StopEndsALoopingEffectWhateverKeepLoopingSays) {
    player.init();
    const TString path = toneFile("stop.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.1);
    for (bool keepLooping : {true, false}) {
        auto effect = loadedEffect(path);
        effect->looped = true;
        effect->play();
        // 0.25 s is more than two passes of the 0.1 s tone, so the effect is really looping when
        // it is stopped.
        render(0.25);
        effect->stop(keepLooping);
        EXPECT_FALSE(effect->hasChannel());
        const std::vector<int16_t> mix = render(0.1);
        // The first 10 ms after the stop are not measured, which leaves room for a short fade in
        // the mixer.
        EXPECT_LT(rmsBoth(mix, framesOf(0.01), mix.size() / 2), 1.0) << keepLooping;
    }
}

TEST_F(SoundPlayerEffects, AnswersKeptFromTheBaseClasses) {
    player.init();
    auto effect = loadedEffect(toneFile("short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.05));
    effect->play();
    // Four times the length of the tone, so it has ended by itself before the checks.
    render(0.2);
    // A sound that ended by itself keeps its channel until stopped; it is never "playing".
    EXPECT_TRUE(effect->hasChannel());
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_EQ(effect->getLength(), -1.0f);
    EXPECT_EQ(player.getMusicPosition(), -1.0f);
    EXPECT_EQ(player.getMusicLength(), -1.0f);
    // Unloading, unlike reaching the end, gives the channel back.
    effect->unload();
    EXPECT_FALSE(effect->hasChannel());
    // Not loaded: nothing changes.
    effect->play();
    EXPECT_FALSE(effect->hasChannel());
}

// --- music ---

TEST(MusicBufferSizes, HalfASecondWithinTheLimits) {
    struct Row {
        int rate;
        int channels;
        int bytes;
        int frames;
    } rows[] = {
        {44100, 2, 65536, 16384},  // 88 200 bytes for 0.5 s, limited
        {8000, 1, 16384, 8192},    // 8 000 bytes, raised
        {22050, 1, 22050, 11025},  // within the limits; whole frames
        {48000, 1, 48000, 24000}, {0, 2, 16384, 4096},
    };
    // Half a second of 16-bit samples takes rate x channels bytes, held between 16384 and 65536.
    // Frames are bytes / (2 x channels): 65536 bytes of stereo make 16384 frames. A rate of 0 ends
    // at the lower limit.
    for (const Row& row : rows) {
        const MusicBufferSize size = musicBufferSizeFor(row.rate, row.channels);
        EXPECT_EQ(size.bytes, row.bytes) << row.rate << " Hz x " << row.channels;
        EXPECT_EQ(size.frames, row.frames) << row.rate << " Hz x " << row.channels;
    }
}

// Drives the music track directly on the effect engine, without a player. The test itself must run
// the music step, which play() does.
class MusicTrack : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that function, so without this check the
        // engine would be started in a skipped test.
        if (IsSkipped()) return;
        ASSERT_EQ(effectEngineInit(44100), kEffectOk);
    }
    void TearDown() override {
        // The track must go first: the base TearDown tears down the engine, and the track's
        // destructor should run while that is still up.
        track.reset();
        SoundFixture::TearDown();
    }

    // Renders with the music step between frames of 20 ms.
    std::vector<int16_t> play(double seconds) {
        std::vector<int16_t> mix;
        const int step = framesOf(0.02);
        // Whole steps only, so the mix can be up to one step longer than asked. The update comes
        // before each render, so the track is serviced before the first frame is mixed.
        for (int done = 0; done < framesOf(seconds); done += step) {
            track->update();
            loopback.render(step, mix);
        }
        return mix;
    }

    std::unique_ptr<BackgroundTrackMgr> track = std::make_unique<BackgroundTrackMgr>();
};

TEST_F(MusicTrack, AShortTrackIsDecodedOnceAndLoopsWithoutGaps) {
    const TString path = toneFile("short.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 0.3);
    // 0.3 s of 16-bit stereo is 13230 frames or 52920 bytes, less than one 65536-byte buffer.
    ASSERT_EQ(track->addTrack(path, false, false), 0);
    EXPECT_TRUE(track->loadsAtOnce());
    ASSERT_EQ(track->startPlayback(), 0);
    const std::vector<int16_t> mix = play(2.0);
    saveMix("music_short_loop", mix);
    // The tone makes 440 x 0.3 = 132 whole cycles, so the end meets the start smoothly and a
    // longer silence can only be a gap. The search begins at frame 0, so a late start counts as
    // well.
    EXPECT_LE(longestSilentRun(mix, 0, mix.size() / 2), static_cast<size_t>(framesOf(0.01)));
    // By 1.8 s the track has gone round six times; sound here shows that the looping has not run
    // out.
    EXPECT_GT(rmsBoth(mix, framesOf(1.8), framesOf(2.0)), 1000.0);
}

TEST_F(MusicTrack, ALongTrackStreamsAndLoopsWithoutGaps) {
    const TString path = toneFile("long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1.5);
    ASSERT_EQ(track->addTrack(path, false, false), 0);
    // 1.5 s is 264600 bytes, just over four full buffers, so the track is refilled while it plays.
    // The 4 s below cross its end twice, at 1.5 and 3.0 s.
    EXPECT_FALSE(track->loadsAtOnce());
    EXPECT_EQ(track->bufferSize().bytes, 65536);
    ASSERT_EQ(track->startPlayback(), 0);
    const std::vector<int16_t> mix = play(4.0);
    saveMix("music_stream_loop", mix);
    EXPECT_LE(longestSilentRun(mix, 0, mix.size() / 2), static_cast<size_t>(framesOf(0.01)));
}

TEST_F(MusicTrack, StopAtEndPlaysTheTrackOnce) {
    // One length for each way of loading: 1.5 s is streamed and 0.3 s is decoded at once.
    for (const char* name : {"once.wav", "once_short.wav"}) {
        SCOPED_TRACE(name);
        const double seconds = std::string(name) == "once.wav" ? 1.5 : 0.3;
        const TString path = toneFile(name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, seconds);
        track = std::make_unique<BackgroundTrackMgr>();
        ASSERT_EQ(track->addTrack(path, false, false), 0);
        ASSERT_EQ(track->startPlayback(), 0);
        // Asked for before anything is rendered, the stop must still let the whole track sound and
        // only prevent the next pass.
        ASSERT_EQ(track->stopPlayback(true), 0);
        const std::vector<int16_t> mix = play(seconds + 1.5);
        EXPECT_GT(rmsBoth(mix, framesOf(0.05), framesOf(seconds - 0.05)), 1000.0);
        // A second pass would be heard here. For the 1.5 s track the silence is measured from 1.8
        // s to the end of the mix at about 3 s.
        EXPECT_LT(rmsBoth(mix, framesOf(seconds + 0.3), mix.size() / 2), 1.0);
    }
}

TEST_F(MusicTrack, AVolumeSetBeforeTheSourceIsTakenAtSetUp) {
    const TString path = toneFile("level.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1.5);
    // Each call starts a new track with the volume set before addTrack. The last one stays in the
    // fixture's member and is still playing for the change further down.
    auto levelAt = [&](float volume) {
        track = std::make_unique<BackgroundTrackMgr>();
        track->setVolume(volume);
        EXPECT_EQ(track->addTrack(path, false, false), 0);
        track->startPlayback();
        const std::vector<int16_t> mix = play(0.3);
        return rmsBoth(mix, framesOf(0.05), framesOf(0.3));
    };
    const double full = levelAt(1.0f);
    const double quarter = levelAt(0.25f);
    EXPECT_NEAR(quarter / full, 0.25, 0.02);
    // Set while it plays, it takes effect too.
    track->setVolume(1.0f);
    const std::vector<int16_t> mix = play(0.2);
    EXPECT_NEAR(rmsBoth(mix, framesOf(0.05), framesOf(0.2)) / full, 1.0, 0.05);
}

// A frame 2 s late lets the source run dry after its 1.1 s of buffers; the next step refills it
// and the music goes on, after a gap.
TEST_F(MusicTrack, ASourceThatRanDryStartsAgain) {
    const TString path = toneFile("stall.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 3.0);
    ASSERT_EQ(track->addTrack(path, false, false), 0);
    ASSERT_EQ(track->startPlayback(), 0);
    std::vector<int16_t> mix = play(0.5);
    // Rendering appends to the mix, so this stretch covers 0.5 to 2.5 s. The queued buffers last
    // until about 0.5 + 1.1 = 1.6 s, hence the silence expected from 2.0 s. Steps resume at 2.5 s,
    // and sound is expected from 2.7 s.
    loopback.render(framesOf(2.0), mix);  // no music step
    const std::vector<int16_t> after = play(1.0);
    mix.insert(mix.end(), after.begin(), after.end());
    saveMix("music_stall", mix);
    EXPECT_LT(rmsBoth(mix, framesOf(2.0), framesOf(2.5)), 1.0);
    EXPECT_GT(rmsBoth(mix, framesOf(2.7), framesOf(3.5)), 1000.0);
}

TEST_F(MusicTrack, ATrackThatCannotBeSetUpLeavesTheList) {
    struct Row {
        const char* name;
        std::string bytes;
        bool engine;
        int code;
    } rows[] = {
        {"missing", "", true, kEffectUnreadable},
        {"garbage", "garbage bytes", true, kEffectUnreadable},
        {"no_device", "", false, kEffectNoDevice},
    };
    const TString good = toneFile("good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The engine is not started again, so the row without it has to stay last.
        if (!row.engine) effectEngineTeardown();
        track = std::make_unique<BackgroundTrackMgr>();
        // Empty bytes mean no file at all while the engine runs, but the good file when it does
        // not, so that the missing device is the only reason for the failure.
        const TString path = row.bytes.empty() ? (row.engine ? str(dir.file("none.wav")) : good)
                                               : dataFile("bad.wav", row.bytes);
        EXPECT_EQ(track->addTrack(path, false, false), row.code);
        EXPECT_EQ(track->trackCount(), 0);
        // A step on the empty list must do no harm, and starting playback then reports no device
        // even in the rows where the engine runs.
        track->update();
        EXPECT_EQ(track->startPlayback(), kEffectNoDevice);
    }
}

}  // namespace sound_player_test
