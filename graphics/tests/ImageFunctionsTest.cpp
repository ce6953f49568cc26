// The script functions over image pixels, called through their entries in the global table as
// the script machine calls them, on images made in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/ImageCache.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "testing/graphics/MemoryBitmaps.h"

// Everything below is local to this file (the tests build in unity batches).
namespace image_functions_test {

namespace {

using testing_support::MemoryBitmaps;

TNativeValue call(const char* name, const std::vector<TNativeValue>& args) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(name);
    if (!entry || !entry->function) {
        ADD_FAILURE() << "no global function " << name;
        return {};
    }
    return entry->function(args);
}

TNativeValue text(const char* value) {
    return TNativeValue::ofText(TString(value));
}
TNativeValue whole(int32_t value) {
    return TNativeValue::ofInt(value);
}

// Left half opaque pure red, right half transparent.
class ImageFunctions : public ::testing::Test {
protected:
    ImageFunctions() {
        images_.add("half.png", MemoryBitmaps::rgba(4, 2, [](int x, int) {
                        return x < 2 ? MemoryBitmaps::opaque(0xff0000) : 0x00ff0000u;
                    }));
        images_.add("mixed.png", MemoryBitmaps::solid(1, 1, MemoryBitmaps::opaque(0x336699)));
    }
    ~ImageFunctions() override { clearImageCache(); }

    // The three numbers of getimgpixel's array; the array is the caller's outside a script run.
    static std::vector<double> pixel(const char* image, int x, int y) {
        std::vector<double> channels;
        TKelnoVar* array = call("getimgpixel", {text(image), whole(x), whole(y)}).asObject();
        if (!array) {
            ADD_FAILURE() << "no array";
            return channels;
        }
        for (int i = 0; i < array->getArraySize(); ++i) channels.push_back(array->getArrayCellFloat(i));
        machineServices().releaseVar(array);
        return channels;
    }

private:
    MemoryBitmaps images_;
};

TEST_F(ImageFunctions, PixelColoursAsThreeChannelsFromZeroToOne) {
    struct Row {
        const char* name;
        const char* image;
        int x;
        int y;
        std::vector<double> expected;
    };
    const Row rows[] = {
        {"opaque pure red", "half.png", 0, 1, {1, 0, 0}},
        {"each channel over 255", "mixed.png", 0, 0, {0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0}},
        {"missing image", "nothing.png", 0, 0, {0, 0, 0}},
        {"negative coordinate", "half.png", -1, 0, {0, 0, 0}},
        {"past the edge", "half.png", 4, 0, {0, 0, 0}},
    };
    for (const Row& row : rows) EXPECT_EQ(pixel(row.image, row.x, row.y), row.expected) << row.name;
}

TEST_F(ImageFunctions, TransparencyOfPixelsAndRectangles) {
    struct Row {
        const char* name;
        const char* function;
        std::vector<TNativeValue> args;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"opaque pixel", "isimgpixeltransparent", {text("half.png"), whole(1), whole(0)}, false},
        {"clear pixel", "isimgpixeltransparent", {text("half.png"), whole(2), whole(0)}, true},
        {"clear half",
         "isimgrectangletransparent",
         {text("half.png"), whole(2), whole(0), whole(2), whole(2)},
         true},
        {"touches the red half",
         "isimgrectangletransparent",
         {text("half.png"), whole(1), whole(0), whole(2), whole(2)},
         false},
        // Rectangles from scripts reach far past the image without wrapping round.
        {"huge rectangle from the clear half",
         "isimgrectangletransparent",
         {text("half.png"), whole(2), whole(0), whole(INT32_MAX), whole(INT32_MAX)},
         true},
        {"missing image",
         "isimgrectangletransparent",
         {text("nothing.png"), whole(0), whole(0), whole(1), whole(1)},
         true},
    };
    for (const Row& row : rows) EXPECT_EQ(call(row.function, row.args).asBool(), row.expected) << row.name;
}

}  // namespace

}  // namespace image_functions_test
