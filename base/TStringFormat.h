// Placeholder: the formatter's argument sources and the typed variadic `TString::format`
// are being written; this keeps the header compiling until they land.
#pragma once

#include <cstdint>

class TStringFormatParameters {
public:
    virtual ~TStringFormatParameters() {}
    virtual double getNextF64() { return 0.0; }
    virtual int32_t getNextS32() { return 0; }
    virtual uint32_t getNextU32() { return 0; }
    virtual const char* getNextString() { return nullptr; }
    virtual double getIndexedF64(int) { return 0.0; }
    virtual int32_t getIndexedS32(int) { return 0; }
    virtual uint32_t getIndexedU32(int) { return 0; }
    virtual const char* getIndexedString(int) { return nullptr; }
};

template <typename... Args>
TString& TString::format(bool append, const char* fmt, const Args&...) {
    return formatWithParameters(append, fmt, nullptr);
}
