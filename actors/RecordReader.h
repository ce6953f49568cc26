// The cursor over a server attribute record that the NPC and player record readers share, and
// the image-name rules both apply.
//
// A record comes from the server, so every read is bounded by the record's end: a value cut short
// reads its missing characters as code 0 (value -32), a text whose length runs past the end takes
// what is there, and a length below 0 counts as 0. Nothing here reads outside the given bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/FileSystem.h"
#include "base/TString.h"

namespace record_reading {

struct RecordReader {
    const unsigned char* bytes;
    int length;
    int pos = 0;

    int remaining() const { return pos < length ? length - pos : 0; }
    // One unsigned comparison bounds both ends (a negative position wraps far above the length).
    int code(int at) const {
        return static_cast<unsigned>(at) < static_cast<unsigned>(length) ? bytes[at] : 0;
    }
    // The next character as a number (code - 32), consumed.
    int byte() { return code(pos++) - 32; }
    int number2() {
        const int high = byte();
        return high * 128 + byte();
    }
    int number3() {
        const int high = number2();
        return high * 128 + byte();
    }
    // Groups of 7 bits computed in 32 bits: the first character's 32 << 28 vanishes.
    uint32_t number5() {
        uint32_t value = static_cast<uint32_t>(code(pos++)) << 28;
        for (int shift = 21; shift >= 0; shift -= 7) value += static_cast<uint32_t>(byte()) << shift;
        return value;
    }
    double halfByte() { return byte() / 2.0; }
    // (n >> 1) / 16 tiles, negative when bit 0 is set.
    double pixelCoordinate() {
        const int n = number2();
        const double value = (n >> 1) / 16.0;
        return (n & 1) ? -value : value;
    }
    // count characters (none for a count below 1), fewer when the record ends first.
    TString chars(int count) {
        if (count <= 0 || pos >= length) return {};
        if (count > length - pos) count = length - pos;
        TString text(reinterpret_cast<const char*>(bytes + pos), count);
        pos += count;
        return text;
    }
    bool charsEqual(int count, const TString& other) const {
        if (count > length - pos) count = length - pos;
        if (count < 0) count = 0;
        return other.length() == count && (count == 0 || std::memcmp(other.text(), bytes + pos, count) == 0);
    }
    // A length character, then that many characters.
    TString text() { return chars(byte()); }
    // A two-character length (number2), then that many characters.
    TString longText() { return chars(number2()); }
    void skip(int count) {
        if (count > 0 && pos < length) pos = count > length - pos ? length : pos + count;
    }
    // Skips a text without making it.
    void skipText() { skip(byte()); }
};

// A name that is its own lower-case file title (no folder, no extension, no capitals) gets the
// default extension.
inline TString withDefaultExtension(const TString& name, const char* extension) {
    if (name.isEmpty() || getLowerFileTitle(name) != name) return name;
    TString result(name);
    result += extension;
    return result;
}

inline TString numberedImage(const char* stem, int n) {
    TString name(stem);
    name += TString(n);
    name += ".png";
    return name;
}

// The short form is a built-in image 1..last and the power; the long form a power offset by
// longOffset and an image name.
inline void readWeaponImage(RecordReader& in, const char* stem, int last, int longOffset, TString& image,
                            int& power) {
    const int p = in.byte();
    if (p < 10) {
        power = p;
        image = (p >= 1 && p <= last) ? numberedImage(stem, p) : TString();
        return;
    }
    power = p - longOffset;
    image = withDefaultExtension(in.text(), ".gif");
}

// A sword (or shield) record of a player or NPC: its image and its power.
template <class Actor>
void readSwordOrShield(RecordReader& in, Actor& actor, bool sword) {
    int power = 0;
    if (sword) {
        readWeaponImage(in, "sword", 4, 30, actor.sword, power);
        actor.setSwordPower(power);
    } else {
        readWeaponImage(in, "shield", 3, 10, actor.shield, power);
        actor.setShieldPower(power);
    }
}

// An animation record: the name, then after a comma its parameters.
template <class Actor>
void setAniFromRecord(Actor& actor, const TString& text) {
    const int comma = text.indexOf(',');
    if (comma < 0) {
        actor.setAni(text, TString());
    } else {
        actor.setAni(text.subString(0, comma), text.subString(comma + 1));
    }
}

}  // namespace record_reading
