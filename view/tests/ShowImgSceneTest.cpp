// Show-images of every kind in a frame as the client draws one: an NPC holds a row of them on a
// world layer and another player a row on a screen layer; the viewer collects its draw list
// through their owners and draws it, once on the software panel and once on the headless GLES
// screen. Every picture is one solid colour, so the read-back pixels tell which kind drew where.
// Both frames go, the GLES one above the software one, into showimg_scene.png under
// $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/TStringList.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TPanelInterface.h"
#include "graphics/tests/RecordingPanel.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "view/PlayerView.h"

namespace showimg_scene_test {
namespace {

using screen_test::describe;
using screen_test::Frame565;
using screen_test::kGameHeight;
using screen_test::kGameWidth;
using testing_support::MemoryBitmaps;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kMagenta = 0xFF00FF,
                   kCyan = 0x00FFFF, kYellow = 0xFFFF00, kBlack = 0x000000;
// Every picture is 24 pixels square, one every 48 pixels from x 16.
constexpr int kSize = 24;
constexpr int kPitch = 48;
constexpr int kFirstX = 16;
// A text's box: as wide as the gap to the next picture allows.
constexpr int kTextWidth = kPitch - 8;
// The world row stands on tiles 2 to 3.5 (the view looks at the map's corner), the screen row
// at pixel 200.
constexpr int kWorldTileY = 2;
constexpr int kScreenY = 200;
// The sprite both owners' animations have, and what it shows.
constexpr int kSpriteNumber = 5;

std::unique_ptr<TKelnoAni> makeAni(const char* name, const std::string& text) {
    auto animation = std::make_unique<TKelnoAni>(TString(name));
    TStringList lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        lines.add(
            TString(text.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str()));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    animation->loadFromText(&lines);
    return animation;
}

// One sprite of a picture, standing still in every direction.
std::string stillAnimation(int sprite, const char* image) {
    const std::string number = std::to_string(sprite);
    const std::string frame = number + " 0 0";
    return "SPRITE " + number + " " + image + " 0 0 24 24\nANI\n" + frame + "\n" + frame + "\n" + frame +
           "\n" + frame + "\nANIEND";
}

// The kani show-images' animations by name, for the test's life.
std::map<std::string, TKelnoAni*>& knownAnimations() {
    static std::map<std::string, TKelnoAni*> animations;
    return animations;
}

// The kinds along a row, left to right.
enum Column {
    kImageColumn,
    kSpriteColumn,
    kTextColumn,
    kPolyColumn,
    kTexturedColumn,
    kKaniColumn,
    kShapeColumn
};
constexpr int kColumns = 7;
constexpr uint32_t kColumnColour[kColumns] = {kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kBlack};

int columnX(int column) {
    return kFirstX + column * kPitch;
}

uint16_t to565(uint32_t rgb) {
    return uint16_t(((rgb >> 19) & 31) << 11 | ((rgb >> 10) & 63) << 5 | ((rgb >> 3) & 31));
}

class ShowImgScene : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        savedLoader_ = TKaniObject::animationLoader();
        TKaniObject::animationLoader() = [](TString& name, bool) -> TKelnoAni* {
            auto found = knownAnimations().find(name.text());
            return found == knownAnimations().end() ? nullptr : found->second;
        };
        // The image kind shows a part: the red square at the top right of a white sheet.
        images.add("sheet.png", MemoryBitmaps::rgba(2 * kSize, 2 * kSize, [](int x, int y) {
                       return MemoryBitmaps::opaque(x >= kSize && y < kSize ? kRed : 0xFFFFFF);
                   }));
        images.add("green.png", MemoryBitmaps::solid(kSize, kSize, MemoryBitmaps::opaque(kGreen)));
        images.add("cyan.png", MemoryBitmaps::solid(kSize, kSize, MemoryBitmaps::opaque(kCyan)));
        // Smaller than the polygon: the texture is stretched over it.
        images.add("magenta.png", MemoryBitmaps::solid(8, 8, MemoryBitmaps::opaque(kMagenta)));
        ownerAni_ = makeAni("sceneowner", stillAnimation(kSpriteNumber, "green.png"));
        actorAni_ = makeAni("scenecyan", stillAnimation(1, "cyan.png"));
        knownAnimations()["scenecyan"] = actorAni_.get();

        viewer.viewWidth = kGameWidth;
        viewer.viewHeight = kGameHeight;
        viewer.setLevel(&level);
        viewer.levelGrid[4] = &level;
        // NPCs and players, as a frame with the status bits of the world lists them.
        viewer.drawFlags = TServerLevel::kViewShowsNPCs | TServerLevel::kViewShowsPlayers;

