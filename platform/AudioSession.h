// The audio session and the voice side of the sound unit.
//
// The session records how the program's sound mixes with other audio: sound effects that mix, or
// media playback once music is to play. A desktop has no system-wide session to ask, so nobody
// else's audio is ever reported and the category only moves, once, to media playback.
//
// The voice side exists as entry points the engine calls: the microphone cannot be switched on
// (startMicrophone switches the option off again), the codec index is chosen every frame from the
// options and the players near by, and processMicrophoneSamples turns captured 16-bit samples
// into voice frames and shows their level in the "OptMicrovolumeDisplay2D" progress control. No
// capture source feeds it yet, and a frame goes nowhere.
//
// Game thread only.
#pragma once

#include <cstdint>

struct AudioSessionState {
    bool initialised = false;
    // Set at the first set-up when other audio played then (never, on a desktop).
    bool otherAudioPlaying = false;
    bool mediaCategorySet = false;
    // How many times the category was switched to media playback.
    int mediaCategorySwitches = 0;
};
AudioSessionState& audioSession();

// forMusic: music is about to play.
void setupAudioSession(bool forMusic);

// --- voice ---
// The codec index of this frame (0, 1 or 2) and the voice frame length (samples) it gives.
inline constexpr int kVoiceFrameSamples[3] = {1600, 3200, 7200};
inline constexpr int kVoiceRate = 8000;
// The voice buffer is emptied before it would grow past this many bytes.
inline constexpr int kVoiceBufferLimit = 100000;
int& voiceCodecIndex();
// The frame length now used, in samples.
int voiceFrameSamples();
// The codec for this frame from $pref::Audio::microon, choosenvoicecodec and the number of
// players within 16 tiles.
void chooseVoiceCodec();
// The rule chooseVoiceCodec applies; nearbyPlayers < 0: no network client.
int voiceCodecFor(bool microOn, int chosenCodec, int nearbyPlayers);
void startMicrophone();
void stopMicrophone();
// Captured 16-bit mono samples at the capture rate (bytes; an odd last byte is not read).
void processMicrophoneSamples(const uint8_t* data, int byteCount);
// The capture rate: 0, no capture source on this platform (tests set it).
int& microphoneCaptureRate();
// Bytes in the voice buffer.
int voiceBufferBytes();
