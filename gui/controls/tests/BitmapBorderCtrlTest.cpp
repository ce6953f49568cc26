// The framed panel on the recording panel: its own piece order, the centre as a fill or as the
// ninth piece stretched or tiled (with the profile's transparency on the centre only), tiling
// limited to the clip over panels of any size, presses that bring a panel in front of its
// siblings with its focus, and its script class.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/BitmapArray.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiBitmapBorderCtrl.h"
#include "gui/tests/DrawingTestSupport.h"
#include "gui/tests/GuiGlesSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "vm/tests/InterpTestSupport.h"

namespace bitmap_border_ctrl_test {
namespace {

using drawing_test::EffectRecordingPanel;
using testing_support::MemoryBitmaps;

// The eight frame pieces in the panel's order, sizes all different so that a mixed-up piece
// shows: top-left, top-right, top, left, right, bottom-left, bottom, bottom-right.
const std::vector<std::pair<int, int>> kFrame = {{3, 4}, {5, 6}, {4, 5}, {6, 3},
                                                 {7, 4}, {4, 7}, {3, 5}, {6, 6}};

std::vector<std::pair<int, int>> framePlus(int centreWidth, int centreHeight) {
    std::vector<std::pair<int, int>> pieces = kFrame;
    pieces.push_back({centreWidth, centreHeight});
    return pieces;
}

std::string image(const char* name, int64_t x, int64_t y, int64_t w, int64_t h, const RectI& source) {
    return std::string("drawImage ") + name + " " + std::to_string(x) + "," + std::to_string(y) + "," +
           std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(source.x) + "," +
           std::to_string(source.y) + "," + std::to_string(source.width) + "," +
           std::to_string(source.height);
}

using Painter = gui_test::CountingControl;

class BitmapBorder : public drawing_test::RecordedGuiFixture {
protected:
    BitmapBorder() {
        images.add("nine.png", drawing_test::pieceImage(framePlus(30, 30), &rects));
        images.add("eight.png", drawing_test::pieceImage(kFrame));
        images.add("seven.png", drawing_test::pieceImage({kFrame.begin(), kFrame.begin() + 7}));
        images.add("dot.png", drawing_test::pieceImage(framePlus(1, 1), &dotRects));
        images.add("flat.png", drawing_test::pieceImage(framePlus(30, 30)));
        profile = addProfile("Framed");
        profile->setBitmap("nine.png");
        profile->transparency = 1.0f;
        profile->fillColor = {51, 102, 204, 17};
        // A centre of 100 x 50: 107 - 6 - 7 + 6 wide, 54 - 5 - 5 + 6 high, at (13, 22).
        border = addBorder(canvas, "border", 10, 20, 107, 54);
    }

    GuiBitmapBorderCtrl* addBorder(GuiControl* parent, const char* name, int x, int y, int w, int h) {
        auto* control = new GuiBitmapBorderCtrl(TString(name));
        control->bounds = {x, y, w, h};
        control->clientBounds = {0, 0, w, h};
        control->setProfile(profile);
        gui_test::recordEvents(control, name);
        if (parent) parent->addObject(control);
        return control;
    }

    void render(Point2I offset = {10, 20}) {
        panel.clear();
        border->onRender(offset);
    }

    std::vector<std::string> described(size_t from = 0, size_t count = SIZE_MAX) const {
        std::vector<std::string> out;
        for (size_t i = from; i < panel.calls.size() && out.size() < count; ++i) {
            out.push_back(drawing_test::describe(panel.calls[i]));
        }
        return out;
    }

    // The frame at (10, 20) over 107 x 54 from the pieces `r` of image `name`.
    static std::vector<std::string> frame(const char* name, const std::vector<RectI>& r) {
        return {
            image(name, 10, 20, 3, 4, r[0]),    // top-left
            image(name, 112, 20, 5, 6, r[1]),   // top-right at x + W - w1
            image(name, 13, 20, 99, 5, r[2]),   // top between the corners
            image(name, 10, 24, 6, 43, r[3]),   // left under the top-left corner
            image(name, 110, 26, 7, 42, r[4]),  // right under the top-right corner
            image(name, 10, 67, 4, 7, r[5]),    // bottom-left
            image(name, 111, 68, 6, 6, r[7]),   // bottom-right before the bottom edge
            image(name, 14, 69, 97, 5, r[6]),   // bottom between its corners
        };
    }

