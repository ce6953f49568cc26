// The byte form of the pool_shot fuzz target's input (fuzz/pool_shot.cpp), shared by the target
// and by the tests that write their cases as its seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "base/TString.h"
#include "games/pool/TBilliardCalculation.h"

namespace pool_fuzz {

// Sizes the float array, the pointer list in tableField and the byte header alike, so changing it
// moves every field behind the table and old seeds no longer read correctly.
constexpr int kTableValues = 15;

struct Input {
    bool pockets = true;
    float table[kTableValues] = {32,   35,   53,    55,   743,  392,   0.1f, 0.2f,
                                 0.5f, 0.5f, 0.25f, 0.9f, 1.0f, 0.75f, 0.2f};
    int32_t target = 0;
    float strike[4] = {0, 0, 0, 0};  // speed, angle, top spin, side spin
    TString positions;
    TString extraMoves;
};

// The table's properties in the order of its script table.
inline float* tableField(TBilliardCalculation& t, int i) {
    // The order here is the byte order of the table values, so swapping two entries changes what
    // existing inputs mean. The index is not checked: callers keep it within 0 to 14.
    float* fields[kTableValues] = {&t.ballDiameter,       &t.cornerSize,           &t.borderLeft,
                                   &t.borderTop,          &t.borderRight,          &t.borderBottom,
                                   &t.easingMove,         &t.easingBorder,         &t.sideSpinEffectBorder,
                                   &t.sideSpinEffectBall, &t.sideSpinEasingBorder, &t.sideSpinEasingBall,
                                   &t.topSpinEffectBall,  &t.sideSpinTransfer,     &t.sideSpinThrow};
    return fields[i];
}

inline void apply(const Input& in, TBilliardCalculation& t) {
    t.pocketsEnabled = in.pockets;
    for (int i = 0; i < kTableValues; ++i) *tableField(t, i) = in.table[i];
    // The loop has written the raw fields; these two values then also go through their setters,
    // before the balls are placed. The extra moves are not applied here and stay with the caller.
    t.setBallDiameter(t.ballDiameter);
    t.setCornerSize(t.cornerSize);
    t.setBallPositions(in.positions);
    t.targetBall = in.target;
    t.targetSpeed = in.strike[0];
    t.targetAngle = in.strike[1];
    t.targetTopSpin = in.strike[2];
    t.targetSideSpin = in.strike[3];
}

// Flag 1, table 60, target 4 and strike 16 make 81 bytes: the table starts at 1, the target at 61,
// the strike at 65, the text at 81.
constexpr size_t kHeaderBytes = 1 + 4 * kTableValues + 4 + 4 * 4;

inline bool read(const uint8_t* data, size_t size, Input& in) {
    if (size < kHeaderBytes) return false;
    in.pockets = (data[0] & 1) != 0;
    // Copied bytewise because offset 1 is not aligned for a float. Any bit pattern passes, NaN and
    // infinity included.
    std::memcpy(in.table, data + 1, sizeof in.table);
    std::memcpy(&in.target, data + 1 + sizeof in.table, sizeof in.target);
    std::memcpy(in.strike, data + 1 + sizeof in.table + sizeof in.target, sizeof in.strike);
    const char* text = reinterpret_cast<const char*>(data + kHeaderBytes);
    const size_t length = size - kHeaderBytes;
    const void* lineEnd = std::memchr(text, '\n', length);
    // Only the first newline splits: "ab\ncd" gives first = 2 and leaves 5 - 2 - 1 = 2 characters
    // of moves.
    const size_t first = lineEnd ? size_t(static_cast<const char*>(lineEnd) - text) : length;
    in.positions = TString(text, int(first));
    if (lineEnd) in.extraMoves = TString(text + first + 1, int(length - first - 1));
    return true;
}

inline std::string write(const Input& in) {
    std::string out(kHeaderBytes, '\0');
    out[0] = in.pockets ? 1 : 0;
    std::memcpy(&out[1], in.table, sizeof in.table);
    std::memcpy(&out[1 + sizeof in.table], &in.target, sizeof in.target);
    std::memcpy(&out[1 + sizeof in.table + sizeof in.target], in.strike, sizeof in.strike);
    out.append(in.positions.text(), size_t(in.positions.length()));
    // Without moves no newline is written, and read then leaves extraMoves as it was. Positions
    // must hold no newline themselves, or read would split there.
    if (!in.extraMoves.isEmpty()) {
        out += '\n';
        out.append(in.extraMoves.text(), size_t(in.extraMoves.length()));
    }
    return out;
}

}  // namespace pool_fuzz
