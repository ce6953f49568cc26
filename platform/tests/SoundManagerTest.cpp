// The sound manager over the loopback device: the dispatch between effects and music, the
// options, places relative to the local player, the script functions, the refresh of files that
// arrive, and the engine's interfaces as installPlatform fills them.
#include <AL/al.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "base/FileUpdates.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/AccountFunctions.h"
#include "client/settings/hooks.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "platform/BackgroundTrackMgr.h"
#include "platform/Install.h"
#include "platform/tests/SoundTestSupport.h"
#include "player/TPlayer.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "startup/EngineList.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"

namespace sound_manager_test {

using namespace sound_test;

// A game server that is connected and records what is asked of it.
// A real game-server client that does not connect, current while it lives: the files asked for
// stay in its request queues.
struct RecordingServer {
    RecordingServer() {
        const TString savedHost = server_change::targetHost;
        // The host is empty just while the client is built, which keeps it from connecting. The
        // saved value is put back at once, so code that runs later sees the host unchanged.
        server_change::targetHost = TString();
        client = std::make_unique<TClient>(nullptr, nullptr);
        server_change::targetHost = savedHost;
    }
    // Plain strings let a test compare a whole queue, order included, with one expected vector.
    static std::vector<std::string> names(const TStringList& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i) out.emplace_back(list.at(i).text());
        return out;
    }
    std::vector<std::string> requested() const { return names(*client->fileRequests); }
    std::vector<std::string> updates() const { return names(*client->updateRequests); }
    // Declared before the client, the capture is in place when the client is built and, as members
    // are destroyed in reverse order, still there when it is destroyed.
    testing_support::LogCapture quiet;
    std::unique_ptr<TClient> client;
};

float sourceGain(TSoundEffect* effect) {
    float gain = -1;
    // The cast is unchecked: the effect must not be null and must come from the OpenAL player. Its
    // effectId is the source's name. A gain of -1 is not possible in OpenAL, so it marks a failed
    // query.
    alGetSourcef(static_cast<TSoundEffectOpenAL*>(effect)->effectId, AL_GAIN, &gain);
    return gain;
}

// Pan is heard through the source's x position, at twice its value: pan -1 lies at x = -2 and pan
// 0.5 at x = 1. The start value -9 is outside that range.
float sourceX(TSoundEffect* effect) {
    float x = -9;
    float y = -9;
    float z = -9;
    alGetSource3f(static_cast<TSoundEffectOpenAL*>(effect)->effectId, AL_POSITION, &x, &y, &z);
    return x;
}

ALint sourceInt(TSoundEffect* effect, ALenum property) {
    ALint value = -1;
    alGetSourcei(static_cast<TSoundEffectOpenAL*>(effect)->effectId, property, &value);
    return value;
}

BackgroundTrackMgr* musicTrack() {
    // A dynamic_cast of a null pointer gives null, so this covers both a player that was not made
    // yet and one of another type.
    auto* player = dynamic_cast<TSoundPlayerOpenAL*>(soundPlayer());
    return player ? player->musicManager() : nullptr;
}

