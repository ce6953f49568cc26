// The bound on what one particle batch may cover.
#pragma once

// A batch covers at most this many times the current panel's clip: each particle counts the
// pixels of its picture's bounding box within the clip (at least one), and the particles after
// the one that reaches the bound are not drawn that frame. Real effects overdraw their area a few
// times; without the bound, the 200,000 particles a screen may hold, each zoomed over the whole
// panel, made one frame cost particles times panel pixels.
constexpr double kMaxParticleBatchCover = 16;
