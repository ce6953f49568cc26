// Switches graphics on: answers ImageSizes (base/hooks.h) with the image cache's getImageSize
// and adds the file refreshers of the images step (the file's texture and bitmap array go, so
// the next use reads the new file) and of the fonts step (the fonts made from an updated ".ttf"
// go and missing faces are looked for again). Idempotent.
#pragma once

void installGraphics();
