// Sets up the image folder at start-up: registers its script names (the global `jpegquality`).
// Fills no hook table. Idempotent: a second call changes nothing.
#pragma once

void installGraphicsImages();
