// Sets up the raster folder at start-up. It registers no script names and Provides no seam
// yet; the start-up list calls it like every folder's install. Idempotent.
#pragma once

void installGraphicsRaster();
