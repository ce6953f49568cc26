// The client's script functions over text and the full-view effect, and its world variables,
// called through their entries in the global table as the script machine calls them: the font
// text each measuring call builds, the wrap's leading "@", the effect switched on and off (and
// drawn over a world picture written as client_effects.png under $KELNO_TEST_PNG_DIR), and what a
// script may write into gravity, waterheight and allrenderobjecttypes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "client/SessionState.h"
#include "client/TextMeasure.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "client/tests/LiberationSansFonts.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "scriptlib/tests/LibraryTestSupport.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"

// Everything below is local to this file (the tests build in unity batches).
namespace client_script_functions_test {

namespace {

using namespace library_test;

class ClientTextFunctions : public client_test::LiberationSansFonts {
protected:
    static int width(const char* face, int size, const char* style, const std::string& text) {
        return getFontTextWidth(face, size, style, text.data(), static_cast<int>(text.size()));
    }

    // The lines of a wrap's array; the array is the caller's without a running script.
    static std::vector<std::string> lines(const TNativeValue& result) {
        std::vector<std::string> out;
        TKelnoVar* array = result.asObject();
        if (!array) {
            ADD_FAILURE() << "no array";
            return out;
        }
        for (int i = 0; i < array->getArraySize(); ++i) out.push_back(str(array->getArrayCellString(i)));
        machineServices().releaseVar(array);
        return out;
    }
};

TEST_F(ClientTextFunctions, MeasuringBuildsTheFontTextAndTheSizeFromTheZoom) {
    ASSERT_GT(width("Sans", 24, "b", "hello"), 0);
    ASSERT_NE(width("Sans", 12, "", "hello"), width("Sans", 24, "", "hello"));
    struct Row {
        const char* name;
        double zoom;
        const char* font;
        const char* style;
        const char* text;
        // What the call must measure: the font text it stands for, in that size.
        const char* fontText;
        int size;
    };
    const Row rows[] = {
        {"font only", 1, "Arial", "", "hello", "Arial@hello", 24},
        {"style only", 1, "", "b", "hello", "@b@hello", 24},
        {"neither", 1, "", "", "hello", "hello", 24},
        {"both", 1, "Arial", "b", "hello", "Arial@b@hello", 24},
        {"half zoom measures in size 12", 0.5, "", "", "hello", "hello", 12},
        // A text that holds "@" itself stays the text when a font is given.
        {"at sign in the text", 1, "Arial", "", "a@b", "Arial@a@b", 24},
    };
    for (const Row& row : rows) {
        const int expected = measureSpecTextWidth(row.fontText, row.size);
        EXPECT_GT(expected, 0) << row.name;
        EXPECT_EQ(callGlobal("gettextwidth", {num(row.zoom), text(row.font), text(row.style), text(row.text)})
                      .asInt(),
                  expected)
            << row.name;
    }
    EXPECT_EQ(measureSpecTextWidth("hello", 12), width("Sans", 12, "", "hello"));
    EXPECT_EQ(callGlobal("gettextheight", {num(0.5), text("Arial"), text("b")}).asInt(),
              getFontTextHeight("Arial", 12, "b"));
    // A zoom no size can hold saturates; NaN measures in size 0. Neither crashes.
    callGlobal("gettextwidth", {num(1e300), text(""), text(""), text("x")});
    callGlobal("gettextwidth",
               {num(std::numeric_limits<double>::quiet_NaN()), text(""), text(""), text("x")});
}

TEST_F(ClientTextFunctions, WrapsTakeTheFontFromTheTextAndGiveOneElementALine) {
    struct Row {
        const char* name;
        const char* function;
        std::vector<TNativeValue> args;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"a leading @ is no empty font name",
         "wraptext",
         {whole(5), text(" "), text("@Arial@b@hello world")},
         {"hello", "world"}},
        {"no font in the text", "wraptext", {whole(5), text(" "), text("hello world")}, {"hello", "world"}},
        {"width 0 gives no lines", "wraptext", {whole(0), text(" "), text("hello world")}, {}},
        {"negative width", "wraptext", {whole(-3), text(" "), text("hello")}, {}},
        {"pixel width of one word",
         "wraptext2",
         {whole(std::max(width("Sans", 24, "", "hello"), width("Sans", 24, "", "world")) + 1), num(1),
          text(" "), text("Sans@@hello world")},
         {"hello", "world"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(lines(callGlobal(row.function, row.args)), row.expected) << row.name;
}

// The effect colour is what the world view's pass draws (drawScreenEffect); a NaN component is 0.
TEST(ClientEffect, SetEffectStoresTheColourAndAllZeroSwitchesItOff) {
    ScopedValue<ColorF> restored{screenEffectColour};
    callGlobal("seteffect", {num(0.25), num(0.5), num(0.75), num(1)});
    EXPECT_EQ(screenEffectColour.r, 0.25f);
    EXPECT_EQ(screenEffectColour.g, 0.5f);
    EXPECT_EQ(screenEffectColour.b, 0.75f);
    EXPECT_EQ(screenEffectColour.a, 1.0f);
    callGlobal("seteffect", {num(0), num(0), num(0), num(0)});
    EXPECT_EQ(screenEffectColour.r + screenEffectColour.g + screenEffectColour.b + screenEffectColour.a,
              0.0f);
    callGlobal("seteffect", {num(std::nan("")), num(0.5), num(0), num(0)});
    EXPECT_EQ(screenEffectColour.r, 0.0f) << "NaN reads as 0";
    EXPECT_EQ(screenEffectColour.g, 0.5f);
}

TEST(ClientWorldVariables, NaNStoresZeroAndTheRenderTypesRefuseWrites) {
    ScopedValue<double> savedGravity{gravity};
    ScopedValue<double> savedWater{waterheight};
    TScriptProperty* gravityEntry = globalEntry("gravity");
    TScriptProperty* waterEntry = globalEntry("waterheight");
    TScriptProperty* typesEntry = globalEntry("allrenderobjecttypes");
    ASSERT_NE(gravityEntry, nullptr);
    ASSERT_NE(waterEntry, nullptr);
    ASSERT_NE(typesEntry, nullptr);

    struct Row {
        const char* name;
        TScriptProperty* entry;
        double written;
        double read;
    };
    const Row rows[] = {
        {"gravity", gravityEntry, 0.5, 0.5},
        {"gravity NaN", gravityEntry, std::nan(""), 0},
        {"gravity infinite stays", gravityEntry, -INFINITY, -INFINITY},
        {"water", waterEntry, 3.25, 3.25},
        {"water NaN", waterEntry, std::nan(""), 0},
        {"render types are constant", typesEntry, 5, 63},
    };
    for (const Row& row : rows) {
        row.entry->writeFloat(nullptr, row.written);
        EXPECT_EQ(row.entry->readFloat(nullptr), row.read) << row.name;
    }
    EXPECT_EQ(gravity, -INFINITY);
    EXPECT_EQ(waterheight, 0.0);
    EXPECT_FALSE(typesEntry->setter) << "read-only";
}

// The effect over a world picture: a green field with a grey path, half covered in blue.
TEST(ClientEffect, HalfBlueEffectOverTheWorldPicture) {
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    constexpr uint32_t kGrass = 0x30a040;
    constexpr uint32_t kPath = 0x909090;
    testing_support::MemoryBitmaps images;
    images.add("world.png", testing_support::MemoryBitmaps::rgba(kWidth, kHeight, [](int x, int y) {
                   const bool path = std::abs((x - y) % 40) < 8;
                   return testing_support::MemoryBitmaps::opaque(path ? kPath : kGrass);
               }));
    ScopedValue<ColorF> restored{screenEffectColour};

    TDrawingPanelPixelBuffer panel(nullptr, kWidth, kHeight, 2, 0);
    TPanelInterface* savedPanel = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    clearColorTransforms();
    panel.drawImage("world.png", 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight);
    const uint32_t grassBefore = testing_support::panelRgbAt(panel, 5, 60);
    callGlobal("seteffect", {num(0), num(0), num(0.5), num(0.5)});
    drawScreenEffect(RectI{0, 0, kWidth, kHeight});
    testing_support::writePanelPng("client_effects", panel, kWidth, kHeight);

    const uint32_t grass = testing_support::panelRgbAt(panel, 5, 60);
    const auto red = [](uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xff); };
    const auto blue = [](uint32_t rgb) { return static_cast<int>(rgb & 0xff); };
    EXPECT_EQ(grassBefore, kGrass);
    // Half the world's colour, half the effect's blue.
    EXPECT_NEAR(red(grass), red(kGrass) / 2, 3);
    EXPECT_NEAR(blue(grass), (blue(kGrass) + 128) / 2, 4);
    EXPECT_EQ(getCurrentColorTransform(), nullptr) << "the effect leaves the stack as it was";

    setCurrentDrawingPanel(savedPanel);
    clearImageCache();
}

}  // namespace

}  // namespace client_script_functions_test
