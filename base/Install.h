// Switches the foundation on: adds its file refresher (the translations step). The foundation
// Provides no seam: every seam it declares (base/hooks.h) belongs to a later provider.
// Called once at start-up by the start-up list, before the installs of the folders above;
// calling it again changes nothing. Game thread only.
#pragma once

void installBase();
