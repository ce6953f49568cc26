// The engine's memory totals and the developer benchmarks.
//
// The image code reports every allocation and release of pixel memory through reportAction,
// which keeps three running totals in bytes; the system report prints them together with the
// allocator's own figure. Totals are never reset and nothing checks them: frees reported
// without their allocations make them negative. Game thread only, no locks.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TStringList;

// Bytes of textures (which may live in video memory), of the drawing panels' pixel buffers and
// of decoded bitmaps.
extern double textureBytes;
extern double panelBufferBytes;
extern double bitmapBytes;

// Category "memory" with one of the actions "alloctexture", "freetexture", "allocpanelbuffer",
// "freepanelbuffer", "allocbitmap", "freebitmap" (exact comparisons) adds the amount to or
// takes it from its total; category "time" is ignored; anything else is logged as one line
// made from "action: %s.%s: %s %f%s" (category, action, target, amount, "").
void reportAction(const TString& category, const TString& action, const TString& target, double amount);

// The allocator's bytes in use (mallinfo2's uordblks); 0 when it reports nothing, which is the
// case under sanitizers that replace the allocator.
uint64_t getUsedMemoryBytes();
// The same figure, capped at 2147483647.
int getUsedMemory();

// Developer micro-benchmarks: thirteen kernels, each logged as "label: seconds" (category
// "engine"); kernels that compute a value also log "  func result: value". Nothing in the
// engine calls it.
void runBenchmarks();
