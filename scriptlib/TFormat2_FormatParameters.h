// TFormat2_FormatParameters: the formatter's argument source over the elements of a script
// array, for the script function "format2" (a format text and an array of values in place of
// separate arguments).
//
// Sequential requests read the element at the next index and move it on; numbered requests
// (%n$) read element n - 1 and leave it. Numbers past the end, or without an array, read 0;
// texts past the end read empty, and without an array null. Integers are script whole numbers:
// floor(number + 0.0001), saturated.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TKelnoVar;

class TFormat2_FormatParameters : public TStringFormatParameters {
public:
    // The array stays the caller's; null is allowed.
    explicit TFormat2_FormatParameters(TKelnoVar* array) : array_(array) {}
    TFormat2_FormatParameters(const TFormat2_FormatParameters&) = delete;
    TFormat2_FormatParameters& operator=(const TFormat2_FormatParameters&) = delete;

    double getNextF64() override { return getIndexedF64(advance()); }
    int32_t getNextS32() override { return getIndexedS32(advance()); }
    uint32_t getNextU32() override { return getIndexedU32(advance()); }
    const char* getNextString() override { return getIndexedString(advance()); }
    double getIndexedF64(int index) override;
    int32_t getIndexedS32(int index) override;
    uint32_t getIndexedU32(int index) override;
    // Valid until the next text request or the source's end.
    const char* getIndexedString(int index) override;

    int nextIndex() const { return next_; }

private:
    // The next index, then moved on by one (it stops growing at the largest int).
    int advance() { return next_ < INT32_MAX ? next_++ : next_; }

    TKelnoVar* array_;
    int32_t next_ = 0;
    TString lastText_;
};

// "format2": the format text formatted with the array's elements as its values.
TString format2(const TString& format, TKelnoVar* array);
