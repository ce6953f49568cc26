// The sound player and the sound effect: the two classes all sound output goes through.
//
// TSoundPlayer is the one player of the process (the sound manager, SoundManager.h, makes it on
// the first request and never deletes it): it plays music and makes effects. TSoundEffect is one
// loaded sound, named after its file (the lower-case file name, the key of the manager's table).
// The base classes answer every operation harmlessly (nothing, false, -1, null); the OpenAL forms
// play effects through the effect engine (SoundEffectEngine.h) and music through a
// BackgroundTrackMgr.
//
// Scales: integer volumes run 0..100, integer pans -100 (left) .. 100 (right). An effect's pan
// becomes a source position from x = -2 to 2 while the listener stands at (0, 0, 1), under
// OpenAL's default distance model: a fully panned sound is also quieter than a centred one (about
// 2.5 dB in a stereo mix), and a stereo file is not panned at all.
//
// MIDI has no synthesiser here and streams ("://") are not fetched: such music keeps the
// player's bookkeeping (isMusicPlaying answers true until stopMusic, as for a file that cannot
// be opened) and logs one line per name.
//
// Game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/THashListObject.h"
#include "base/TString.h"
#include "scriptlib/Geometry.h"

class BackgroundTrackMgr;
class TSoundEffect;

class TSoundPlayer {
public:
    virtual ~TSoundPlayer() = default;

    virtual void init() = 0;
    virtual void shutdown() = 0;
    virtual bool canPlayMusic() { return false; }
    // Volume 0..100.
    virtual void playMusic(const TString& fileName, bool looped, int volume) {}
    virtual void updateMusic() {}
    virtual bool isMusicPlaying() { return false; }
    virtual void stopMusic() {}
    virtual void stopMidi() {}
    virtual float getMusicPosition() { return -1.0f; }
    virtual float getMusicLength() { return -1.0f; }
    virtual void setMusicVolume(int volume) {}
    virtual void setMusicVolumeAndPan(int volume, int pan) {}
    virtual void setMidiVolume(int volume) {}
    virtual bool canPlaySoundEffects() { return false; }
    // A new effect for the file, not loaded; the caller owns it. Default: null.
    virtual TSoundEffect* createSoundEffect(const TString& fileName) { return nullptr; }
    virtual void set3DPosition(const Point3F& position, const Point3F& velocity, const Point3F& forward,
                               const Point3F& up) {}

    bool initialised = false;
    // Nothing sets it; init runs only while it is false too.
    bool initBlocked = false;
    // The music that plays or waits for its file (written by the sound manager).
    TString musicFileName;
    bool musicLooped = false;
};

class TSoundEffect : public THashListObject {
public:
    // Named getLowerFileName of the file.
    explicit TSoundEffect(const TString& fileName);
    ~TSoundEffect() override = default;

    virtual void unload() = 0;
    // The engine's result (0 on success); success is judged by isLoaded.
    virtual int load() = 0;
    virtual bool isLoaded() = 0;
    virtual void play() = 0;
    virtual bool hasChannel() { return channel >= 0; }
    virtual bool isPlaying() { return false; }
    // Volume 0..100, pan -100..100.
    virtual void setVolumeAndPan(int volume, int pan) {}
    virtual void set3DPosition(const Point3F& position, const Point3F& velocity, int volume) {}
    virtual void stop(bool keepLooping) = 0;
    virtual float getLength() { return -1.0f; }

    TString fileName;
    int32_t channel = -1;
    bool looped = false;
    // Waits for its file to arrive from the server.
    bool pending = false;
    double pan = 0.0;
    double volume = 1.0;
};

class TSoundPlayerOpenAL final : public TSoundPlayer {
public:
    TSoundPlayerOpenAL();
    ~TSoundPlayerOpenAL() override;

    void init() override;
    void shutdown() override;
    bool canPlayMusic() override;
    void playMusic(const TString& fileName, bool looped, int volume) override;
    void updateMusic() override;
    bool isMusicPlaying() override { return musicPlaying; }
    void stopMusic() override;
    void stopMidi() override { stopMusic(); }
    void setMusicVolume(int volume) override;
    void setMusicVolumeAndPan(int volume, int pan) override { setMusicVolume(volume); }
    bool canPlaySoundEffects() override { return true; }
    TSoundEffect* createSoundEffect(const TString& fileName) override;

    // The manager of the track that plays; null for none (also for MIDI and streams).
    BackgroundTrackMgr* musicManager() const { return musicManager_.get(); }

    bool musicPlaying = false;

private:
    std::unique_ptr<BackgroundTrackMgr> musicManager_;
};

class TSoundEffectOpenAL final : public TSoundEffect {
public:
    explicit TSoundEffectOpenAL(const TString& fileName) : TSoundEffect(fileName) {}
    ~TSoundEffectOpenAL() override;

    void unload() override;
    int load() override;
    bool isLoaded() override { return effectId != 0; }
    void play() override;
    bool hasChannel() override { return playing; }
    void setVolumeAndPan(int volume, int pan) override;
    void stop(bool keepLooping) override;

    bool playing = false;
    // The effect engine's id; 0: not loaded.
    uint32_t effectId = 0;
};

// The mixer rate the player starts the engine at, and where it puts the listener.
inline constexpr float kSoundMixerRate = 44100.0f;
