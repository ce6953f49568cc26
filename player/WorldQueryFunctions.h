// The script functions and variables over the world around the running NPC: onwall, onwall2,
// onwater, onwater2, getz, testplayer, findlevel, updateboard, updateterrain, loadmap,
// setminimap, makeScreenShot2 (nothing is written on this platform) and the read-only
// levelorgx, levelorgy, isonmap, wasshooted, shotbyplayer and shotbybaddy. Game thread only.
#pragma once

// Registers them in the global tables (installPlayer). Idempotent.
void registerWorldQueryFunctions();