class SoundManager : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // rest would run without a working fixture.
        if (IsSkipped()) return;
        installEngineThrough<EngineFolder::player>();
        // callGlobal looks functions up by name in the script universe, so they have to be
        // registered before a test body runs.
        registerSoundScriptFunctions();
    }
    void TearDown() override {
        if (player_) {
            // The player leaves the list before it is deleted, so the list does not keep a
            // dangling pointer. Index 0 is where localPlayerAt put it.
            localPlayers().removeAt(0);
            delete player_;
        }
        SoundFixture::TearDown();
    }

    // The local player at world (x, y) on level (column, row) of its map, with a view of 20 x 30
    // tiles whose top left corner lies 10 tiles left of and 15 above the player.
    TPlayer& localPlayerAt(double x, double y, int column = 0, int row = 0) {
        // The fixture owns one player and TearDown deletes the one held in player_, so a test
        // calls this at most once.
        player_ = new TPlayer(1);
        localPlayers().insert(0, static_cast<TKelnoVar*>(player_));
        player_->mapX = player_->mapLevelX = column;
        player_->mapY = player_->mapLevelY = row;
        // A level is 64 tiles wide and high, and local coordinates count from its corner. World
        // (100, 200) on level (1, 3) becomes local (36, 8), with the view's corner at (26, -7).
        player_->setlocalx(x - 64.0 * column);
        player_->setlocaly(y - 64.0 * row);
        player_->viewOriginX = x - 64.0 * column - 10;
        player_->viewOriginY = y - 64.0 * row - 15;
        // The view size is in pixels at 16 to a tile: 320 / 16 = 20 tiles and 480 / 16 = 30 tiles.
        player_->viewWidth = 320;
        player_->viewHeight = 480;
        return *player_;
    }

    TPlayer* player_ = nullptr;
};

// --- dispatch ---

class SoundDispatchFirstRequest : public SoundFixture {};

