/*
 * Connects the sound manager to the effect engine and to BackgroundTrackMgr. The player starts and
 * tears down the engine and owns one track manager per played file, while an effect holds one
 * engine id from load() to unload(). init() has to come before effects are loaded, and id 0 turns
 * play, stop and level calls into no-ops.
 */
#include "platform/SoundPlayer.h"

#include <set>
#include <string>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "platform/AudioSession.h"
#include "platform/BackgroundTrackMgr.h"
#include "platform/SoundEffectEngine.h"

namespace {

// MIDI and streams keep their bookkeeping but make no sound: said once per name.
void reportSilentMusic(const TString& fileName, const char* why) {
    static std::set<std::string>& said = *new std::set<std::string>();
    // insert() reports false for a name already in the set, so a later call with another reason
    // stays silent too.
    if (!said.insert(std::string(fileName.text(), static_cast<size_t>(fileName.length()))).second) return;
    logFailure("Music " + fileName + " is not played: " + why, "platform");
}

}  // namespace

TSoundEffect::TSoundEffect(const TString& fileName)
    : THashListObject(getLowerFileName(fileName)), fileName(fileName) {}

// --- the player ---

TSoundPlayerOpenAL::TSoundPlayerOpenAL() = default;

TSoundPlayerOpenAL::~TSoundPlayerOpenAL() = default;

void TSoundPlayerOpenAL::init() {
    if (initialised || initBlocked) return;
    setupAudioSession(false);
    initialised = true;
    effectEngineInit(kSoundMixerRate);
    effectEngineSetListenerPosition(0, 0, 1.0f);
}

void TSoundPlayerOpenAL::shutdown() {
    if (!initialised) return;
    stopMusic();
    effectEngineTeardown();
    initialised = false;
}

bool TSoundPlayerOpenAL::canPlayMusic() {
    setupAudioSession(false);
    return !audioSession().otherAudioPlaying;
}

void TSoundPlayerOpenAL::playMusic(const TString& fileName, bool looped, int volume) {
    stopMusic();
    setupAudioSession(true);
    // Set before the early returns because stopMusic does nothing while it is false.
    musicPlaying = true;
    if (fileName.indexOf(urlMark()) >= 0) {
        reportSilentMusic(fileName, "streams are not fetched");
        return;
    }
    if (getFileExtension(fileName) == ".mid") {
        reportSilentMusic(fileName, "there is no MIDI synthesiser");
        return;
    }
    // A new manager starts without the previous track's volume, so 80 is passed on as 0.8 and 100
    // needs no call.
    musicManager_ = std::make_unique<BackgroundTrackMgr>();
    // A volume set before the source exists is taken when it is set up.
    if (volume < 100) musicManager_->setVolume(static_cast<float>(volume) / 100.0f);
    musicManager_->addTrack(fileName, false, false);
    musicManager_->startPlayback();
    if (!looped) musicManager_->stopPlayback(true);
}

void TSoundPlayerOpenAL::updateMusic() {
    if (musicManager_) musicManager_->update();
}

void TSoundPlayerOpenAL::stopMusic() {
    if (!musicPlaying) return;
    if (musicManager_) {
        musicManager_->stopPlayback(false);
        musicManager_.reset();
    }
    musicPlaying = false;
}

void TSoundPlayerOpenAL::setMusicVolume(int volume) {
    if (musicManager_ && musicPlaying) musicManager_->setVolume(static_cast<float>(volume) / 100.0f);
}

TSoundEffect* TSoundPlayerOpenAL::createSoundEffect(const TString& fileName) {
    return new TSoundEffectOpenAL(fileName);
}

// --- the effect ---

TSoundEffectOpenAL::~TSoundEffectOpenAL() {
    unload();
}

void TSoundEffectOpenAL::unload() {
    // Clearing the id makes a second unload harmless; load() and the destructor both rely on that.
    if (effectId != 0) {
        effectEngineUnload(effectId);
        effectId = 0;
    }
    playing = false;
}

int TSoundEffectOpenAL::load() {
    unload();
    return effectEngineLoad(fileName, effectId);
}

void TSoundEffectOpenAL::play() {
    if (effectId == 0) return;
    // Looping is handed over before the start, so the sound begins with the right mode.
    effectEngineSetLooping(effectId, looped);
    effectEngineStart(effectId);
    // Means started and not stopped since: a sound that ends by itself does not clear it.
    playing = true;
}

void TSoundEffectOpenAL::setVolumeAndPan(int volume, int pan) {
    if (effectId == 0) return;
    effectEngineSetLevel(effectId, static_cast<float>(volume) / 100.0f);
    // The pan is doubled on its way to a position: -50 becomes x = -1 and 100 becomes x = 2.
    effectEngineSetPosition(effectId, static_cast<float>(pan + pan) / 100.0f, 0, 0);
}

void TSoundEffectOpenAL::stop(bool) {
    if (effectId == 0) return;
    effectEngineStop(effectId, false);
    playing = false;
}
