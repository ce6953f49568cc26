/*
 * Lets scripts read and set the global jpegQuality, which the JPEG writer picks up at each encode.
 */
#include "graphics/images/Install.h"

#include "graphics/images/GraphicsGlobals.h"
#include "script/TScriptProperty.h"

namespace {

unsigned jpegqualityGetter(TKelnoVar*) {
    return jpegQuality;
}

// Stores the value unclamped: after setting 0 a script reads back 0, though libjpeg encodes at 1.
void jpegqualitySetter(TKelnoVar*, unsigned value) {
    jpegQuality = value;
}

}  // namespace

void installGraphicsImages() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The global table owns the entry.
    new TScriptProperty("jpegquality", 'u', jpegqualityGetter, jpegqualitySetter);
}
