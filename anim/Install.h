// What the animation objects add to the engine at start-up: their script classes (the drawable
// and level-object bases, the kani animation and its records) and functions. Idempotent; game
// thread.
#pragma once

void installAnim();
