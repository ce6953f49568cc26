#include "tools/kdemo/DemoSounds.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace kdemo {

namespace {

constexpr int kRate = 22050;

void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A canonical PCM WAV file: "RIFF", the 16-byte format chunk, the data chunk.
std::string wavOf(const std::vector<int16_t>& samples) {
    std::string out;
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    out += "RIFF";
    put32(out, 36 + bytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, bytes);
    for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
    return out;
}

int16_t sample(double value) {
    return static_cast<int16_t>(std::lround(std::fmax(-1.0, std::fmin(1.0, value)) * 32767.0));
}

}  // namespace

std::string stepsSound() {
    // 80 ms: a falling low tone with a little fixed-seed noise, decaying fast.
    const int frames = kRate * 80 / 1000;
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    uint32_t noise = 12345;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        noise = noise * 1103515245u + 12345u;
        const double grain = (static_cast<double>((noise >> 16) & 0x7fff) / 16384.0 - 1.0) * 0.15;
        phase += 2 * std::numbers::pi * (140.0 - 600.0 * t) / kRate;
        samples[static_cast<size_t>(i)] = sample((0.5 * std::sin(phase) + grain) * std::exp(-t * 45.0));
    }
    return wavOf(samples);
}

std::string signSound() {
    // 450 ms: two bell-like notes (E6 then C6), each a partial an octave up fading faster.
    const int frames = kRate * 450 / 1000;
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    const double second = 0.15;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        auto note = [&](double start, double frequency) {
            if (t < start) return;
            const double u = t - start;
            v += (0.35 * std::sin(2 * std::numbers::pi * frequency * u) +
                  0.1 * std::sin(4 * std::numbers::pi * frequency * u) * std::exp(-u * 20)) *
                 std::exp(-u * 9.0);
        };
        note(0.0, 1318.5);
        note(second, 1046.5);
        samples[static_cast<size_t>(i)] = sample(v);
    }
    return wavOf(samples);
}

std::string bombLaySound() {
    // 60 ms: a high click falling to a knock, as a bomb set down on stone.
    const int frames = kRate * 60 / 1000;
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += 2 * std::numbers::pi * (900.0 - 9000.0 * t) / kRate;
        samples[static_cast<size_t>(i)] = sample(0.45 * std::sin(phase) * std::exp(-t * 70.0));
    }
    return wavOf(samples);
}

std::string bombBurstSound() {
    // 700 ms: fixed-seed noise, smoothed more as it fades so the crack dulls to a rumble, over a
    // boom falling from 90 to 40 Hz.
    const int frames = kRate * 700 / 1000;
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    uint32_t noise = 4242;
    double smooth = 0;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        noise = noise * 1103515245u + 12345u;
        const double white = static_cast<double>((noise >> 16) & 0x7fff) / 16384.0 - 1.0;
        const double keep = std::fmin(0.97, 0.3 + t * 1.5);
        smooth = keep * smooth + (1 - keep) * white;
        phase += 2 * std::numbers::pi * (90.0 - 70.0 * t) / kRate;
        const double attack = std::fmin(1.0, t / 0.004);
        samples[static_cast<size_t>(i)] =
            sample(attack * (1.6 * smooth + 0.5 * std::sin(phase)) * std::exp(-t * 5.0));
    }
    return wavOf(samples);
}

std::string bombDeathSound() {
    // 500 ms: a square-ish tone sliding down an octave and a half, fading.
    const int frames = kRate * 500 / 1000;
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += 2 * std::numbers::pi * 660.0 * std::pow(2.0, -3.0 * t) / kRate;
        const double wave = std::sin(phase) + 0.3 * std::sin(3 * phase);
        samples[static_cast<size_t>(i)] = sample(0.3 * wave * std::exp(-t * 4.0));
    }
    return wavOf(samples);
}

}  // namespace kdemo

namespace kdemo {

namespace {

// A decaying tone at `pitch` of `ms` milliseconds: a 3 ms fade-in (no click that would ring at
// every pitch), then exp(-t * decay); `wobble` Hz of amplitude rattle when not 0.
std::string poolTone(double pitch, int ms, double decay, double level, double wobble) {
    const int frames = kRate * ms / 1000;
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = std::fmin(1.0, t / 0.003);
        const double rattle = wobble > 0 ? 0.75 + 0.25 * std::sin(2 * std::numbers::pi * wobble * t) : 1.0;
        samples[static_cast<size_t>(i)] = sample(level * attack * rattle * std::exp(-t * decay) *
                                                 std::sin(2 * std::numbers::pi * pitch * t));
    }
    return wavOf(samples);
}

}  // namespace

std::vector<NamedSound> poolSounds() {
    return {
        {"billiard_pot.wav", poolTone(260.0, 300, 14.0, 0.7, 0)},
        {"billiard_roll.wav", poolTone(150.0, 900, 3.5, 0.5, 11.0)},
        {"billiard_rail.wav", poolTone(620.0, 150, 30.0, 0.7, 0)},
        {"billiard_hit.wav", poolTone(2300.0, 90, 55.0, 0.6, 0)},
    };
}

}  // namespace kdemo
