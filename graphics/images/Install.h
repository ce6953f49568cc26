// Sets up the image folder at start-up: registers its script names (the global `jpegquality`).
// Provides no seam. Idempotent: a second call changes nothing.
#pragma once

void installGraphicsImages();
