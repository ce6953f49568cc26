// The demo's sounds, synthesised (no recordings from elsewhere) as 16-bit mono WAV files at
// 22 050 Hz: "steps.wav", a short soft thud the local player's walk plays, and "sign.wav", a
// two-note chime the sign NPC plays when touched. The same bytes on every run.
#pragma once

#include <string>

namespace kdemo {

std::string stepsSound();
std::string signSound();

}  // namespace kdemo