    MemoryBitmaps images;
    std::vector<RectI> rects;
    std::vector<RectI> dotRects;
    GuiControlProfile* profile = nullptr;
    GuiBitmapBorderCtrl* border = nullptr;
};

TEST_F(BitmapBorder, TiledCentreThenTheFrameInThePanelsOwnPieceOrder) {
    ASSERT_EQ(profile->getBitmapArrayCount(), 9);
    render();
    // Rows of 30 and 20, columns of 30, 30, 30 and 10, unscaled from the piece's top-left.
    const RectI c = rects[8];
    std::vector<std::string> expected;
    for (int ty : {0, 30}) {
        for (int tx : {0, 30, 60, 90}) {
            const int w = tx == 90 ? 10 : 30, h = ty == 30 ? 20 : 30;
            expected.push_back(image("nine.png", 13 + tx, 22 + ty, w, h, {c.x, c.y, w, h}));
        }
    }
    for (const std::string& piece : frame("nine.png", rects)) expected.push_back(piece);
    EXPECT_EQ(described(), expected);
    // Opaque: nothing pushed on the colour stack.
    for (const drawing_test::Effect& e : panel.effects) EXPECT_EQ(e.depth, 0);
}

TEST_F(BitmapBorder, CentreIsTheFillOrPieceEightUnderTheProfilesTransparency) {
    const struct {
        const char* name;
        const char* bitmap;
        bool opaque;
        bool tile;
        float transparency;
        const char* centre;  // the first call, the centre
        int depth;           // the colour effect's depth at the centre
        float r, g, b;
        size_t centreCalls;
    } cases[] = {
        {"8 pieces, not opaque: the fill", "eight.png", false, true, 0.75f, "drawRectangle 13,22,100,50,0", 1,
         0.2f, 0.4f, 0.8f, 1},
        {"9 pieces, opaque: the fill, piece 8 ignored", "nine.png", true, true, 0.75f,
         "drawRectangle 13,22,100,50,0", 1, 0.2f, 0.4f, 0.8f, 1},
        {"stretched, half transparent", "nine.png", false, false, 0.5f, nullptr, 1, 1, 1, 1, 1},
        {"stretched, opaque", "nine.png", false, false, 1.0f, nullptr, 0, 1, 1, 1, 1},
        {"tiled, half transparent", "nine.png", false, true, 0.5f, nullptr, 1, 1, 1, 1, 8},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        profile->setBitmap(k.bitmap);
        profile->opaque = k.opaque;
        profile->transparency = k.transparency;
        border->tile = k.tile;
        render();
        ASSERT_EQ(panel.calls.size(), k.centreCalls + 8);
        if (k.centre) {
            EXPECT_EQ(described(0, 1), std::vector<std::string>{k.centre});
        } else if (!k.tile) {
            EXPECT_EQ(described(0, 1),
                      std::vector<std::string>{image("nine.png", 13, 22, 100, 50, rects[8])});
        }
        for (size_t i = 0; i < k.centreCalls; ++i) {
            const drawing_test::Effect& e = panel.effects[i];
            EXPECT_EQ(e.depth, k.depth) << i;
            if (k.depth == 0) continue;
            // The fill colour's own alpha byte (17) is not used.
            EXPECT_EQ(e.mode, 1);
            EXPECT_FLOAT_EQ(e.a, k.transparency);
            EXPECT_FLOAT_EQ(e.r, k.r);
            EXPECT_FLOAT_EQ(e.g, k.g);
            EXPECT_FLOAT_EQ(e.b, k.b);
        }
        // The frame is drawn at full opacity, after the centre's effect is gone.
        const std::vector<RectI> pieces = [&] {
            std::vector<RectI> r;
            for (int i = 0; i < 8; ++i) r.push_back(profile->getBitmapArrayRect(i));
            return r;
        }();
        EXPECT_EQ(described(k.centreCalls), frame(k.bitmap, pieces));
        for (size_t i = k.centreCalls; i < panel.effects.size(); ++i)
            EXPECT_EQ(panel.effects[i].depth, 0) << i;
    }
    EXPECT_EQ(colorTransformStack()->count(), 0);
}

TEST_F(BitmapBorder, SevenPiecesOrNoProfileDrawOnlyTheChildren) {
    auto* child = new Painter("child");
    child->bounds = {5, 5, 10, 10};
    child->clientBounds = {0, 0, 10, 10};
    border->addObject(child);
    profile->setBitmap("seven.png");
    ASSERT_EQ(profile->getBitmapArrayCount(), 7);
    render();
    EXPECT_EQ(child->renders, 1);
    EXPECT_TRUE(panel.callsOf("drawImage").empty());
    EXPECT_TRUE(panel.callsOf("drawRectangle").empty());

    auto* bare = new GuiBitmapBorderCtrl(TString("bare"));
    bare->bounds = {0, 0, 60, 60};
    canvas->addObject(bare);
    auto* inner = new Painter("inner");
    bare->addObject(inner);
    panel.clear();
    bare->onRender({0, 0});
    EXPECT_EQ(inner->renders, 1);
    EXPECT_TRUE(panel.callsOf("drawImage").empty());
}

// Tiling a small piece over a panel a script made huge draws only what the clip shows, and the
// same tiles that an unclipped drawing puts there.
TEST_F(BitmapBorder, TilesOnlyWhereTheClipReaches) {
    render();
    std::vector<std::string> inClip;
    const RectD clip{40, 45, 50, 20};
    for (size_t i = 0; i < 8; ++i) {
        const std::vector<double>& v = panel.calls[i].values;
        if (v[0] < clip.x + clip.width && v[0] + v[2] > clip.x && v[1] < clip.y + clip.height &&
            v[1] + v[3] > clip.y) {
            inClip.push_back(drawing_test::describe(panel.calls[i]));
        }
    }
    ASSERT_EQ(inClip.size(), 6u);  // columns at 13, 43 and 73, rows at 22 and 52
    panel.clip = clip;
    render();
    EXPECT_EQ(described(0, panel.calls.size() - 8), inClip);
    EXPECT_EQ(described(panel.calls.size() - 8), frame("nine.png", rects));

    // A 1 x 1 piece over 30000 x 30000, and over the whole integer range far off to the left.
    profile->setBitmap("dot.png");
    panel.clip = RectD{100, 100, 20, 10};
    const struct {
        Point2I offset;
        int size;
    } cases[] = {{{0, 0}, 30000}, {{-2000000000, -2000000000}, INT32_MAX}, {{INT32_MAX - 2, 0}, INT32_MAX}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.offset.x);
        border->bounds = {0, 0, k.size, k.size};
        render(k.offset);
        const std::vector<PanelCall> tiles = [&] {
            std::vector<PanelCall> found;
            for (const PanelCall& call : panel.callsOf("drawImage")) {
                if (call.values[2] == 1 && call.values[3] == 1 && call.values[4] == dotRects[8].x)
                    found.push_back(call);
            }
            return found;
        }();
        EXPECT_EQ(tiles.size(), k.offset.x == INT32_MAX - 2 ? 0u : 200u);
        for (const PanelCall& t : tiles) {
            ASSERT_GE(t.values[0], 100);
            ASSERT_LT(t.values[0], 120);
            ASSERT_GE(t.values[1], 100);
            ASSERT_LT(t.values[1], 110);
        }
    }
}

// On the software panel: every pixel of a clipped drawing is the pixel of the unclipped one, so
// the tiles left out are only those the clip hides. A patterned 7 x 5 centre shows any tile out
// of step with the grid.
TEST_F(BitmapBorder, ClippedTilingGivesTheSamePixels) {
    constexpr uint32_t kSeparator = 0xff00ffffu;
    std::vector<RectI> pieces;
    std::vector<std::pair<int, int>> sizes = framePlus(7, 5);
    int width = -1;
    for (const auto& [w, h] : sizes) {
        pieces.push_back({width + 1, 1, w, h});
        width += w + 1;
    }
    images.add("pattern.png", MemoryBitmaps::rgba(width, 9, [pieces](int x, int y) -> uint32_t {
                   for (size_t i = 0; i < pieces.size(); ++i) {
                       const RectI& r = pieces[i];
                       if (x < r.x || x >= r.x + r.width || y < r.y || y >= r.y + r.height) continue;
                       if (i < 8) return 0x303030ffu + (uint32_t(i) << 28);
                       return uint32_t(40 + 30 * (x - r.x)) << 24 | uint32_t(40 + 40 * (y - r.y)) << 16 |
                              0xa000ffu;
                   }
                   return kSeparator;
               }));
    profile->setBitmap("pattern.png");
    ASSERT_EQ(profile->getBitmapArrayCount(), 9);
    border->bounds = {0, 0, 200, 150};
    const auto draw = [&](const RectD& clip) {
        auto software = std::make_unique<TDrawingPanelPixelBuffer>(nullptr, screen_test::kGameWidth,
                                                                   screen_test::kGameHeight, 2, 0);
        setCurrentDrawingPanel(software.get());
        Draw_Clip(clip.x, clip.y, clip.width, clip.height);
        border->onRender({20, 30});
        setCurrentDrawingPanel(&panel);
        return screen_test::reduceTo565(*software);
    };
    const screen_test::Frame565 whole = draw({0, 0, screen_test::kGameWidth, screen_test::kGameHeight});
    const std::vector<uint8_t> rgba = screen_test::expand565(whole);
    testing_support::writePng("gui_controls_bitmap_border", rgba.data(), screen_test::kGameWidth,
                              screen_test::kGameHeight, 4);
    const auto at = [](const screen_test::Frame565& f, int x, int y) {
        return f[size_t(y) * screen_test::kGameWidth + x];
    };
    // The centre's pattern runs from its top-left at (20 + 6 - 3, 30 + 5 - 3), under the edges:
    // inside them, (30, 37) is the first pixel of the second tile in the second row.
    EXPECT_NE(at(whole, 30, 37), at(whole, 31, 37));
    EXPECT_EQ(at(whole, 30, 37), at(whole, 37, 42));
    for (const RectD clip : {RectD{61, 47, 33, 29}, RectD{100, 100, 1, 1}, RectD{23, 32, 7, 5}}) {
        SCOPED_TRACE(clip.x);
        const screen_test::Frame565 part = draw(clip);
        int differing = 0;
        for (int y = int(clip.y); y < int(clip.y + clip.height); ++y) {
            for (int x = int(clip.x); x < int(clip.x + clip.width); ++x) {
                if (at(part, x, y) != at(whole, x, y)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// On the GL panel, where colour effects reach images: the centre at the profile's transparency
// 0.5 over black, the frame at full strength.
class BitmapBorderScreen : public screen_test::ScreenTest {};

TEST_F(BitmapBorderScreen, HalfTransparentCentreUnderAnOpaqueFrame) {
    MemoryBitmaps images;
    // Piece i is (0x20 + i, 0x40, 0x60): the centre (40, 64, 96), the top edge (34, 64, 96).
    images.add("glframe.png", drawing_test::pieceImage(framePlus(30, 30)));
    auto* control = new GuiBitmapBorderCtrl(TString("glborder"));
    control->bounds = {0, 0, 200, 150};
    control->setUseOwnProfile(true);
    ASSERT_NE(control->ownProfile, nullptr);
    control->ownProfile->setBitmap("glframe.png");
    control->ownProfile->transparency = 0.5f;
    setCurrentDrawingPanel(screen);
    control->onRender({20, 30});
    setCurrentDrawingPanel(nullptr);
    const screen_test::Frame565 frame = screen_test::readGameFrame();
    gui_gles_test::writeGameFrame("gui_controls_bitmap_border_gl", frame);
    const auto at = [&](int x, int y) { return frame[size_t(y) * screen_test::kGameWidth + x]; };
    EXPECT_TRUE(gui_gles_test::near565(at(100, 100), {20, 32, 48})) << "the centre, half over black";
    EXPECT_TRUE(gui_gles_test::near565(at(100, 31), {34, 64, 96})) << "the top edge";
    EXPECT_TRUE(gui_gles_test::near565(at(21, 31), {32, 64, 96})) << "the top-left corner";
    EXPECT_TRUE(gui_gles_test::near565(at(10, 10), {0, 0, 0})) << "outside";
    EXPECT_EQ(colorTransformStack()->count(), 0);
    delete control;
}

// Scripts make the panel by its class name and switch its tiling.
class BitmapBorderScript : public vm_test::InterpFixture {};

TEST_F(BitmapBorderScript, ScriptsMakeThePanelAndSetTile) {
    runner->setProtectedObject(1);
    const auto setTile = [](int value) {
        return "name \"p\"\nobj\npushs \"tile\"\nmember\npushn " + std::to_string(value) + "\nassign\n";
    };
    ASSERT_EQ(run("pushs \"p\"\npushs \"GuiBitmapBorderCtrl\"\nnew\npop\n" + setTile(0) + "pushn 0\nret"), 3);
    auto* made = dynamic_cast<GuiBitmapBorderCtrl*>(world.universe()->findVar("p"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(gui_test::str(made->getObjectType()), "GuiBitmapBorderCtrl");
    EXPECT_FALSE(made->tile);
    EXPECT_TRUE(made->canMove);
    ASSERT_EQ(run(setTile(1) + "pushn 0\nret"), 3);
    EXPECT_TRUE(made->tile);
}

// A piece 8 without width or height tiles nothing; stretched, it is still drawn.
TEST_F(BitmapBorder, APieceEightWithoutAreaTilesNothing) {
    profile->setBitmap("flat.png");
    ASSERT_EQ(profile->getBitmapArrayCount(), 9);
    auto* centre = static_cast<RectI*>(getBitmapArray(TString("flat.png"))->get(8));
    ASSERT_NE(centre, nullptr);
    for (int side = 0; side < 2; ++side) {
        centre->width = side == 0 ? 0 : 30;
        centre->height = side == 0 ? 30 : 0;
        render();
        EXPECT_EQ(panel.calls.size(), 8u) << side;
    }
    border->tile = false;
    render();
    EXPECT_EQ(panel.calls.size(), 9u);
    // A centre area squeezed to nothing tiles nothing either.
    border->tile = true;
    centre->width = centre->height = 30;
    border->bounds = {10, 20, 5, 3};
    render();
    EXPECT_EQ(panel.calls.size(), 8u);
}

TEST_F(BitmapBorder, APressBringsThePanelInFrontWithItsFocus) {
    GuiControl* content = addControl(canvas, "content", 0, 0, 400, 300);
    GuiBitmapBorderCtrl* a = addBorder(content, "a", 0, 0, 100, 100);
    GuiBitmapBorderCtrl* b = addBorder(content, "b", 50, 50, 100, 100);
    GuiBitmapBorderCtrl* c = addBorder(content, "c", 100, 100, 100, 100);
    GuiControl* fieldA = addControl(a, "fieldA", 10, 10, 20, 20);
    GuiControl* fieldB = addControl(b, "fieldB", 10, 10, 20, 20);
    ASSERT_TRUE(b->awake);
    // b's field had the focus before a's took it: b still records its own.
    b->setFirstResponder(fieldB);
    a->setFirstResponder(fieldA);
    ASSERT_EQ(b->firstresponder, fieldB);
    ASSERT_EQ(content->firstresponder, fieldA);
    b->dirty = false;

    GuiEvent press;
    press.point = {140, 140};
    b->onMouseDown(press);
    ASSERT_EQ(content->childCount(), 3);
    EXPECT_EQ(content->childAt(0), a);
    EXPECT_EQ(content->childAt(1), c);
    EXPECT_EQ(content->childAt(2), b);
    EXPECT_EQ(content->firstresponder, fieldB);
    EXPECT_EQ(canvas->firstresponder, fieldB);
    EXPECT_TRUE(b->dirty);
    // The ordinary press follows: a drag starts and the pointer is b's.
    EXPECT_TRUE(b->dragging);
    EXPECT_TRUE(b->isMouseLocked(0));
    b->mouseUnlock();
}

TEST_F(BitmapBorder, NewPanelsAndTheirScriptClass) {
    TObjectCreator* creator = TObjectCreator::find(TString("GuiBitmapBorderCtrl"));
    ASSERT_NE(creator, nullptr);
    auto* made = dynamic_cast<GuiBitmapBorderCtrl*>(creator->function(TString("made")));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->canMove);
    EXPECT_TRUE(made->canResize);
    EXPECT_EQ(made->minExtent.x, 50);
    EXPECT_EQ(made->minExtent.y, 50);
    EXPECT_TRUE(made->tile);
    made->resize({5, 6}, {10, 70});
    EXPECT_EQ(made->getExtent().x, 50);
    EXPECT_EQ(made->getExtent().y, 70);
    ASSERT_EQ(made->classTable, GuiBitmapBorderCtrl::table());
    EXPECT_EQ(gui_test::str(made->classTable->name), "GuiBitmapBorderCtrl");
    EXPECT_EQ(gui_test::str(made->classTable->parentName), "GuiControl");

    TScriptProperty* tile = made->classTable->findProperty(TString("tile"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->readFloat(made), 1.0);
    made->dirty = false;
    tile->writeFloat(made, 0);
    EXPECT_FALSE(made->tile);
    EXPECT_FALSE(made->dirty);
    delete made;
}

TEST_F(BitmapBorder, TheArrivalOfItsBitmapRedrawsIt) {
    border->dirty = false;
    EXPECT_FALSE(border->onFileDownloaded(TString("other.png")));
    EXPECT_FALSE(border->dirty);
    EXPECT_TRUE(border->onFileDownloaded(TString("nine.png")));
    EXPECT_TRUE(border->dirty);
}

}  // namespace
}  // namespace bitmap_border_ctrl_test