        // The owners stand outside the view: only their show-images are on the screen. The NPC
        // is hidden as well: hiding an NPC leaves its show-images.
        npc.setAniObject(ownerAni_.get());
        npc.localx = -40;
        npc.localy = -40;
        npc.visible = false;
        other.setAniObject(ownerAni_.get());
        other.localx = -40;
        other.localy = 60;
        level.npcs.add(static_cast<TKelnoVar*>(&npc));
        level.players.add(static_cast<TKelnoVar*>(&other));
        fillRow(npc, false);
        fillRow(other, true);
    }

    void TearDown() override {
        // The show-images are the test's: out of the owners' lists before anything dies.
        npc.showImgs.clear();
        other.showImgs.clear();
        made_.clear();
        level.npcs.clear();
        level.players.clear();
        viewer.setLevel(nullptr);
        viewer.levelGrid.fill(nullptr);
        TKaniObject::animationLoader() = savedLoader_;
        knownAnimations().clear();
        ScreenTest::TearDown();
    }

    // Seven show-images, one of each kind, in the owner's list: on draw layer 1 at tile row 2,
    // or on the screen layer of code 4 at pixel row 200.
    void fillRow(TKaniObject& owner, bool screen) {
        for (int column = 0; column < kColumns; ++column) {
            made_.push_back(std::make_unique<TShowImg>(&level));
            TShowImg& s = *made_.back();
            s.index = column + 1;
            s.owner = &owner;
            if (screen) s.setLayer(4);
            // Where the picture's top-left corner goes: tiles on a world layer, pixels on a screen one.
            const double unit = screen ? 1.0 : 1.0 / 16;
            const double left = columnX(column) * unit;
            const double top = screen ? kScreenY : kWorldTileY;
            const double size = kSize * unit;
            s.localx = left;
            s.localy = top;
            switch (column) {
                case kImageColumn:
                    s.writeString(TString("sheet.png"));
                    s.setPartRect(kSize, 0, kSize, kSize);
                    break;
                case kSpriteColumn:
                    s.writeString(TString("5"));
                    break;
                case kTextColumn:
                    s.writeString(TString("@@b@WW"));
                    s.setMemberFloat(TString("blue"), 0);
                    s.setPartRect(0, 0, kTextWidth, kSize);
                    break;
                case kPolyColumn:
                case kTexturedColumn: {
                    // An octagon (untextured triangles through the tessellation) or a square.
                    const double c = size / 2, a = size / 2, b = size / 5;
                    std::vector<double> points =
                        column == kPolyColumn
                            ? std::vector<double>{-b, -a, b, -a, a, -b, a, b, b, a, -b, a, -a, b, -a, -b}
                            : std::vector<double>{-a, -a, a, -a, a, a, -a, a};
                    TString form("#2");
                    for (size_t i = 0; i < points.size(); ++i)
                        form += TString(",") + TString(points[i] + (i % 2 ? top : left) + c);
                    s.writeString(form);
                    if (column == kPolyColumn) {
                        s.setMemberFloat(TString("red"), 0);
                        s.setMemberFloat(TString("green"), 0);
                    } else {
                        s.poly().setTextureName(TString("magenta.png"));
                        s.setMemberFloat(TString("mode"), 0);
                    }
                    break;
                }
                case kKaniColumn:
                    s.setMemberString(TString("ani"), TString("scenecyan"));
                    break;
                case kShapeColumn:
                    s.setKind(TShowImg_Values::kShape);
                    break;
            }
            TShowImgList(owner.showImgs).add(&s);
        }
    }

    // The frame pass: the sorted list through the owners, then every band of it.
    void drawFrame() {
        view.collectFrameDrawObjects();
        view.drawFrameBand(-1e300, 1e300);
    }

    Frame565 drawInSoftware() {
        TDrawingPanelPixelBuffer software(nullptr, kGameWidth, kGameHeight, 2, 0);
        setCurrentDrawingPanel(&software);
        drawFrame();
        setCurrentDrawingPanel(nullptr);
        return screen_test::reduceTo565(software);
    }

    Frame565 drawOnScreen() {
        setCurrentDrawingPanel(screen);
        drawFrame();
        setCurrentDrawingPanel(nullptr);
        return screen_test::readGameFrame();
    }

    // The top-left corner of a column's picture in the frame.
    static int rowY(bool screen) { return screen ? kScreenY : kWorldTileY * 16; }

    MemoryBitmaps images;
    TServerLevel level{TString("scene.kelno")};
    TPlayer viewer{1};
    PlayerView& view = PlayerView::of(viewer);
    TServerNPC npc{501};
    TServerPlayer other{502};

private:
    TKaniObject::AnimationLoader savedLoader_ = nullptr;
    std::unique_ptr<TKelnoAni> ownerAni_, actorAni_;
    std::vector<std::unique_ptr<TShowImg>> made_;
};

