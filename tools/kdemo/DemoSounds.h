// The demo's sounds, synthesised (no recordings from elsewhere) as 16-bit mono WAV files at
// 22 050 Hz: "steps.wav", a short soft thud the local player's walk plays, and "sign.wav", a
// two-note chime the sign NPC plays when touched. The same bytes on every run.
#pragma once

#include <string>
#include <vector>

namespace kdemo {

std::string stepsSound();
std::string signSound();
// The bomb maze's sounds: a laid bomb's short click ("blastomat_laybomb.wav"), a bomb's burst
// ("blastomat_explosion.wav", a loud noise burst with a low boom) and a player's death
// ("blastomat_death.wav", a falling tone).
std::string bombLaySound();
std::string bombBurstSound();
std::string bombDeathSound();

// The pool table's sounds, synthesised the same way, each ringing at a pitch of its own so that a
// listener to the mix can tell them apart: "billiard_pot.wav" (a ball drops into a pocket, a
// hollow 260 Hz thud), "billiard_roll.wav" (it rolls down the ball return, a rattling 150 Hz
// rumble), "billiard_rail.wav" (a ball strikes a cushion, a dull 620 Hz knock) and
// "billiard_hit.wav" (two balls collide, a sharp 2 300 Hz click).
struct NamedSound {
    std::string name;
    std::string wav;
};
std::vector<NamedSound> poolSounds();

}  // namespace kdemo
