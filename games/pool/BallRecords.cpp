#include "games/pool/BallRecords.h"

#include <cmath>

#include "base/Log.h"
#include "base/TStringList.h"
#include "scriptlib/Geometry.h"

namespace pool {

namespace {

// The one-decimal form of a value that is not negative; mirrors TString::fromOneDecimal.
void appendNonNegative(TString& out, double value) {
    double whole = std::trunc(value);
    if (whole > 2147483647.0) whole = 2147483647.0;
    out += static_cast<int>(whole);
    double tenths = std::trunc(value * 10 - whole * 10);
    if (tenths > 0) {
        if (tenths > 9) tenths = 9;
        out += '.';
        out += static_cast<char>('0' + static_cast<int>(tenths));
    }
}

void logDroppedRecords(int count) {
    TString line;
    line.format(false, "pool: %d ball records past the limit of %d ignored", count, kMaxBalls);
    logFailure(line, "games");
}

}  // namespace

void appendCoordinate(TString& out, float v) {
    double value = v;
    if (std::isnan(value)) value = 0;
    if (value < 0) {
        // A negative value that writes as zero loses its sign, as in fromOneDecimal.
        const double magnitude = -value;
        if (std::trunc(magnitude) == 0 && std::trunc(magnitude * 10) <= 0) {
            out += '0';
            return;
        }
        out += '-';
        appendNonNegative(out, magnitude);
        return;
    }
    appendNonNegative(out, value);
}

void appendBallRecord(TString& out, int32_t index, float x, float y) {
    out += index;
    out += ':';
    appendCoordinate(out, x);
    out += ':';
    appendCoordinate(out, y);
    out += ';';
}

float coordinateOf(double value) {
    if (!std::isfinite(value)) return 0.0f;
    return narrowToFloat(value);
}

std::vector<BallRecord> readBallRecords(const TString& text) {
    static const TString& kRecordSeparator = *new TString(";");
    static const TString& kFieldSeparator = *new TString(":");
    std::vector<BallRecord> records;
    TStringList entries;
    entries.tokenize(text, kRecordSeparator);
    const int count = entries.count();
    for (int i = 0; i < count; ++i) {
        if (static_cast<int>(records.size()) == kMaxBalls) {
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
            move.kind = TBilliardMove::kMove;
            move.ball = first.toInt();
            move.x = coordinateOf(fields.get(1).toDouble());
            move.y = coordinateOf(fields.get(2).toDouble());
        }
        out.push_back(move);
    }
}

}  // namespace pool
