/*
 * Converts ball positions and move lists between numbers and text. On the way out, digits are
 * written backwards into a scratch array, copied forward into a stack buffer, and the finished
 * text is appended in one call. On the way in, text is split into entries and each entry into
 * fields, and each coordinate passes through one conversion that turns non-finite numbers into 0.
 * Nothing is kept between calls except the separator and marker strings.
 */
#include "games/pool/BallRecords.h"

#include <cmath>
#include <cstdint>

#include "base/Log.h"
#include "base/TStringList.h"
#include "scriptlib/Geometry.h"

namespace pool {

namespace {

// Writes the decimal digits of n before `end`; returns where they start.
char* writeDigits(char* end, uint32_t n) {
    // The body runs before the test, so 0 still yields one digit; digits come out lowest first,
    // hence the backward fill.
    do {
        *--end = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    return end;
}

// Room for one coordinate: a sign, ten digits, a point and a tenth.
constexpr int kCoordinateRoom = 16;

// The one-decimal form of v at `at`, as TString::fromOneDecimal writes the widened value (the
// integer part truncated and capped, the tenths truncated, a zero never signed); returns the end.
char* writeCoordinate(char* at, float v) {
    double value = v;
    if (std::isnan(value)) value = 0;
    const bool negative = value < 0;
    if (negative) value = -value;
    double whole = std::trunc(value);
    if (whole > 2147483647.0) whole = 2147483647.0;
    // For 3.27 this is trunc(32.7 - 30) = 2. When the whole part was capped above, the difference
    // can be huge or infinite, and the clamp to 9 keeps it a single digit.
    double tenths = std::trunc(value * 10 - whole * 10);
    if (!(tenths > 0)) tenths = 0;
    if (tenths > 9) tenths = 9;
    // Decided after truncation: -0.04 leaves whole 0 and tenths 0, so it is written as 0 without a
    // sign.
    const bool signedText = negative && !(whole == 0 && tenths == 0);
    if (signedText) *at++ = '-';
    char digits[12];
    char* end = digits + sizeof digits;
    char* first = writeDigits(end, static_cast<uint32_t>(whole));
    while (first < end) *at++ = *first++;
    // A zero tenth drops the point as well, so 5.0 is written as 5.
    if (tenths > 0) {
        *at++ = '.';
        *at++ = static_cast<char>('0' + static_cast<int>(tenths));
    }
    return at;
}

void logDroppedRecords(int count) {
    TString line;
    line.format(false, "pool: %d ball records past the limit of %d ignored", count, kMaxBalls);
    logFailure(line, "games");
}

}  // namespace

void appendCoordinate(TString& out, float v) {
    char text[kCoordinateRoom];
    out.append(text, static_cast<int>(writeCoordinate(text, v) - text));
}

void appendBallRecord(TString& out, int32_t index, float x, float y) {
    // One append per record: the physics writes a record for every ball that moves in a cycle.
    char text[12 + 2 * kCoordinateRoom + 3];
    char digits[12];
    char* end = digits + sizeof digits;
    // Negated as unsigned because -2147483648 has no positive int32_t counterpart; its magnitude
    // still fits uint32_t.
    const uint32_t magnitude = index < 0 ? 0u - static_cast<uint32_t>(index) : static_cast<uint32_t>(index);
    char* first = writeDigits(end, magnitude);
    char* at = text;
    if (index < 0) *at++ = '-';
    while (first < end) *at++ = *first++;
    *at++ = ':';
    at = writeCoordinate(at, x);
    *at++ = ':';
    at = writeCoordinate(at, y);
    *at++ = ';';
    out.append(text, static_cast<int>(at - text));
}

float coordinateOf(double value) {
    if (!std::isfinite(value)) return 0.0f;
    return narrowToFloat(value);
}

std::vector<BallRecord> readBallRecords(const TString& text) {
    // Allocated once and never destroyed, so the reference stays valid while other statics are
    // torn down.
    static const TString& kRecordSeparator = *new TString(";");
    static const TString& kFieldSeparator = *new TString(":");
    std::vector<BallRecord> records;
    TStringList entries;
    entries.tokenize(text, kRecordSeparator);
    const int count = entries.count();
    for (int i = 0; i < count; ++i) {
        if (static_cast<int>(records.size()) == kMaxBalls) {
            // Entry i itself is among the ignored: with 70 entries the loop stops at i = 64 and
            // reports 6.
            logDroppedRecords(count - i);
            break;
        }
        TStringList fields;
        fields.tokenize(entries.get(i), kFieldSeparator);
        BallRecord record;
        record.index = fields.get(0).toInt();
        record.x = coordinateOf(fields.get(1).toDouble());
        record.y = coordinateOf(fields.get(2).toDouble());
        records.push_back(record);
    }
    return records;
}

void parseMoves(const TString& text, std::vector<TBilliardMove>& out) {
    static const TString& kRecordSeparators = *new TString(",;");
    static const TString& kFieldSeparator = *new TString(":");
    static const TString& kFrameEnd = *new TString("w");
    static const TString& kPot = *new TString("p");
    out.clear();
    TStringList entries;
    entries.tokenize(text, kRecordSeparators);
    const int count = entries.count();
    // Each entry yields exactly one record, so the loop never has to grow the vector.
    out.reserve(static_cast<size_t>(count));
    TStringList fields;
    for (int i = 0; i < count; ++i) {
        fields.clear();
        fields.tokenize(entries.get(i), kFieldSeparator);
        const TString first = fields.get(0);
        TBilliardMove move;
        if (first == kFrameEnd) {
            move.kind = TBilliardMove::kFrameEnd;
        } else if (first == kPot) {
            move.kind = TBilliardMove::kPot;
            move.ball = fields.get(1).toInt();
        } else {
            // Any other first field lands here: 3:120.5:88 moves ball 3 to (120.5, 88).
            move.kind = TBilliardMove::kMove;
            move.ball = first.toInt();
            move.x = coordinateOf(fields.get(1).toDouble());
            move.y = coordinateOf(fields.get(2).toDouble());
        }
        out.push_back(move);
    }
}

}  // namespace pool