TEST_F(SoundDispatchFirstRequest, VolumeZeroMakesNoPlayer) {
    // ctest runs each suite in a process of its own; in a whole run an earlier suite made one.
    if (soundPlayer()) GTEST_SKIP() << "the player exists already";
    const TString path = toneFile("first.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.1);
    // Requests with a volume of 0 or less return before a player is made, so a silenced client
    // does not open a device for them. This can be seen just once in a process, as a player stays
    // once it exists.
    EXPECT_EQ(playSoundFile(path, true, false, 0, 0), nullptr);
    EXPECT_EQ(playSoundFile(path, true, false, 0, -1), nullptr);
    EXPECT_EQ(soundPlayer(), nullptr);
    EXPECT_NE(playSoundFile(path, true, false, 0, 1), nullptr);
    EXPECT_NE(soundPlayer(), nullptr);
}

TEST_F(SoundManager, VolumeAndPanAreClampedToTheirRanges) {
    const TString path = toneFile("loud.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.3);
    TSoundEffect* effect = playSoundFile(path, true, false, -3, 7.5);
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(sourceGain(effect), 1.0f);
    EXPECT_FLOAT_EQ(sourceX(effect), -2.0f);
    // The effect stores the clamped values and not the requested -3 and 7.5, so later readers of
    // these fields get numbers within range.
    EXPECT_EQ(effect->pan, -1.0);
    EXPECT_EQ(effect->volume, 1.0);
}

TEST_F(SoundManager, ARepeatedRequestRestartsAPlainEffectAndLeavesALoopingOne) {
    const TString plain = toneFile("plain.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 1.0);
    const TString looping = toneFile("looping.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 1.0);
    TSoundEffect* a = playSoundFile(plain, true, false, 0, 1);
    TSoundEffect* b = playSoundFile(looping, true, true, 0, 1);
    ASSERT_TRUE(a && b);
    // Rendering is what moves time on in the loopback device; both sounds now stand 0.2 s into
    // their files.
    render(0.2);
    EXPECT_GT(sourceInt(a, AL_SAMPLE_OFFSET), 0);
    EXPECT_EQ(playSoundFile(plain, true, false, 0, 1), a);
    // Nothing was rendered since the request, so a restarted source stands at exactly 0. The
    // looping one can be compared for exact equality for the same reason.
    EXPECT_EQ(sourceInt(a, AL_SAMPLE_OFFSET), 0);
    // The looping one keeps its place, its level and its position.
    const ALint before = sourceInt(b, AL_SAMPLE_OFFSET);
    // This request differs in pan and volume on purpose: with the old values the checks of gain
    // and position below would pass even if they were applied again.
    EXPECT_EQ(playSoundFile(looping, true, true, 1, 0.5), b);
    EXPECT_EQ(sourceInt(b, AL_SAMPLE_OFFSET), before);
    EXPECT_FLOAT_EQ(sourceGain(b), 1.0f);
    EXPECT_FLOAT_EQ(sourceX(b), 0.0f);
    EXPECT_EQ(soundEffectCount(), 2);
}

// Which names go to the music path, and which volume option lets each through.
TEST_F(SoundManager, MusicNamesAndTheirVolumeOptions) {
    const TString ogg = toneFile("x.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 0.2);
    // The content is a plain WAV. With no extension in its name it still goes to the music path,
    // so the choice is made by name and not by what is in the file.
    const TString bare = toneFile("x", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.2);
    const TString midi = dataFile("x.mid", "MThd");
    // An http name needs both the mp3 and the radio volume above 0, as the two stream rows with
    // one of them at 0 show. A ".mid" name looks at the midi volume alone, even as a stream.
    struct Row {
        const char* name;
        TString path;
        int mp3;
        int radio;
        int midi;
        bool taken;
    } rows[] = {
        {"ogg", ogg, 100, 0, 0, true},
        {"ogg without mp3volume", ogg, 0, 100, 100, false},
        {"no extension", bare, 100, 0, 0, true},
        {"midi", midi, 0, 0, 100, true},
        {"midi without midivolume", midi, 100, 100, 0, false},
        {"stream", "http://h/x.wav", 100, 50, 0, true},
        {"stream without radiovolume", "http://h/x.wav", 100, 0, 100, false},
        {"stream without mp3volume", "http://h/x.wav", 0, 50, 100, false},
        {"midi stream", "http://h/x.mid", 0, 0, 100, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        stopAllMusic();
        // The name outlives a stop, and neighbouring rows share a path. Without clearing it, a
        // refused row would still find its own path from the row before. In the first row there
        // may be no player yet.
        if (soundPlayer()) soundPlayer()->musicFileName = TString();
        clientOptions().mp3Volume = row.mp3;
        clientOptions().radioVolume = row.radio;
        clientOptions().midiVolume = row.midi;
        // Music has no effect object to return, so the result is null whether the request was
        // taken or refused; the name and the playing state tell which it was.
        EXPECT_EQ(playSoundFile(row.path, true, false, 0, 1), nullptr);
        EXPECT_EQ(currentMusicFileName() == row.path, row.taken);
        EXPECT_EQ(soundPlayer()->isMusicPlaying(), row.taken);
        EXPECT_EQ(soundEffectCount(), 0);
    }
}

TEST_F(SoundManager, SfxVolumeZeroRefusesNewEffectsAndLeavesPlayingOnes) {
    const TString hum = toneFile("hum.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.2);
    const TString beep = toneFile("beep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.2);
    TSoundEffect* playing = playSoundFile(hum, true, true, 0, 1);
    ASSERT_NE(playing, nullptr);
    clientOptions().sfxVolume = 0;
    EXPECT_EQ(playSoundFile(beep, true, false, 0, 1), nullptr);
    EXPECT_EQ(findSoundEffect("beep.wav"), nullptr);
    // The hum is 0.2 s long and loops, so sound at 0.4 s shows that setting the option alone does
    // not stop what already plays.
    const std::vector<int16_t> mix = render(0.5);
    EXPECT_GT(rmsBoth(mix, framesOf(0.4), framesOf(0.5)), 500.0);
}

TEST_F(SoundManager, NamesResolveThroughTheIndexOrAreRequested) {
    toneFile("door.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.3);
    playSound("door");
    TSoundEffect* door = findSoundEffect("door.wav");
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->hasChannel());
    // The bare name got its ".wav" and was found in the data folder. The effect keeps the full
    // path, while the table knows it as "door.wav".
    EXPECT_TRUE(door->fileName.endsWith("data/door.wav"));

    // Offline an unknown name plays nothing.
    playSound("unknown");
    EXPECT_EQ(findSoundEffect("unknown.wav"), nullptr);

    // Connected it is requested, and plays centred at full volume when its file arrives.
    RecordingServer server;
    playSound("unknown");
    EXPECT_EQ(server.requested(), (std::vector<std::string>{"unknown.wav"}));
    TSoundEffect* waiting = findSoundEffect("unknown.wav");
    ASSERT_NE(waiting, nullptr);
    // A waiting effect is in the table and marked pending but has no channel, so callers can't
    // take a table entry as proof of sound.
    EXPECT_TRUE(waiting->pending);
    EXPECT_FALSE(waiting->hasChannel());
    toneFile("unknown.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.3);
    // Writing the file does not start anything by itself; this notice makes the waiting effect
    // load and play.
    soundFileUpdated("unknown.wav");
    EXPECT_TRUE(waiting->hasChannel());
    EXPECT_FALSE(waiting->pending);
    EXPECT_FLOAT_EQ(sourceGain(waiting), 1.0f);
    EXPECT_FLOAT_EQ(sourceX(waiting), 0.0f);
    // A file that exists is only checked for a newer version.
    playSound("door");
    EXPECT_EQ(server.updates().back(), "door.wav");
    // The request queue still holds just the unknown sound: a file at hand goes to the update
    // queue instead.
    EXPECT_EQ(server.requested().size(), 1u);
}

// --- places ---

TEST_F(SoundManager, PanAndVolumeByPlace) {
    localPlayerAt(100, 200, 1, 3);
    // Pan is the distance from the player's x divided by 20: (110 - 100) / 20 = 0.5, and 40 / 20 =
    // 2 is cut to 1. Volume falls by 0.015 a tile from the middle of the body at (101.5, 202): 8.5
    // tiles away gives 0.8725. At 70 tiles 1 - 1.05 would be negative, so it is held at 0.
    struct Row {
        const char* name;
        double x;
        double y;
        bool reverse;
        double pan;
        double volume;
    } rows[] = {
        {"10 right", 110, 202, false, 0.5, 1.0 - 0.015 * 8.5},
        {"10 right, mirrored", 110, 202, true, -0.5, 1.0 - 0.015 * 8.5},
        {"40 right, mirrored", 140, 202, true, -1.0, 1.0 - 0.015 * 38.5},
        {"10 below the body", 101.5, 212, false, 0.075, 0.85},
        {"70 left", 31.5, 202, false, -1.0, 0.0},
    };
    for (const Row& row : rows) {
        // Mirroring turns the sign of the pan; the volume of the first two rows is the same.
        clientOptions().reverseStereo = row.reverse;
        EXPECT_NEAR(soundPanAt(row.x), row.pan, 1e-6) << row.name;
        EXPECT_NEAR(soundVolumeAt(row.x, row.y), row.volume, 1e-6) << row.name;
    }
}

TEST_F(SoundManager, WithoutALocalPlayerSoundsAreCentredAndFull) {
    EXPECT_EQ(soundPanAt(50), 0.0);
    EXPECT_EQ(soundVolumeAt(50, 50), 1.0);
    // Without a player there is no view to be inside of, so visibility is false although pan and
    // volume fall back to values that would be heard.
    EXPECT_FALSE(soundPositionVisible(50, 50));
}

TEST_F(SoundManager, PositionedSoundsPlayInsideTheViewOnly) {
    localPlayerAt(100, 200, 1, 3);
    toneFile("steps.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.3);
    // Outside the view (which ends 10 tiles right of the player).
    playSoundAtPosition("steps.wav", 111, 200);
    EXPECT_EQ(findSoundEffect("steps.wav"), nullptr);
    // Inside: the data folder's file through the index (the user folder has no sounds/).
    playSoundAtPosition("Steps.wav", 105, 200);
    TSoundEffect* steps = findSoundEffect("steps.wav");
    ASSERT_NE(steps, nullptr);
    EXPECT_TRUE(steps->hasChannel());
    EXPECT_NEAR(steps->pan, 0.25, 1e-9);
    // The user folder's sounds/ comes first.
    dir.write("user/sounds/steps.wav", "");
    writeSound(dir.file("user/sounds/steps.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
               tone(22050, 1, 0.1));
    playSoundAtPosition("steps.wav", 105, 200);
    // The old pointer is still valid and shows the new path: the entry is found by its bare name
    // and takes over the file that was resolved last.
    EXPECT_TRUE(steps->fileName.endsWith("user/sounds/steps.wav"));
    // Not a number is never in view.
    playSoundAtPosition("other.wav", std::nan(""), 200);
    EXPECT_EQ(findSoundEffect("other.wav"), nullptr);
}

TEST_F(SoundManager, PositionedSoundNamesStayInsideTheFolders) {
    localPlayerAt(100, 200);
    // With a real ok.wav at hand, a check that just dropped the folder part would find a sound and
    // break the count of 0 below.
    toneFile("ok.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.1);
    testing_support::LogCapture log;
    for (const char* name : {"../ok.wav", "sounds/../../ok.wav", "/tmp/ok.wav", "..\\ok.wav", "c:ok.wav"}) {
        playSoundAtPosition(name, 100, 200);
    }
    playSoundAtPosition(TString("ok\x01.wav"), 100, 200);
    // The explicit length of 7 keeps the null character and the ".wav" behind it in the string;
    // read as a C string it would end after "ok".
    playSoundAtPosition(TString("ok\0.wav", 7), 100, 200);
    EXPECT_EQ(soundEffectCount(), 0);
    // Five names from the loop and the two with control characters give one line each.
    EXPECT_EQ(log.texts("platform").size(), 7u);
    // A name with a folder inside the user folder is taken.
    dir.write("user/sfx/ok.wav", "");
    writeSound(dir.file("user/sfx/ok.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, tone(22050, 1, 0.1));
    playSoundAtPosition("sfx/ok.wav", 100, 200);
    // The folder part picks the file, but the table entry goes by the last part of the name.
    ASSERT_NE(findSoundEffect("ok.wav"), nullptr);
    EXPECT_TRUE(findSoundEffect("ok.wav")->hasChannel());
}

// --- script functions ---

TNativeValue callGlobal(const char* name, std::vector<TNativeValue> args = {}) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(TString(name));
    // An ASSERT can't be used in a function that returns a value. The failure is recorded here,
    // and the next line returns an empty value instead of calling through a null pointer.
    EXPECT_TRUE(entry && entry->function) << name;
    return entry && entry->function ? entry->function(args) : TNativeValue();
}

TNativeValue text(const char* value) {
    return TNativeValue::ofText(TString(value));
}

TNativeValue number(double value) {
    return TNativeValue::ofNumber(value);
}

// Makes an NPC the current one for a scope, as script functions see it, and restores the previous
// one at the end. The destructor's body runs before the members are destroyed, so currentNPC does
// not point at a dead NPC.
class ScriptNpc {
public:
    ScriptNpc(double x, double y) : npc_(5), saved_(currentNPC) {
        npc_.setlocalx(x);
        npc_.setlocaly(y);
        currentNPC = static_cast<TKelnoVar*>(&npc_);
    }
    ~ScriptNpc() { currentNPC = saved_; }
    // A copy would restore currentNPC a second time when it ends, while the first might still be
    // in use.
    ScriptNpc(const ScriptNpc&) = delete;
    ScriptNpc& operator=(const ScriptNpc&) = delete;

private:
    TServerNPC npc_;
    TKelnoVar* saved_;
};

TEST_F(SoundManager, ScriptPlayFunctionsPlaceTheirSounds) {
    toneFile("sign.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.3);
    // No NPC: centred, at full volume, even without a local player.
    callGlobal("play", {text("sign")});
    TSoundEffect* sign = findSoundEffect("sign.wav");
    ASSERT_NE(sign, nullptr);
    EXPECT_TRUE(sign->hasChannel());
    EXPECT_EQ(sign->volume, 1.0);
    // The effects are known by their file names.
    EXPECT_FALSE(callGlobal("issoundplaying", {text("sign.wav")}).asBool());
    callGlobal("stopsound", {text("sign.wav")});
    EXPECT_FALSE(sign->hasChannel());

    localPlayerAt(100, 200);
    const Point2F size = TServerNPC(1).getTileSize();
    {
        // An NPC outside the view: play is silent, playlooped plays attenuated.
        ScriptNpc npc(130, 200);
        callGlobal("play", {text("sign")});
        EXPECT_FALSE(sign->hasChannel());
        callGlobal("playlooped", {text("sign")});
        EXPECT_TRUE(sign->hasChannel());
        EXPECT_TRUE(sign->looped);
        // An NPC's sound comes from the middle of its body, not from its corner, hence half of its
        // size is added.
        EXPECT_NEAR(sign->volume, soundVolumeAt(130 + size.x / 2, 200 + size.y / 2), 1e-9);
        // The NPC is at least 130 - 101.5 = 28.5 tiles from the listener, so the volume is at most
        // 1 - 0.015 * 28.5 = 0.5725.
        EXPECT_LT(sign->volume, 0.7);
        callGlobal("stopsounds", {TNativeValue::ofBool(false)});
        EXPECT_FALSE(sign->hasChannel());
    }
    // The volume given to play2 is an upper limit and not a factor: 0.3 is heard as 0.3, and 1.0
    // is lowered to what the place allows.
    struct Row {
        const char* name;
        double volume;
        bool plays;
        double heard;
    } rows[] = {
        {"quieter than the place", 0.3, true, 0.3},
        {"as loud as the place", 1.0, true, soundVolumeAt(105, 205)},
        {"silent", 0.0, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An entry left from the row before could still have its channel and level and pass the
        // checks in place of the new sound.
        removeSoundEffect("sign.wav");
        callGlobal("play2", {text("sign"), number(105), number(205), number(row.volume)});
        TSoundEffect* effect = findSoundEffect("sign.wav");
        // The silent row may leave no entry at all, so the pointer is tested before it is used.
        EXPECT_EQ(effect && effect->hasChannel(), row.plays);
        if (row.plays) {
            EXPECT_NEAR(effect->volume, row.heard, 1e-9);
            EXPECT_NEAR(effect->pan, 0.25, 1e-9);
        }
    }
    // Outside the view play2 is silent.
    removeSoundEffect("sign.wav");
    callGlobal("play2", {text("sign"), number(150), number(200), number(0.5)});
    EXPECT_EQ(findSoundEffect("sign.wav"), nullptr);
    // play3D takes "x,y,z" texts; two values read as nothing, and the sound plays unplaced.
    Point3F position{9, 9, 9};
    parsePoint3F("1,2", position);
    EXPECT_EQ(position.x + position.y + position.z, 0.0f);
    callGlobal("play3D", {text("sign"), TNativeValue::ofBool(false), text("1,2"), text("1,2,3")});
    EXPECT_TRUE(findSoundEffect("sign.wav")->hasChannel());
}

TEST_F(SoundManager, MusicPositionAndLengthReadMinusOne) {
    for (const char* name : {"musicpos", "musiclen"}) {
        TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(TString(name));
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->readFloat(nullptr), -1.0) << name;
        // The values are read before and after this call, so neither the lack of a player nor a
        // fresh one without music changes the -1.
        initSoundPlayer();
        EXPECT_EQ(entry->readFloat(nullptr), -1.0) << name;
    }
}

// --- music ---

TEST_F(SoundManager, MusicVolumeFromLeftAndRight) {
    // Pan points to the louder side: 0.5 left and 1.0 right give 50, the swapped pair -50, and
    // reverse turns the sign. The scale is a percentage on the volume, 40 at 50 percent being 20.
    // With both sides at 0 the pan is 0 too.
    struct Row {
        double left;
        double right;
        int scale;
        bool reverse;
        int volume;
        int pan;
    } rows[] = {
        {0.5, 1.0, 100, false, 87, 50}, {1.0, 0.5, 100, false, 87, -50}, {0.4, 0.4, 100, false, 40, 0},
        {0.4, 0.4, 50, false, 20, 0},   {0.5, 1.0, 100, true, 87, -50},  {0.0, 0.0, 100, false, 0, 0},
        {1.0, 1.0, 100, false, 100, 0},
    };
    for (const Row& row : rows) {
        const MusicVolumeAndPan level = musicVolumeAndPanFor(row.left, row.right, row.scale, row.reverse);
        EXPECT_EQ(level.volume, row.volume) << row.left << " " << row.right << " " << row.scale;
        EXPECT_EQ(level.pan, row.pan) << row.left << " " << row.right << " " << row.reverse;
    }
    // Through the script function, the playing track takes the volume.
    const TString song = toneFile("song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 1.5);
    playSoundFile(song, true, true, 0, 1);
    ASSERT_NE(musicTrack(), nullptr);
    callGlobal("setmusicvolume", {number(0.5), number(1.0)});
    // The first row's 87 of 100 reaches the track as a fraction of 1.
    EXPECT_FLOAT_EQ(musicTrack()->volume(), 0.87f);
}

TEST_F(SoundManager, OneMusicTrackAtATime) {
    const TString first = toneFile("first.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 0.3);
    const TString second = toneFile("second.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 0.3);
    clientOptions().mp3Volume = 50;
    playSoundFile(first, true, false, 0, 1);
    BackgroundTrackMgr* track = musicTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(track->volume(), 0.5f);
    playSoundFile(first, true, false, 0, 1);
    // Asking again for the song that is playing keeps the same track object, so the music does not
    // begin anew.
    EXPECT_EQ(musicTrack(), track);
    playSoundFile(second, true, true, 0, 1);
    EXPECT_EQ(currentMusicFileName(), second);
    EXPECT_TRUE(soundPlayer()->musicLooped);

    // A track that does not loop ends, but the music still counts as playing until stopped.
    playSoundFile(first, true, false, 0, 1);
    // The song lasts 0.3 s. The silence is measured from 0.6 s on, well after its end, and a
    // looping track would still be loud there.
    const std::vector<int16_t> mix = renderWithMusicSteps(1.0);
    EXPECT_LT(rmsBoth(mix, framesOf(0.6), framesOf(1.0)), 1.0);
    EXPECT_TRUE(callGlobal("ismusicplaying").asBool());
    callGlobal("stopmusic");
    EXPECT_FALSE(callGlobal("ismusicplaying").asBool());
    // Stopping clears the playing state but keeps the name, so a script can still read which song
    // was last.
    EXPECT_EQ(callGlobal("getMusicFilename").asText(), first);
}

TEST_F(SoundManager, MusicWaitingForItsFileStartsWhenItArrives) {
    RecordingServer server;
    const TString name = "tune.ogg";
    // With no such file at hand the name resolves to itself, and the music waits under that bare
    // name.
    playSoundFile(resolveSoundFileName(name), true, true, 0, 1);
    EXPECT_EQ(callGlobal("getMusicFilename").asText(), name);
    EXPECT_FALSE(soundPlayer()->isMusicPlaying());
    EXPECT_EQ(server.requested(), (std::vector<std::string>{"tune.ogg"}));
    toneFile("tune.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 0.3);
    soundFileUpdated(name);
    EXPECT_TRUE(soundPlayer()->isMusicPlaying());
    ASSERT_NE(musicTrack(), nullptr);
    const std::vector<int16_t> mix = renderWithMusicSteps(0.8);
    // The song is 0.3 s long, so sound after 0.5 s shows that the request to loop was kept while
    // it waited for the file.
    EXPECT_GT(rmsBoth(mix, framesOf(0.5), framesOf(0.8)), 1000.0);
}

// --- refresh and the engine's interfaces ---

TEST_F(SoundManager, AnUpdatedFileDropsALoadedEffectAndPlaysAWaitingOne) {
    const TString old = toneFile("bell.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.2);
    ASSERT_NE(playSoundFile(old, true, false, 0, 1), nullptr);
    // An effect that is already loaded holds the old samples. Dropping its entry makes the next
    // request load the new file.
    soundFileUpdated("bell.wav");
    EXPECT_EQ(findSoundEffect("bell.wav"), nullptr);

    RecordingServer server;
    // Looping, pan and volume all differ from the defaults, so the checks below tell whether the
    // request's own settings were kept until the file came.
    playSoundLoopedPanned("gong", -1, 0.5);
    TSoundEffect* gong = findSoundEffect("gong.wav");
    ASSERT_NE(gong, nullptr);
    EXPECT_TRUE(gong->pending);
    toneFile("gong.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.2);
    soundFileUpdated("gong.wav");
    EXPECT_TRUE(gong->hasChannel());
    EXPECT_TRUE(gong->looped);
    EXPECT_FLOAT_EQ(sourceGain(gong), 0.5f);
    EXPECT_FLOAT_EQ(sourceX(gong), -2.0f);
    EXPECT_EQ(sourceInt(gong, AL_LOOPING), AL_TRUE);
}

TEST_F(SoundManager, ShutdownAndTheNextRequestStartsAgain) {
    const TString path = toneFile("again.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.2);
    ASSERT_NE(playSoundFile(path, true, false, 0, 1), nullptr);
    EXPECT_EQ(loopback.opens(), 1);
    shutdownSound();
    EXPECT_EQ(soundEffectCount(), 0);
    EXPECT_FALSE(effectEngineHasContext());
    // No init is called between the shutdown and this request: the request itself opens the device
    // again, which the second open confirms.
    ASSERT_NE(playSoundFile(path, true, false, 0, 1), nullptr);
    EXPECT_EQ(loopback.opens(), 2);
}

// What the folders below reach through their interfaces once installPlatform ran.
TEST_F(SoundManager, TheEngineInterfacesReachTheManager) {
    installPlatform();
    localPlayerAt(100, 200);
    const TString a = toneFile("a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 1.0);
    toneFile("click.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 1.0);
    platformShell().playSoundAtPosition("a.wav", 100, 200);
    ASSERT_NE(findSoundEffect("a.wav"), nullptr);
    platformShell().playSoundPanned("click", 0.5f, 0.5f);
    TSoundEffect* click = findSoundEffect("click.wav");
    ASSERT_NE(click, nullptr);
    EXPECT_FLOAT_EQ(sourceX(click), 1.0f);

    // Saving the options with the effects volume at 0 silences the mix.
    clientOptions().sfxVolume = 0;
    // Setting the option leaves playing effects alone; saving the options is the step that applies
    // the new volume to them.
    saveKelnoOptions();
    const std::vector<int16_t> mix = render(0.1);
    // The first 0.01 s is left out because the mixer may still fade down from the old level there.
    EXPECT_LT(rmsBoth(mix, framesOf(0.01), mix.size() / 2), 1.0);
    clientOptions().sfxVolume = 100;

    platformShell().freeSoundResource("a.wav");
    EXPECT_EQ(findSoundEffect("a.wav"), nullptr);
    // Freeing one effect must not touch the other, which the next step also relies on.
    EXPECT_NE(findSoundEffect("click.wav"), nullptr);
    // A received ".wav" reaches the effects through the file refresh.
    notifyFileUpdated(str(dir.file("data/click.wav")), false);
    EXPECT_EQ(findSoundEffect("click.wav"), nullptr);
    platformShell().shutdownSound();
    EXPECT_FALSE(effectEngineHasContext());
}

}  // namespace sound_manager_test
