// Show-images under outside image strings and property writes: the server's and scripts' image
// strings of every kind (polygons, textured polygons, kani animations, texts, shapes, sprites,
// images), number writes of any double (NaN and infinities included) and text writes to the
// kind and value properties, kind switches, layers relative to an owner that may die, owner
// following and per-frame steps, the point buffer a drawing fills, and a script taking the point
// array away. After every step each attribute encodes with no value byte below 28 (a line feed
// would break the packet that carries it) and the image string's length byte matches; the image
// string is also written to a fresh show-image and read back. A use of a dead owner, actor or
// point array is ASan's to find.
//
// The input is a stream of steps: an operation byte (modulo 9), then its operands (a text is a
// length byte and the bytes, a double 8 raw bytes):
//    0 the image string: a text                      1 a number write: a property byte, a double
//    2 a text write: a property byte, a text         3 a kind byte (any code)
//    4 a layer: a code byte (signed), relative to the owner when its low bit is set
//    5 the owner: born (at x, y doubles) or, when it lives, dies
//    6 a frame: the per-frame step, then the owner's move
//    7 the point buffer filled at a view origin (two doubles), on a world or screen layer
//    8 the script deletes the variable "poly"
// The properties (modulo their count): see kProperties.
//
// Seeds in corpus/showimg_forms/ follow the show-image tests' cases in that form. Build and run as
// fuzz/README.md says for every target (clang, -DKELNO_FUZZ=ON).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "anim/TKaniObject.h"
#include "display/TShowImg.h"
#include "fuzz/FuzzSupport.h"
#include "player/TPlayer.h"
#include "scriptlib/Geometry.h"
#include "startup/Startup.h"

namespace {

using Reader = fuzz_support::ByteReader;

const char* const kProperties[] = {
    "alpha",
    "red",
    "green",
    "blue",
    "mode",
    "zoom",
    "rotation",
    "spin",
    "stretchx",
    "stretchy",
    "partx",
    "party",
    "partw",
    "parth",
    "width",
    "height",
    "x",
    "y",
    "z",
    "layer",
    "dir",
    "ani",
    "playerlook",
    "image",
    "dimension",
    "font",
    "style",
    "text",
    "code",
    "position",
    "attachoffset",
    "attachtoowner",
    "shadowcolor",
    "shadowoffset",
    "textshadow",
    "lightdirection",
    "lightcolor",
    "shape",
    "eulerrotation",
    "is3dlight",
    "shapeobject",
    "polygon",
};
constexpr size_t kPropertyCount = sizeof kProperties / sizeof kProperties[0];

std::string bytesOf(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

void checkEncoding(TShowImg& showImg, TPlayer& sender) {
    const TString image = showImg.readString();
    const TString encoded = TShowImg::encodeAttribute(&showImg, &sender, TShowImg::kAttrImage);
    const int expectedLength = image.length() < 224 ? image.length() : 223;
    if (encoded.length() != expectedLength + 1 ||
        static_cast<uint8_t>(encoded.text()[0]) != static_cast<uint8_t>(expectedLength + 32))
        fuzz_support::fail("image string length byte", bytesOf(image));
    for (int attribute = TShowImg::kAttrX; attribute <= TShowImg::kAttrMode; ++attribute) {
        const TString value = TShowImg::encodeAttribute(&showImg, &sender, attribute);
        for (int i = 0; i < value.length(); ++i) {
            if (static_cast<uint8_t>(value.text()[i]) < 28)
                fuzz_support::fail("value byte below 28", "attribute " + std::to_string(attribute));
        }
    }
    if (!TShowImg::encodeAttribute(&showImg, &sender, 9).isEmpty()) fuzz_support::fail("id 9 encoded", "");
    // Not compared: a script can store what no image string can say (a texture with a comma, a
    // font with blanks around it).
    TShowImg copy;
    copy.writeString(image);
    (void)copy.readString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TPlayer* sender = [] {
        fuzz_support::scratchFolder();
        installEngine();
        return new TPlayer(1);
    }();
    Reader in(data, size);
    auto showImg = std::make_unique<TShowImg>();
    std::unique_ptr<TKaniObject> owner;
    int steps = 0;
    while (in.more() && ++steps <= 64) {
        switch (in.byte() % 9) {
            case 0:
                showImg->writeString(in.text());
                break;
            case 1: {
                const char* property = kProperties[in.byte() % kPropertyCount];
                showImg->setMemberFloat(TString(property), in.number());
                break;
            }
            case 2: {
                const char* property = kProperties[in.byte() % kPropertyCount];
                showImg->setMemberString(TString(property), in.text());
                break;
            }
            case 3:
                showImg->setKind(static_cast<int8_t>(in.byte()));
                break;
            case 4: {
                const auto code = static_cast<int8_t>(in.byte());
                showImg->setScriptLayer(code >> 1, (code & 1) ? owner.get() : nullptr);
                break;
            }
            case 5:
                if (owner) {
                    owner.reset();
                } else {
                    owner = std::make_unique<TKaniObject>();
                    owner->localx = in.number();
                    owner->localy = in.number();
                    showImg->owner = owner.get();
                }
                break;
            case 6:
                showImg->playAnimation();
                showImg->followOwner();
                break;
            case 7: {
                const float x = narrowToFloat(in.number());
                const float y = narrowToFloat(in.number());
                if (auto* polygon = showImg->valuesAs<TShowImg_Poly>())
                    polygon->fillScreenPoints(x, y, showImg->layer < TShowImg::kFirstScreenLayer);
                break;
            }
            case 8:
                if (TKelnoVar* array = showImg->findVar(TString("poly"))) {
                    showImg->ownVariablesIfMade()->remove(array);
                    delete array;
                }
                break;
        }
        checkEncoding(*showImg, *sender);
    }
    return 0;
}
