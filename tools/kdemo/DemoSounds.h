// The demo's sounds, synthesised (no recordings from elsewhere) as 16-bit mono WAV files at
// 22 050 Hz: "steps.wav", a short soft thud the local player's walk plays, and "sign.wav", a
// two-note chime the sign NPC plays when touched. The same bytes on every run.
#pragma once

#include <string>

namespace kdemo {

std::string stepsSound();
std::string signSound();
// The bomb maze's sounds: a laid bomb's short click ("blastomat_laybomb.wav"), a bomb's burst
// ("blastomat_explosion.wav", a loud noise burst with a low boom) and a player's death
// ("blastomat_death.wav", a falling tone).
std::string bombLaySound();
std::string bombBurstSound();
std::string bombDeathSound();

}  // namespace kdemo
