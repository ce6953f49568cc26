// What the animation objects need of folders built after them: seams (base/Seam.h), one per
// providing folder. Each method's body is the safe answer while the provider has not landed.
// Game thread only.
//
//   AnimViews   view/ (installView)
#pragma once

#include "base/Seam.h"

class DrawContext;

// --- the views: where a moved object repaints (installView) ----------------------------------
// An object that moves, turns or changes its look between frames repaints where it was and where
// it is in the view of the user's own player; outside a draw call no view is at hand.
class AnimViews {
public:
    virtual ~AnimViews() = default;
    // The view of the user's own player, or null without one. Default: null (nothing repaints).
    virtual DrawContext* ownView() { return nullptr; }
};
inline AnimViews& animViews() {
    return Seam<AnimViews>::get();
}