TEST_F(ShowImgScene, EveryKindDrawsItsColourOnAWorldAndAScreenLayerOnBothPanels) {
    const Frame565 software = drawInSoftware();
    const Frame565 gl = drawOnScreen();
    Frame565 both(gl);
    both.insert(both.end(), software.begin(), software.end());
    const std::vector<uint8_t> rgba = screen_test::expand565(both);
    testing_support::writePng("showimg_scene", rgba.data(), kGameWidth, 2 * kGameHeight, 4);

    for (const Frame565* frame : {&gl, &software}) {
        SCOPED_TRACE(frame == &gl ? "GLES" : "software");
        const auto at = [&](int x, int y) { return (*frame)[size_t(y) * kGameWidth + size_t(x)]; };
        for (bool screenRow : {false, true}) {
            SCOPED_TRACE(screenRow ? "screen layer" : "world layer");
            const int top = rowY(screenRow);
            for (int column = 0; column < kColumns; ++column) {
                SCOPED_TRACE(column);
                const int left = columnX(column);
                if (column == kTextColumn) {
                    // Glyphs: some pixels of the text's colour inside its box.
                    int inside = 0;
                    for (int y = top; y < top + kSize; ++y) {
                        for (int x = left; x < left + kTextWidth; ++x) {
                            inside += at(x, y) == to565(kYellow);
                        }
                    }
                    EXPECT_GT(inside, 20);
                    continue;
                }
                const uint16_t middle = at(left + kSize / 2, top + kSize / 2);
                EXPECT_FALSE(screen_test::differs(middle, to565(kColumnColour[column])))
                    << describe(middle) << " instead of " << describe(to565(kColumnColour[column]));
                // The picture fills its square (the octagon and the shape aside).
                for (const auto& [x, y] :
                     {std::pair{left + 2, top + 2}, std::pair{left + kSize - 3, top + kSize - 3}}) {
                    if (column == kPolyColumn || column == kShapeColumn) break;
                    EXPECT_FALSE(screen_test::differs(at(x, y), to565(kColumnColour[column])))
                        << x << "," << y << " " << describe(at(x, y));
                }
            }
        }
        // Nothing anywhere else: the owners stand outside the view, the shapes draw nothing.
        int stray = 0;
        for (int y = 0; y < kGameHeight; ++y) {
            for (int x = 0; x < kGameWidth; ++x) {
                bool inBox = false;
                for (bool screenRow : {false, true}) {
                    for (int column = 0; column < kColumns; ++column) {
                        const int width = column == kTextColumn ? kTextWidth : kSize;
                        inBox = inBox || (x >= columnX(column) && x < columnX(column) + width &&
                                          y >= rowY(screenRow) && y < rowY(screenRow) + kSize);
                    }
                }
                if (!inBox && at(x, y) != to565(kBlack) && ++stray <= 5)
                    ADD_FAILURE() << "drawn outside every picture at " << x << "," << y << " "
                                  << describe(at(x, y));
            }
        }
        EXPECT_EQ(stray, 0);
    }
    screen_test::expectFramesAgree(gl, software);
}

// A sprite show-image draws its owner's sprite where the show-image stands; without an owner, an
// animation or a sprite of its name it draws nothing.
TEST_F(ShowImgScene, ASpriteDrawsItsOwnersSpriteOrNothing) {
    RecordingPanel panel;
    setCurrentDrawingPanel(&panel);
    TShowImg s(&level);
    s.layer = 10;
    s.localx = 100;
    s.localy = 40;
    s.writeString(TString("5"));
    struct Case {
        const char* what;
        TKaniObject* owner;
        const char* name;
        size_t images;
    };
    TKaniObject plain;
    const Case cases[] = {
        {"the NPC's sprite", &npc, "5", 1},
        {"the other player's sprite", &other, "5", 1},
        {"no owner", nullptr, "5", 0},
        {"an owner without an animation", &plain, "5", 0},
        {"a sprite the animation lacks", &npc, "6", 0},
        {"a parameter that names no sprite", &npc, "PARAM1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel.calls.clear();
        s.owner = c.owner;
        s.writeString(TString(c.name));
        ASSERT_EQ(s.getKind(), TShowImg_Values::kSprite);
        s.draw(&view);
        const auto draws = panel.callsOf("drawImage");
        ASSERT_EQ(draws.size(), c.images);
        if (c.images == 0) continue;
        EXPECT_EQ(std::string(draws[0].name.text()), "green.png");
        // On a screen layer the position is in pixels from the view's corner.
        EXPECT_EQ(draws[0].values[0], 100);
        EXPECT_EQ(draws[0].values[1], 40);
        EXPECT_EQ(draws[0].values[2], kSize);
    }
    setCurrentDrawingPanel(nullptr);
}

}  // namespace
}  // namespace showimg_scene_test
