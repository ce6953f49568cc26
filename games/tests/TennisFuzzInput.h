// The byte form of the tennis inputs of the mini_games fuzz target (fuzz/mini_games.cpp), shared
// by the target and by the tests that write their cases as its seeds.
//
// After the first byte (kTennisGame), a run of operations, each an opcode byte (taken modulo kOperations) and
// its operands:
//   number write   property index byte (modulo the table's number properties), 8-byte double
//   text write     property index byte (modulo the three texts), length byte, that many bytes
//   shoot          side byte (signed), length byte + position text, length byte + velocity
//                  text, 8-byte double time factor
//   frames         count byte: count % 32 + 1 frames of onPreRender then onRender
//   stop
// An operand cut short ends the run. Writes go through the class table as a script's would; the
// doubles may be NaN, infinite or huge.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "base/TString.h"
#include "games/GuiTennisCtrl.h"
#include "games/tests/TennisSupport.h"

namespace tennis_fuzz {

// The first byte of a mini_games input that chooses tennis; the run follows it.
constexpr uint8_t kTennisGame = 'T';

enum Operation : uint8_t { kWriteNumber, kWriteText, kShoot, kFrames, kStop, kOperations };

inline const char* const kTextProperties[] = {"shadowimage", "ballimage", "moveeffect"};
constexpr size_t kNumberCount = sizeof tennis_support::kNumberProperties / sizeof(const char*);
constexpr size_t kTextCount = sizeof kTextProperties / sizeof(const char*);

// Writes a run.
class Writer {
public:
    Writer& number(const char* property, double value) {
        bytes_ += char(kWriteNumber);
        bytes_ += char(indexOf(tennis_support::kNumberProperties, kNumberCount, property));
        appendDouble(value);
        return *this;
    }
    Writer& text(const char* property, const std::string& value) {
        bytes_ += char(kWriteText);
        bytes_ += char(indexOf(kTextProperties, kTextCount, property));
        appendText(value);
        return *this;
    }
    Writer& shoot(int side, const std::string& position, const std::string& velocity, double factor) {
        bytes_ += char(kShoot);
        bytes_ += char(side);
        appendText(position);
        appendText(velocity);
        appendDouble(factor);
        return *this;
    }
    Writer& frames(int count) {
        bytes_ += char(kFrames);
        bytes_ += char(count - 1);
        return *this;
    }
    Writer& stop() {
        bytes_ += char(kStop);
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    static size_t indexOf(const char* const* names, size_t count, const char* name) {
        for (size_t i = 0; i < count; ++i)
            if (std::strcmp(names[i], name) == 0) return i;
        return 0;
    }
    void appendDouble(double value) {
        char raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        bytes_.append(raw, sizeof raw);
    }
    void appendText(const std::string& value) {
        const size_t length = value.size() > 255 ? 255 : value.size();
        bytes_ += char(length);
        bytes_.append(value, 0, length);
    }
    std::string bytes_;
};

// Plays a run on the control; afterFrame runs after every frame (the fuzz target checks there).
inline void play(GuiTennisCtrl& control, const uint8_t* data, size_t size,
                 const std::function<void(const GuiTennisCtrl&)>& afterFrame) {
    size_t at = 0;
    auto byte = [&](uint8_t& out) {
        if (at >= size) return false;
        out = data[at++];
        return true;
    };
    auto number = [&](double& out) {
        if (size - at < sizeof out) return false;
        std::memcpy(&out, data + at, sizeof out);
        at += sizeof out;
        return true;
    };
    auto text = [&](TString& out) {
        uint8_t length = 0;
        if (!byte(length) || size - at < length) return false;
        out = TString(reinterpret_cast<const char*>(data + at), int(length));
        at += length;
        return true;
    };
    uint8_t op = 0;
    while (byte(op)) {
        uint8_t index = 0;
        double value = 0;
        TString first;
        TString second;
        switch (op % kOperations) {
            case kWriteNumber:
                if (!byte(index) || !number(value)) return;
                control.setMemberFloat(TString(tennis_support::kNumberProperties[index % kNumberCount]),
                                       value);
                break;
            case kWriteText:
                if (!byte(index) || !text(first)) return;
                control.setMemberString(TString(kTextProperties[index % kTextCount]), first);
                break;
            case kShoot:
                if (!byte(index) || !text(first) || !text(second) || !number(value)) return;
                tennis_support::shootByScript(control, int8_t(index), first, second, value);
                break;
            case kFrames:
                if (!byte(index)) return;
                for (int i = 0; i <= index % 32; ++i) {
                    control.onPreRender();
                    control.onRender({0, 0});
                    if (afterFrame) afterFrame(control);
                }
                break;
            default:
                control.stop();
                break;
        }
    }
}

}  // namespace tennis_fuzz
