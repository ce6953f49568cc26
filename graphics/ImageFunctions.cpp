// The script functions over image pixels: getimgpixel, isimgpixeltransparent and
// isimgrectangletransparent. Names are looked up in the image cache (through the file index);
// nothing is written.
#include <cstdint>
#include <span>

#include "graphics/ImageCache.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"

namespace {

using Args = std::span<const TNativeValue>;

// One 8-bit channel of a 0xBBGGRR pixel as 0 to 1.
double channel(int32_t pixel, int shift) {
    return static_cast<double>((static_cast<uint32_t>(pixel) >> shift) & 0xFFu) / 255.0;
}

TNativeValue getImgPixelFunction(Args args) {
    // A missing image, or a point outside it, reads as black.
    const int32_t pixel =
        args.size() < 3 ? 0 : getImagePixel(args[0].asText(), args[1].asInt(), args[2].asInt());
    TKelnoVar* colour = machineServices().newArrayVar(true);
    if (colour) {
        colour->insertNumber(-1, channel(pixel, 0));
        colour->insertNumber(-1, channel(pixel, 8));
        colour->insertNumber(-1, channel(pixel, 16));
    }
    return TNativeValue::ofObject(colour);
}

TNativeValue isImgPixelTransparentFunction(Args args) {
    if (args.size() < 3) return TNativeValue::ofBool(false);
    return TNativeValue::ofBool(isImagePixelTransparent(args[0].asText(), args[1].asInt(), args[2].asInt()));
}

TNativeValue isImgRectangleTransparentFunction(Args args) {
    if (args.size() < 5) return TNativeValue::ofBool(false);
    return TNativeValue::ofBool(isImageRectangleTransparent(
        args[0].asText(), args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt()));
}

}  // namespace

void registerImageFunctions() {
    new TScriptProperty("getimgpixel", 'o', "sii", getImgPixelFunction);
    new TScriptProperty("isimgpixeltransparent", 'b', "sii", isImgPixelTransparentFunction);
    new TScriptProperty("isimgrectangletransparent", 'b', "siiii", isImgRectangleTransparentFunction);
}
