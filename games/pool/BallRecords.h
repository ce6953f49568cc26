// The two texts that carry a pool table between the physics, the scripts and the control.
//
// A ball record is "index:x:y;" with each coordinate in the one-decimal form (TString::
// fromOneDecimal: truncated, never rounded). A ball-position string is one record per ball; a
// move list is frames of move records, "p:<index>;" pot records right after the move of the ball
// that dropped, and "w;" at the end of each frame.
//
// Everything read here comes from scripts or servers: records beyond kMaxBalls are dropped (one
// "games" log line per text), numbers saturate, and no coordinate that is not finite is handed on.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TString.h"

namespace pool {

// Balls a table or a control takes from one text; records past it are ignored.
inline constexpr int kMaxBalls = 64;

// Appends v exactly as TString::fromOneDecimal(v) writes it, without a temporary text: the
// physics writes thousands of coordinates per shot.
void appendCoordinate(TString& out, float v);
// "index:x:y;".
void appendBallRecord(TString& out, int32_t index, float x, float y);

struct BallRecord {
    int32_t index = -1;
    float x = 0.0f;
    float y = 0.0f;
};

// A text number as a table coordinate: narrowed to float with saturation; NaN and infinities
// read as 0.
float coordinateOf(double value);

// The records of a ball-position string: split at ";" and each record at ":"; a missing index
// reads -1, a missing coordinate 0. At most kMaxBalls records.
std::vector<BallRecord> readBallRecords(const TString& text);

// One parsed entry of a move list.
struct TBilliardMove {
    enum Kind : int32_t { kNone = -1, kFrameEnd = 0, kPot = 1, kMove = 2 };
    int32_t kind = kNone;
    int32_t ball = -1;
    float x = 0.0f;
    float y = 0.0f;
};

// The move list as records, replacing `out`: entries end at "," or ";", fields split at ":";
// "w" a frame end, "p" a pot of the second field's ball, anything else a move of the first
// field's ball to the second and third. At most one record per byte of the text.
void parseMoves(const TString& text, std::vector<TBilliardMove>& out);

}  // namespace pool
