// The frame clock: seconds, set by the frame driver at start-up and at the start of every game
// frame from the absolute clock. Textures and fonts stamp their last use with it and the idle
// sweeps compare against it; tests set it directly. Game thread only.
#pragma once

extern double frameTime;
