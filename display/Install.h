// Switches the display objects on: registers the script tables of "TDrawingPanel", "TShowImg"
// and the show-image values (the engine makes panels and show-images; scripts get no creator),
// and installs the seams display/ provides (ShowImgHooks.h). Idempotent.
#pragma once

void installDisplay();
