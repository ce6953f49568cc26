// Switches the display objects on: registers the script table of "TDrawingPanel" (the engine
// makes panels; scripts get no creator). Idempotent.
#pragma once

void installDisplay();
