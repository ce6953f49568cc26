// Kani object drawing and hit tests: placements of the current step on world and screen layers,
// shadows on the ground, blinking, shield scaling, sprite effects and their neutral values, the
// images of the sprite kinds, attribute animations and the nesting limit, listing with
// parameter objects and actors, actors by kind, the sprite lookups, and the pixel hit tests. One
// four-direction scene goes through the software panel and must equal the sprite rectangles
// blitted by hand, byte for byte.
//
// The object's state (animation, step, direction, parameters, attributes) is set directly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/tests/KaniDrawingSupport.h"
#include "client/SessionState.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TScreenPanelOpenGL.h"
#include "testing/LogCapture.h"
#include "testing/graphics/GlesFixture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kani_drawing_test {

namespace {

using kani_draw::DrawnImage;
using kani_draw::makeAni;
using kani_draw::Objects;
using kani_draw::Viewer;
using kani_draw::ViewerHooks;
using testing_support::MemoryBitmaps;

// A body with a head wearing a hat, over a shadow; the head turns with the direction.
const char* const kWalker =
    "SPRITE 0 shadow.png 0 0 24 12\n"
    "SPRITE 1 body.png 0 0 32 32\n"
    "SPRITE 2 head.png 0 0 32 32\n"
    "SPRITE 3 hat.png 0 0 16 16\n"
    "ATTACHSPRITE 2 3 8 -8\n"
    "ANI\n"
    "0 4 40, 1 8 16, 2 8 0\n"
    "0 4 40, 1 8 16, 2 9 0\n"
    "0 4 40, 1 8 16, 2 10 0\n"
    "0 4 40, 1 8 16, 2 11 0\n"
    "ANIEND";

// Reduces the recorded draws to their image names in draw order, so one comparison covers which
// sprites were drawn, how many there were and which one lies on top. An empty recording gives an
// empty list.
std::vector<std::string> names(const std::vector<DrawnImage>& images) {
    std::vector<std::string> result;
    for (const DrawnImage& image : images) result.push_back(image.image);
    return result;
}

// Members are built from top to bottom and destroyed in reverse. The viewer has to exist before
// the hooks take a reference to it, and the objects, declared last, are torn down while the hooks
// are still installed. With objects declared above hooks, their destructors would run after
// current() had become null.
class KaniDrawing : public ::testing::Test {
protected:
    ~KaniDrawing() override {
        // The image cache and both transform stacks are reached through free functions and outlive
        // a test. Names such as body.png and shield.png recur in several tests, so a leftover
        // entry or an unpopped effect would change what the next test sees. This body runs before
        // any member is destroyed.
        clearImageCache();
        clearTransforms();
        clearColorTransforms();
    }
    Viewer viewer;
    ViewerHooks hooks{viewer};
    MemoryBitmaps images;
    Objects objects;
};

// Draws one object twice, first on the world layer and then on a screen layer, with the same
// animation and direction. The height stays set for the second draw, which shows that a screen
// layer ignores it.
TEST_F(KaniDrawing, PlacementsLandOnTheObjectInTilesOrPixels) {
    auto walker = makeAni("walker", kWalker);
    TKaniObject* object = objects.make(walker.get());
    object->dir = 1;

    // World layer: tiles, the map cell's 64 tiles, sixteenths of placements, lifted by the height.
    object->localx = 2;
    object->localy = 3;
    object->mapX = 1;
    // With a height of 0.5 the body, head and hat rise by half a tile, while the shadow stays on
    // the ground, which is 0 because the viewer has no level here.
    object->zGiven = true;
    object->z = 0.5;
    object->draw(viewer.view);
    ASSERT_EQ(names(viewer.images),
              (std::vector<std::string>{"shadow.png", "body.png", "head.png", "hat.png"}));
    struct Expected {
        double x, y;
    };
    // Direction 1 places the head at 9, 0, so x is 64 + 2 + 9/16 = 66.5625 and y is 3 - 0.5 = 2.5.
    // The hat hangs on the head at 8, -8: 64 + 2 + 17/16 = 67.0625 and 2.5 - 0.5 = 2.0. The shadow
    // takes no height: 3 + 40/16 = 5.5.
    const Expected world[] = {{66.25, 5.5}, {66.5, 3.5}, {66.5625, 2.5}, {67.0625, 2.0}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(viewer.images[i].image);
        EXPECT_TRUE(viewer.images[i].world);
        EXPECT_DOUBLE_EQ(viewer.images[i].x, world[i].x);
        EXPECT_DOUBLE_EQ(viewer.images[i].y, world[i].y);
    }

    // Screen layer: pixels, no height.
    viewer.images.clear();
    object->layer = 10;
    object->localx = 100;
    object->localy = 50;
    object->mapX = 0;
    object->draw(viewer.view);
    ASSERT_EQ(viewer.images.size(), 4u);
    // The placements are added as plain pixels: the body is at 100 + 8 and 50 + 16, the head at
    // 100 + 9 and 50, and the hat at 109 + 8 and 50 - 8.
    const Expected screen[] = {{104, 90}, {108, 66}, {109, 50}, {117, 42}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(viewer.images[i].image);
        EXPECT_FALSE(viewer.images[i].world);
        EXPECT_DOUBLE_EQ(viewer.images[i].x, screen[i].x);
        EXPECT_DOUBLE_EQ(viewer.images[i].y, screen[i].y);
        EXPECT_EQ(viewer.images[i].width, i == 0 ? 24 : i == 3 ? 16 : 32);
    }
}

// The first draw has to leave the step without script records, so that check comes before the
// script lookup, which creates them. From then on a value written into a record has to show in the
// next draw.
TEST_F(KaniDrawing, DrawingMakesNoRecordsAndShowsWhatScriptsWriteIntoThem) {
    auto walker = makeAni("walker", kWalker);
    TKaniObject* object = objects.make(walker.get());
    object->dir = 1;
    object->layer = 10;
    object->localx = 100;
    object->localy = 50;
    object->draw(viewer.view);
    ASSERT_EQ(viewer.images.size(), 4u);
    EXPECT_DOUBLE_EQ(viewer.images[1].x, 108);
    TKelnoAniStep* step = walker->stepAt(0);
    EXPECT_FALSE(step->recordsMade());

    // A script takes the body's placement in direction 1 and moves it; the drawing follows, and
    // the script gets the same record again.
    TKelnoVar* entry = step->findVar("spritepos")->getArrayCellObject(1);
    ASSERT_NE(entry, nullptr);
    TKelnoVar* body = entry->getArrayCellObject(1);
    ASSERT_NE(body, nullptr);
    // The record's dx replaces the placement's own 8 rather than adding to it, so the body moves
    // from 108 to 100 + 20 = 120. The head has a placement of its own and stays at 109.
    body->setMemberFloat("dx", 20);
    viewer.images.clear();
    object->draw(viewer.view);
    ASSERT_EQ(names(viewer.images),
              (std::vector<std::string>{"shadow.png", "body.png", "head.png", "hat.png"}));
    EXPECT_DOUBLE_EQ(viewer.images[1].x, 120);
    EXPECT_DOUBLE_EQ(viewer.images[2].x, 109);
    EXPECT_EQ(step->findVar("spritepos")->getArrayCellObject(1)->getArrayCellObject(1), body);
}

// Each case must leave both the drawing and the hit test empty instead of reading past a list. The
// walker has one step with four direction rows, so step 1 and direction 4 are the first indexes
// past the end, and -1 is the one before the start.
TEST_F(KaniDrawing, NothingOutsideTheStepsAndDirections) {
    auto walker = makeAni("walker", kWalker);
    auto movie = makeAni("film", kWalker);
    movie->movie = true;
    struct Case {
        const char* name;
        TKelnoAni* animation;
        int step;
        int dir;
    } cases[] = {
        {"no animation", nullptr, 0, 0},     {"a movie", movie.get(), 0, 0},
        {"step -1", walker.get(), -1, 0},    {"step past the end", walker.get(), 1, 0},
        {"direction 4", walker.get(), 0, 4}, {"direction -1", walker.get(), 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKaniObject* object = objects.make(c.animation);
        // Step and direction are written straight into the fields, so no setter can clamp them
        // first. The range checks under test are those of the drawing and of the hit test.
        object->anistep = c.step;
        object->dir = c.dir;
        viewer.images.clear();
        object->draw(viewer.view);
        EXPECT_TRUE(viewer.images.empty());
        EXPECT_TRUE(object->isTransparentAt(10, 50));
    }
}

TEST_F(KaniDrawing, SingleDirectionDrawsDirectionZeroWhateverTheDirection) {
    // This animation has a single row of placements. Directions 1 to 3 would index past it if the
    // flag did not send them to row 0, so the same 5, 7 is expected four times.
    auto single = makeAni("single", "SINGLEDIRECTION\nSPRITE 1 body.png 0 0 32 32\nANI\n1 5 7\nANIEND");
    ASSERT_TRUE(single->singledirection);
    TKaniObject* object = objects.make(single.get());
    object->layer = 10;
    for (int dir = 0; dir < 4; ++dir) {
        SCOPED_TRACE(dir);
        object->dir = dir;
        viewer.images.clear();
        object->draw(viewer.view);
        ASSERT_EQ(viewer.images.size(), 1u);
        EXPECT_EQ(viewer.images[0].x, 5);
        EXPECT_EQ(viewer.images[0].y, 7);
    }
}

// The frame's parity decides whether a hurt object shows, and sprite 0 of the walker, the shadow,
// is exempt. Frame -1 is in the table because in C++ -1 % 2 is -1, not 1: a parity test written as
// a comparison with 1 would miss odd negative frames.
TEST_F(KaniDrawing, HurtObjectsBlinkOnOddFramesAllButTheShadow) {
    auto walker = makeAni("walker", kWalker);
    const std::vector<std::string> everything{"shadow.png", "body.png", "head.png", "hat.png"};
    struct Case {
        bool hurt;
        int frame;
        std::vector<std::string> drawn;
    } cases[] = {
        {false, 1, everything},
        {true, 2, everything},
        {true, 3, {"shadow.png"}},
        {true, -1, {"shadow.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hurt) + " frame " + std::to_string(c.frame));
        TKaniObject* object = objects.make(walker.get());
        object->hurtBlink = c.hurt;
        viewer.frame = c.frame;
        viewer.images.clear();
        object->draw(viewer.view);
        EXPECT_EQ(names(viewer.images), c.drawn);
    }
}

// The object stands at y = 3; the shadow's placement adds 40/16 = 2.5 tiles and the body's 16/16 =
// 1. What varies is the height subtracted from each. The shadow takes the ground's and the body
// its own, so in the first case the shadow is at 3 - 1 + 2.5 = 4.5 and the body at 3 - 3 + 1 = 1.
TEST_F(KaniDrawing, ShadowsStayOnTheGroundWhileTheBodyRises) {
    auto walker = makeAni("walker", kWalker);
    struct Case {
        const char* name;
        float ground;
        double water;
        bool zGiven;
        double z;
        bool carried;
        // Where water at 2 covers ground at 1, the shadow gets no lift at all and lands at 5.5. A
        // hollow of -1 pushes shadow and body down by one tile. An object with an owner has its
        // shadow raised by its own height of 3, together with the body.
        double shadowY, bodyY;
    } cases[] = {
        {"jumping over ground", 1, 0, true, 3, false, 3 - 1 + 2.5, 3 - 3 + 1},
        {"jumping over water", 1, 2, true, 3, false, 3 + 2.5, 3 - 3 + 1},
        {"standing in a hollow", -1, -5, false, 0, false, 3 + 1 + 2.5, 3 + 1},
        {"standing on a hill", 1, 0, false, 0, false, 3 - 1 + 2.5, 3 - 1 + 1},
        {"carried by its owner", 1, 0, true, 3, true, 3 - 3 + 2.5, 3 - 3 + 1},
    };
    // Without a level the ground does not count, and the expected ground offsets would not appear.
    viewer.hasLevel = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer.ground = c.ground;
        viewer.water = c.water;
        TKaniObject* object = objects.make(walker.get());
        object->localx = 2;
        object->localy = 3;
        object->zGiven = c.zGiven;
        object->zAbsolute = false;
        object->z = c.z;
        // Having an owner is what marks the object as carried here; the owner itself has no
        // animation and is not drawn. The Objects destructor clears the pointer before it deletes
        // either of the two.
        if (c.carried) object->owner = objects.make();
        viewer.images.clear();
        object->draw(viewer.view);
        ASSERT_EQ(viewer.images.size(), 4u);
        EXPECT_DOUBLE_EQ(viewer.images[0].y, c.shadowY);
        EXPECT_DOUBLE_EQ(viewer.images[1].y, c.bodyY);
    }
}

// Counts how often drawing asks for the corner heights under a tile. Four sprites are drawn from
// one object, so a count of 1 shows that they share one sample instead of each asking again.
// Ground and z are both 1, which gives the three unattached cases the same shadow position, 4.5.
TEST_F(KaniDrawing, DrawingSamplesTheGroundUnderAnObjectOnce) {
    auto walker = makeAni("walker", kWalker);
    struct Case {
        const char* name;
        bool zGiven, zAbsolute;
        bool attached;
        double shadowY;
    } cases[] = {
        {"on the ground", false, false, false, 3 - 1 + 2.5},
        {"a height above the ground", true, false, false, 3 - 1 + 2.5},
        {"an absolute height", true, true, false, 3 - 1 + 2.5},
        {"attached to a host", false, false, true, 0},
    };
    viewer.hasLevel = true;
    viewer.ground = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKaniObject* object = objects.make(walker.get());
        object->localx = 2;
        object->localy = 3;
        object->zGiven = c.zGiven;
        object->zAbsolute = c.zAbsolute;
        object->z = 1;
        TKaniObject* host = nullptr;
        if (c.attached) {
            host = objects.make();
            host->localx = 2;
            host->localy = 3;
            object->setAttachedTo(host);
        }
        viewer.images.clear();
        // Reset after the setup and directly before the draw, so that samples taken while placing
        // or attaching the object are not counted.
        viewer.groundSamples = 0;
        object->draw(viewer.view);
        ASSERT_EQ(viewer.images.size(), 4u);
        // An attached object reads its host's height (one sample) and the ground under itself.
        EXPECT_EQ(viewer.groundSamples, c.attached ? 2 : 1);
        if (!c.attached) {
            EXPECT_DOUBLE_EQ(viewer.images[0].y, c.shadowY);
        }
    }
}

// A shield image 38 pixels wide is drawn at scale 1, and a wider one scales by width / 38. The
// cut's sx, width and height grow with it, while sy stays at 4. The bitmaps are registered first
// because the scale comes from the real image width.
TEST_F(KaniDrawing, ShieldImagesScaleTheCutAndStayCentred) {
    images.add("shield38.png", MemoryBitmaps::solid(38, 20, 0x808080FFu));
    images.add("shield76.png", MemoryBitmaps::solid(76, 40, 0x808080FFu));
    images.add("shield57.png", MemoryBitmaps::solid(57, 30, 0x808080FFu));
    auto shielded = makeAni("shielded", "SINGLEDIRECTION\nSPRITE 1 SHIELD 10 4 12 10\nANI\n1 16 16\nANIEND");
    struct Case {
        const char* image;
        int layer;
        int sx, sy, width, height;
        // The position moves back by half the growth, so the shield's centre stays put. At 76
        // pixels the scale is 2 and the cut grows from 12 x 10 to 24 x 20: 16 - 6 = 10 and 16 - 5
        // = 11. At 57 the scale is 1.5: 16 - 3 = 13 and 16 - 2.5 = 13.5. On the world layer the
        // same shift is divided by 16.
        double x, y;
    } cases[] = {
        {"shield38.png", 10, 10, 4, 12, 10, 16, 16},
        {"shield76.png", 10, 20, 4, 24, 20, 10, 11},
        {"shield57.png", 10, 15, 4, 18, 15, 13, 13.5},
        {"shield76.png", 0, 20, 4, 24, 20, 1 + 1 - 6 / 16.0, 1 + 1 - 5 / 16.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " layer " + std::to_string(c.layer));
        TKaniObject* object = objects.make(shielded.get());
        object->shield = c.image;
        object->layer = c.layer;
        object->localx = c.layer == 0 ? 1 : 0;
        object->localy = c.layer == 0 ? 1 : 0;
        viewer.images.clear();
        object->draw(viewer.view);
        ASSERT_EQ(viewer.images.size(), 1u);
        const DrawnImage& drawn = viewer.images[0];
        EXPECT_EQ(drawn.image, c.image);
        EXPECT_EQ(drawn.sx, c.sx);
        EXPECT_EQ(drawn.sy, c.sy);
        EXPECT_EQ(drawn.width, c.width);
        EXPECT_EQ(drawn.height, c.height);
        EXPECT_DOUBLE_EQ(drawn.x, c.x);
        EXPECT_DOUBLE_EQ(drawn.y, c.y);
    }
}

// An effect counts as pushed when the colour stack is deeper at the moment the image is drawn. A
// sprite in mode 1 pushes nothing for red at 1.2, but does for red or alpha below 1; mode 2 pushes
// even with neutral colours. A show-image's look is stricter: there 1.2 in mode 1 pushes too.
TEST_F(KaniDrawing, SpriteColoursPushAnEffectOnlyWhenTheyChangeSomething) {
    auto tinted = makeAni("tinted", "SINGLEDIRECTION\nSPRITE 1 tint.png 0 0 8 8\nANI\n1 0 0\nANIEND");
    TKelnoAniSprite* sprite = tinted->getSprite(1);
    TKelnoVar script("script");
    struct Case {
        const char* name;
        float red, green, blue, alpha;
        int mode;
        bool onShowImage;
        int pushed;
    } cases[] = {
        {"brighter red in mode 1", 1.2f, 1, 1, 1, 1, false, 0},
        {"neutral in mode 0", 1, 1, 1, 1, 0, false, 0},
        {"darker red", 0.5f, 1, 1, 1, 1, false, 1},
        {"translucent", 1, 1, 1, 0.5f, 1, false, 1},
        {"neutral in mode 2", 1, 1, 1, 1, 2, false, 1},
        {"brighter red on a show-image", 1.2f, 1, 1, 1, 1, true, 1},
        {"neutral show-image over a dark sprite", 1, 1, 1, 1, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKaniObject* object = objects.make(tinted.get());
        object->layer = 10;
        viewer.lookGiven = c.onShowImage;
        viewer.look = ShowImages::SpriteLook{};
        // The sprite belongs to the animation, which the cases share, so a case writes all four
        // colours at once and nothing remains from the case before. The same helper fills the
        // show-image's look, whose fields have the same types.
        auto setColour = [&c](float& red, float& green, float& blue, float& alpha) {
            red = c.red;
            green = c.green;
            blue = c.blue;
            alpha = c.alpha;
        };
        if (c.onShowImage) {
            setColour(viewer.look.red, viewer.look.green, viewer.look.blue, viewer.look.alpha);
        } else {
            setColour(sprite->red, sprite->green, sprite->blue, sprite->alpha);
        }
        if (c.onShowImage) {
            viewer.look.mode = c.mode;
            object->scriptNPC = &script;
            // The sprite is made dark and given another mode so that it would push an effect if it
            // were consulted. The neutral show-image case expects none, which shows that the look
            // replaces the sprite's colours and mode instead of combining with them.
            sprite->red = sprite->green = 0.5f;
            sprite->mode = 3;
        } else {
            sprite->mode = static_cast<uint8_t>(c.mode);
        }
        viewer.images.clear();
        object->draw(viewer.view);
        ASSERT_EQ(viewer.images.size(), 1u);
        EXPECT_EQ(viewer.images[0].colors, c.pushed);
        EXPECT_EQ(viewer.images[0].transforms, 0);
        // The depth recorded during the draw may be 1, but afterwards it has to be 0 again. An
        // effect left on the stack would tint whatever is drawn next.
        EXPECT_EQ(kani_draw::depth(colorTransformStack()), 0);
    }
}

// Rotation and either stretch need a drawing transform around the image call. Zoom does not: it is
// handed to drawWorldImage as a value, so zoom 2 leaves the stack empty. After the draw the stack
// must be empty again in each case.
TEST_F(KaniDrawing, RotationAndStretchTurnAboutTheSpriteZoomPassesThrough) {
    auto turned = makeAni("turned", "SINGLEDIRECTION\nSPRITE 1 turn.png 0 0 8 4\nANI\n1 0 0\nANIEND");
    TKelnoAniSprite* sprite = turned->getSprite(1);
    struct Case {
        float rotation, stretchx, stretchy, zoom;
        int pushed;
    } cases[] = {
        {0, 1, 1, 2, 0},
        {0.5f, 1, 1, 1, 1},
        {0, 2, 1, 1, 1},
        {0, 1, 0.5f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rotation) + " " + std::to_string(c.stretchx) + " " +
                     std::to_string(c.zoom));
        sprite->rotation = c.rotation;
        sprite->stretchx = c.stretchx;
        sprite->stretchy = c.stretchy;
        sprite->zoom = c.zoom;
        TKaniObject* object = objects.make(turned.get());
        object->layer = 10;
        object->localx = 20;
        object->localy = 30;
        viewer.images.clear();
        object->draw(viewer.view);
        ASSERT_EQ(viewer.images.size(), 1u);
        EXPECT_EQ(viewer.images[0].transforms, c.pushed);
        EXPECT_DOUBLE_EQ(viewer.images[0].zoom, c.zoom);
        EXPECT_EQ(kani_draw::depth(drawingTransformStack()), 0);
    }
    // The turn is about the sprite's centre: the centre stays where it was.
    sprite->rotation = 1.0f;
    // Only rotation and zoom are set again, so stretchy keeps the 0.5 of the last case. The centre
    // is therefore checked under a turn and a stretch together.
    sprite->zoom = 1;
    TKaniObject* object = objects.make(turned.get());
    object->layer = 10;
    object->localx = 20;
    object->localy = 30;
    // Stands in for the viewer's view and looks at the transform while it is still active. The 8 x
    // 4 sprite at 20, 30 has its centre at 24, 32, and the current transform has to map that point
    // onto itself. The empty record pushed at the end lets the test confirm that the check really
    // ran.
    struct CentreKept final : DrawContext {
        void drawWorldImage(const TString&, double x, double y, bool, int, int, int w, int h,
                            double) override {
            double cx = x + w / 2, cy = y + h / 2;
            getCurrentTransform()->transformPoint(cx, cy);
            EXPECT_NEAR(cx, 24, 1e-9);
            EXPECT_NEAR(cy, 32, 1e-9);
            kani_draw::current()->images.push_back({});
        }
    } centreKept;
    viewer.images.clear();
    object->draw(&centreKept);
    EXPECT_EQ(viewer.images.size(), 1u);
}

// A BODY sprite that takes colours goes through drawImagePart, with the object as owner and whole
// screen pixels as position, instead of drawWorldImage. Vertically the placement counts as tiles
// first: (1 + 16/16) x 16 = 32.
TEST_F(KaniDrawing, BodyColouredSpritesDrawAsPartsAtWholePixels) {
    auto body = makeAni("bodied", "SINGLEDIRECTION\nSPRITE 1 BODY 0 32 32 32\nANI\n1 0 16\nANIEND");
    TKaniObject* object = objects.make(body.get());
    object->bodyimg = "body.png";
    object->localx = 2.03;
    object->localy = 1;
    object->draw(viewer.view);
    EXPECT_TRUE(viewer.images.empty());
    ASSERT_EQ(viewer.parts.size(), 1u);
    EXPECT_EQ(viewer.parts[0].image, "body.png");
    EXPECT_EQ(viewer.parts[0].x, 32);  // 2.03 x 16 = 32.48
    EXPECT_EQ(viewer.parts[0].y, 32);
    EXPECT_EQ(viewer.parts[0].sy, 32);
    EXPECT_EQ(viewer.parts[0].owner, object);
    // The colour owner is a static shared by all kani objects. It has to be null once the draw is
    // over, or a later image could be coloured for the wrong object.
    EXPECT_EQ(TKaniObject::bodyColorOwner, nullptr);

    // A body that takes no colours is an ordinary image with the sprite's effects.
    object->bodyColorable = false;
    viewer.parts.clear();
    object->draw(viewer.view);
    EXPECT_TRUE(viewer.parts.empty());
    ASSERT_EQ(viewer.images.size(), 1u);
    EXPECT_EQ(viewer.images[0].image, "body.png");
}

// Resolves the image of each sprite kind without drawing. An empty name is the answer for a source
// that was given nothing, for a parameter that does not exist, for an attribute past 30, and for a
// parameter or attribute that holds a number instead of an image.
TEST_F(KaniDrawing, ImagesOfTheSpriteKinds) {
    auto kinds = makeAni("kinds",
                         "SPRITE 1 walk.png 0 0 8 8\nSPRITE 2 BODY 0 0 8 8\nSPRITE 3 HEAD 0 0 8 8\n"
                         "SPRITE 4 SHIELD 0 0 8 8\nSPRITE 5 SWORD 0 0 8 8\nSPRITE 6 HORSE 0 0 8 8\n"
                         "SPRITE 7 SPRITES 0 0 8 8\nSPRITE 8 PICS 0 0 8 8\nSPRITE 9 PARAM2 0 0 8 8\n"
                         "SPRITE 10 ATTR3 0 0 8 8\nSPRITE 11 PARAM9 0 0 8 8\nSPRITE 12 ATTR31 0 0 8 8\n"
                         "SPRITE 13 ATTR4 0 0 8 8\nSPRITE 14 PARAM1 0 0 8 8");
    // The sprites image is a global that outlives the test, so it is saved here and put back on
    // the last line. The checks in between are EXPECTs, which do not leave the function, so the
    // restore is reached even when one fails.
    const TString savedSprites = spritesimage;
    spritesimage = "sprites.png";
    viewer.tileset = "pics1.png";
    TKaniObject* object = objects.make(kinds.get());
    object->bodyimg = "body.png";
    object->headimg = "head.png";
    object->shield = "shield.png";
    object->sword = "sword.png";
    Objects::setImage(objects.param(object, 2), "p2.png");
    Objects::setNumber(objects.param(object, 1), 4);
    Objects::setImage(objects.attribute(object, 3), "a3.png");
    Objects::setNumber(objects.attribute(object, 4), 7);

    // A parameter object shows its owner's look, but its own parameters.
    TKaniObject* embedded = objects.make(kinds.get());
    embedded->embedded = true;
    embedded->owner = object;
    embedded->bodyimg = "own-body.png";
    TKaniObject* withParams = objects.make(kinds.get());
    withParams->embedded = true;
    withParams->owner = object;
    Objects::setImage(objects.param(withParams, 1), "c1.png");

    struct Case {
        TKaniObject* object;
        int sprite;
        const char* image;
        // Parameters are looked up on the object or on its owner, not on both. The embedded object
        // has none of its own, so PARAM2 gives the owner's p2.png. The other one has a single
        // parameter, so PARAM1 gives c1.png and PARAM2 stays empty rather than falling back to the
        // owner.
        TKaniObject* colourOwner;
    } cases[] = {
        {object, 1, "walk.png", nullptr},    {object, 2, "body.png", object},
        {object, 3, "head.png", nullptr},    {object, 4, "shield.png", nullptr},
        {object, 5, "sword.png", nullptr},   {object, 6, "", nullptr},
        {object, 7, "sprites.png", nullptr}, {object, 8, "pics1.png", nullptr},
        {object, 9, "p2.png", nullptr},      {object, 10, "a3.png", nullptr},
        {object, 11, "", nullptr},           {object, 12, "", nullptr},
        {object, 13, "", nullptr},           {object, 14, "", nullptr},
        {embedded, 2, "body.png", object},   {embedded, 9, "p2.png", nullptr},
        {embedded, 10, "a3.png", nullptr},   {withParams, 9, "", nullptr},
        {withParams, 14, "c1.png", nullptr}, {withParams, 3, "head.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("sprite " + std::to_string(c.sprite) +
                     (c.object == object ? "" : " of a parameter object"));
        EXPECT_EQ(std::string(c.object->getImageForSprite(kinds->getSprite(c.sprite)).text()), c.image);
        // Each lookup sets the colour owner anew, so the HEAD lookup right after BODY must find it
        // null again. For an embedded object's body the colour owner is the owner whose look is
        // shown, not the embedded object.
        EXPECT_EQ(TKaniObject::bodyColorOwner, c.colourOwner);
    }
    EXPECT_EQ(object->getImageForSprite(nullptr), "");
    EXPECT_EQ(TKaniObject::bodyColorOwner, nullptr);
    object->bodyColorable = false;
    EXPECT_EQ(object->getImageForSprite(kinds->getSprite(2)), "body.png");
    EXPECT_EQ(TKaniObject::bodyColorOwner, nullptr);
    spritesimage = savedSprites;
}

// A placement can name its sprite directly or through a parameter or attribute holding the
// sprite's number. PARAM1 holds 4 and ATTR2 holds 5, so the three placements give sprites 4, 5 and
// 3. The lookup by name follows the same route and gives null for unknown names, empty names and
// absent sprites.
TEST_F(KaniDrawing, SpriteLookupsByPartNameAndActor) {
    auto lookup =
        makeAni("lookup",
                "SINGLEDIRECTION\nSPRITE 1 x.png 0 0 8 8\nSPRITE 3 x.png 0 0 8 8\n"
                "SPRITE 4 x.png 0 0 8 8\nSPRITE 5 x.png 0 0 8 8\nANI\nPARAM1 0 0, ATTR2 0 0, 3 0 0\nANIEND");
    TKelnoAniDirection* placements = lookup->stepAt(0)->directionAt(0);
    ASSERT_EQ(placements->partCount(), 3);
    TKaniObject* object = objects.make(lookup.get());
    TKaniParam* param1 = objects.param(object, 1);
    Objects::setNumber(param1, 4);
    Objects::setNumber(objects.attribute(object, 2), 5);

    EXPECT_EQ(object->getSpriteForPart(placements->partAt(0)), lookup->getSprite(4));
    EXPECT_EQ(object->getSpriteForPart(placements->partAt(1)), lookup->getSprite(5));
    EXPECT_EQ(object->getSpriteForPart(placements->partAt(2)), lookup->getSprite(3));
    EXPECT_EQ(object->getSpriteForPart(nullptr), nullptr);
    struct Case {
        const char* name;
        int sprite;  // -1: none
    } byName[] = {{"PARAM1", 4}, {"ATTR2", 5}, {"3", 3}, {"", -1}, {"PARAM7", -1}, {"ATTR31", -1}, {"9", -1}};
    for (const Case& c : byName) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(object->getSpriteByName(c.name), c.sprite < 0 ? nullptr : lookup->getSprite(c.sprite));
    }
    object->actorSpriteParam = 1;
    EXPECT_EQ(object->getActorSprite(), lookup->getSprite(4));
    // Parameter 2 was never made, so the lookup moves on to attribute 2 and its 5. A sprite set
    // directly on the actor, as below, goes before both.
    object->actorSpriteParam = 2;
    object->actorSpriteAttr = 2;
    EXPECT_EQ(object->getActorSprite(), lookup->getSprite(5));
    object->actorSprite = lookup->getSprite(1);
    EXPECT_EQ(object->getActorSprite(), lookup->getSprite(1));

    // A parameter holding an image names no sprite: the attribute decides, and there is none.
    Objects::setImage(param1, "hat.png");
    EXPECT_EQ(object->getSpriteForPart(placements->partAt(0)), nullptr);
    EXPECT_EQ(object->getSpriteByName("PARAM1"), nullptr);

    // Without an animation a placement gives its own sprite, names give none.
    TKaniObject* bare = objects.make();
    EXPECT_EQ(bare->getSpriteForPart(placements->partAt(2)), lookup->getSprite(3));
    // This placement names PARAM1 and has no sprite of its own, so an object without animation and
    // parameters has nothing to resolve it with.
    EXPECT_EQ(bare->getSpriteForPart(placements->partAt(0)), nullptr);
    EXPECT_EQ(bare->getSpriteByName("3"), nullptr);
}

TEST_F(KaniDrawing, AttributeAnimationsDrawInPlaceButNeverThemselves) {
    auto stand = makeAni("hatstand",
                         "SINGLEDIRECTION\nSPRITE 1 ATTR1 0 0 16 16\nSPRITE 2 stand.png 0 0 16 16\n"
                         "ANI\n2 0 0, 1 8 -8\nANIEND");
    // Only the fourth row is off the origin. The hat ends up at 109, 43 (100 + 8 + 1 and 50 - 8 +
    // 1) only if direction 3 reaches the sub-object; any other row would give 108, 42.
    auto hat = makeAni("hat", "SPRITE 1 hat.png 0 0 16 16\nANI\n1 0 0\n1 0 0\n1 0 0\n1 1 1\nANIEND");
    TKaniObject* object = objects.make(stand.get());
    object->layer = 10;
    object->localx = 100;
    object->localy = 50;
    object->dir = 3;
    TKaniObject* sub = objects.make(hat.get());
    Objects::setAnimation(objects.attribute(object, 1), sub);

    object->draw(viewer.view);
    ASSERT_EQ(names(viewer.images), (std::vector<std::string>{"stand.png", "hat.png"}));
    // The sub-object takes the place (split into map cell and rest), layer and direction.
    EXPECT_EQ(viewer.images[1].x, 109);
    EXPECT_EQ(viewer.images[1].y, 43);
    EXPECT_EQ(sub->mapX, 1);
    EXPECT_EQ(sub->localx, 108 - 64);
    EXPECT_EQ(sub->layer, 10);
    EXPECT_EQ(sub->dir, 3);
    EXPECT_TRUE(sub->zGiven && sub->zAbsolute);

    // Holding the object's own animation, the attribute draws nothing more.
    sub->setAniObject(stand.get());
    viewer.images.clear();
    object->draw(viewer.view);
    // The check compares animations, not objects: the sub-object is still a different object, yet
    // it now shares its holder's animation and is skipped.
    EXPECT_EQ(names(viewer.images), std::vector<std::string>{"stand.png"});

    // An image in the attribute is drawn with the sprite's rectangle.
    Objects::setImage(objects.attribute(object, 1), "cap.png");
    viewer.images.clear();
    object->draw(viewer.view);
    // The attribute still points to the sub-object, since setImage changes only the kind and the
    // image name. The kind decides, so the image is drawn and the sub-object is left alone.
    EXPECT_EQ(names(viewer.images), (std::vector<std::string>{"stand.png", "cap.png"}));
}

// Covers two kinds of endless nesting: sprites attached to each other in a ring, and objects
// showing each other through attributes. Both must end after kMaxDrawNesting images, and both
// frames together may log one line, so that a broken animation does not fill the log on every
// frame.
TEST_F(KaniDrawing, CyclesStopAtTheNestingLimitWithOneLogLine) {
    testing_support::LogCapture log;
    auto ring = makeAni("ring",
                        "SINGLEDIRECTION\nSPRITE 1 ring1.png 0 0 4 4\nSPRITE 2 ring2.png 0 0 4 4\n"
                        "ATTACHSPRITE 1 2 1 0\nATTACHSPRITE 2 1 1 0\nANI\n1 0 0\nANIEND");
    TKaniObject* object = objects.make(ring.get());
    object->layer = 10;
    for (int frame = 0; frame < 2; ++frame) {
        viewer.images.clear();
        object->draw(viewer.view);
        EXPECT_EQ(viewer.images.size(), size_t(TKaniObject::kMaxDrawNesting));
    }
    EXPECT_EQ(log.texts("anim").size(), 1u);

    // Two attribute animations that show each other.
    auto mirrorA =
        makeAni("mirror-a",
                "SINGLEDIRECTION\nSPRITE 1 ATTR1 0 0 4 4\nSPRITE 2 a.png 0 0 4 4\nANI\n2 0 0, 1 0 0\nANIEND");
    auto mirrorB =
        makeAni("mirror-b",
                "SINGLEDIRECTION\nSPRITE 1 ATTR1 0 0 4 4\nSPRITE 2 b.png 0 0 4 4\nANI\n2 0 0, 1 0 0\nANIEND");
    TKaniObject* a = objects.make(mirrorA.get());
    TKaniObject* b = objects.make(mirrorB.get());
    a->layer = 10;
    // Each attribute shows an animation other than its holder's, so the check for an object's own
    // animation does not stop this pair. The images alternate a, b, a, b until the nesting limit
    // ends it.
    Objects::setAnimation(objects.attribute(a, 1), b);
    Objects::setAnimation(objects.attribute(b, 1), a);
    log.clear();
    for (int frame = 0; frame < 2; ++frame) {
        viewer.images.clear();
        a->draw(viewer.view);
        // Fatal on purpose, because the lines below index the first two images.
        ASSERT_EQ(viewer.images.size(), size_t(TKaniObject::kMaxDrawNesting));
        EXPECT_EQ(viewer.images[0].image, "a.png");
        EXPECT_EQ(viewer.images[1].image, "b.png");
        EXPECT_TRUE(a->isTransparentAt(0, 0));
    }
    // The ring has already been logged and the pair still gets a line of its own, so a report for
    // one animation does not silence the next. The hit tests in the loop run into the same cycle
    // and add no line.
    EXPECT_EQ(log.texts("anim").size(), 1u);
}

// Listing both collects the objects to draw and places the parameter objects relative to their
// holder. The expected order is the object, its script object, then the parameter objects. The
// actor is left out at first because the animation is not yet a movie.
TEST_F(KaniDrawing, ListingTakesTheObjectItsScriptObjectParametersAndActors) {
    auto plain = makeAni("plain", "SPRITE 1 x.png 0 0 8 8\nANI\n1 0 0\n1 0 0\n1 0 0\n1 0 0\nANIEND");
    auto high = makeAni("high", "SPRITE 1 x.png 0 0 8 8\nANI\n1 0 0\n1 0 0\n1 0 0\n1 0 0\nANIEND");
    high->layerCode = 12;
    TKaniObject* object = objects.make(plain.get());
    object->localx = 5;
    object->localy = 6;
    object->mapX = 1;
    object->zGiven = true;
    object->z = 0.5;
    TKaniObject* script = objects.make();
    script->active = true;
    object->scriptNPC = script;
    TKaniObject* raised = objects.make(high.get());
    // Actor offsets are pixels, sixteenths of a tile on the world layer: 5 + 16/16 = 6 and 6 -
    // 8/16 = 5.5. The map cell and the height are taken over unchanged.
    raised->actorOffsetX = 16;
    raised->actorOffsetY = -8;
    TKaniObject* bare = objects.make();
    object->paramObjects.add(raised);
    object->paramObjects.add(bare);
    TKaniObject* actor = objects.make(plain.get());
    object->actorObjects.add(actor);

    object->addDrawObjects(nullptr);
    EXPECT_TRUE(viewer.listed.empty());
    object->addDrawObjects(viewer.view);
    EXPECT_EQ(viewer.listed, (std::vector<TKelnoVar*>{object, script, raised, bare}));
    EXPECT_DOUBLE_EQ(raised->localx, 6);
    EXPECT_DOUBLE_EQ(raised->localy, 5.5);
    EXPECT_DOUBLE_EQ(raised->getz(), 0.5);
    EXPECT_EQ(raised->mapX, 1);
    EXPECT_EQ(raised->layer, 8);  // 0 + 12, kept on the world layers
    EXPECT_EQ(bare->layer, 0);

    // On a screen layer the layer codes add up; an inactive script object is not listed; a
    // movie lists its actors too.
    object->layer = 10;
    script->active = false;
    plain->movie = true;
    viewer.listed.clear();
    object->addDrawObjects(viewer.view);
    EXPECT_EQ(viewer.listed, (std::vector<TKelnoVar*>{object, raised, bare, actor}));
    // 10 + 12 = 22, with no limit as on the world layers.
    EXPECT_EQ(raised->layer, 22);
    EXPECT_DOUBLE_EQ(actor->localx, 5);
    // The actor takes the movie's position but not its layer: it stays on 0 while the movie is on
    // 10.
    EXPECT_EQ(actor->layer, 0);
}

// The actor record's kind selects what draw does. Kind 0 draws like a normal object and may add
// its nickname, kind 1 draws one sprite under an owner, and kind 2 draws nothing.
TEST_F(KaniDrawing, ActorsDrawByKind) {
    auto plain = makeAni("plain", "SINGLEDIRECTION\nSPRITE 1 x.png 0 0 8 8\nANI\n1 0 0\nANIEND");
    // Objects keep only pointers to these records. The locals die when the test body returns,
    // before the fixture's objects, so the Objects destructor sets the pointers to null instead of
    // reading through them.
    TKelnoAniActor charActor(0), spriteActor(1), soundActor(2);
    TKaniObject* person = objects.make(plain.get());
    person->actorRecord = &charActor;
    person->nickname = "Kay";
    person->localx = 3;
    person->localy = 4;
    person->mapY = 1;
    person->draw(viewer.view);
    EXPECT_EQ(viewer.images.size(), 1u);
    EXPECT_TRUE(viewer.texts.empty());
    viewer.features = 0x80;
    person->draw(viewer.view);
    ASSERT_EQ(viewer.texts.size(), 1u);
    EXPECT_EQ(viewer.texts[0].text, "Kay");
    // The name is placed 1.5 tiles right of and one tile above the object's origin: 3 + 1.5 = 4.5,
    // and 4 plus the 64 tiles of map row 1, less 1, is 67.
    EXPECT_DOUBLE_EQ(viewer.texts[0].x, 4.5);
    EXPECT_DOUBLE_EQ(viewer.texts[0].y, 4 + 64 - 1);
    EXPECT_EQ(viewer.texts[0].colour, 0xFFFFFF);
    EXPECT_TRUE(viewer.texts[0].deferred);

    person->actorVisible = false;
    viewer.images.clear();
    person->draw(viewer.view);
    EXPECT_TRUE(viewer.images.empty());

    TKaniObject* owner = objects.make(plain.get());
    owner->layer = 10;
    TKaniObject* sprite = objects.make(plain.get());
    sprite->actorRecord = &spriteActor;
    sprite->actorSprite = plain->getSprite(1);
    sprite->localx = 30;
    sprite->localy = 40;
    sprite->draw(viewer.view);
    EXPECT_TRUE(viewer.images.empty());  // no owner
    sprite->owner = owner;
    sprite->draw(viewer.view);
    ASSERT_EQ(viewer.images.size(), 1u);
    // The sprite actor's own layer is still 0, so the screen placement comes from its owner on
    // layer 10.
    EXPECT_FALSE(viewer.images[0].world);
    EXPECT_EQ(viewer.images[0].x, 30);

    // This object has an animation with a drawable sprite, so the empty result comes from the
    // record's kind alone.
    TKaniObject* sound = objects.make(plain.get());
    sound->actorRecord = &soundActor;
    viewer.images.clear();
    sound->draw(viewer.view);
    EXPECT_TRUE(viewer.images.empty());
}

// Records the texts it is asked to draw.
class TextPanel : public TPanelInterface {
public:
    TextPanel() : TPanelInterface("TEXTS") {}
    void drawImage(const TString&, double, double, double, double, int, int, int, int) override {}
    void drawLine(double, double, double, double, double) override {}
    void drawRectangle(double, double, double, double, bool) override {}
    void drawPolygon(int, const float*, int, const TString&, const float*) override {}
    void drawPanel(TPanelInterface*, double, double, double, double, int, int, int, int) override {}
    void drawTexturedPolygon(TPanelInterface*, const float*, int, const double*, const double*,
                             uint8_t) override {}
    void drawText(const TString&, int size, const TString& style, int x, int y, const uint8_t* characters,
                  int count, int, const ColorF& colour, bool, int, int, const ColorF&) override {
        // The characters come as a pointer with a count, so the copy takes exactly that many bytes
        // and does not rely on a terminating zero.
        texts.push_back({std::string(reinterpret_cast<const char*>(characters), size_t(count)), style.text(),
                         x, y, size, colour});
    }
    TPanelInterface* createPanel(int, int, int, int) override { return nullptr; }
    // The clip rectangle is stored and handed back, so drawing code that reads the clip, changes
    // it and restores it works on this panel as on a real one.
    void setClipRect(double x, double y, double w, double h) override { clip = RectD{x, y, w, h}; }
    RectD getClipRect() const override { return clip; }

    struct Text {
        std::string text, style;
        int x, y, size;
        ColorF colour;
    };
    std::vector<Text> texts;
    RectD clip{0, 0, 480, 320};
};

// A text actor draws on the current panel itself, not through the view's hooks, which is why a
// recording panel is installed. On a world layer tiles become pixels: 3 x 16 = 48 and 2.5 x 16 =
// 40. Text at x = 0 or at y = 320, just past the last row, is expected to be left out.
TEST_F(KaniDrawing, TextActorsDrawInsideTheView) {
    TextPanel panel;
    // The world view is drawing the viewer, whose view is the whole panel.
    struct WholePanelView final : LocalPlayerView {
        bool viewArea(RectI& view) override {
            view = RectI{0, 0, 480, 320};
            return true;
        }
    } view;
    ScopedSeam<LocalPlayerView> world(view);
    const TPanelInterface* saved = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    TKelnoAniActor textActor(3);
    struct Case {
        const char* name;
        int layer;
        double x, y;
        const char* text;
        double zoom;
        bool drawn;
        int px, py;
    } cases[] = {
        {"screen layer", 10, 50, 40, "Hello", 1, true, 50, 40},
        {"world layer through the view", 0, 3, 2.5, "Hello", 1, true, 48, 40},
        {"on the view's left edge", 10, 0, 40, "Hello", 1, false, 0, 0},
        {"below the view", 10, 50, 320, "Hello", 1, false, 0, 0},
        {"empty text", 10, 50, 40, "", 1, false, 0, 0},
        {"zoom 0", 10, 50, 40, "Hello", 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKaniObject* actor = objects.make();
        actor->actorRecord = &textActor;
        actor->layer = c.layer;
        actor->localx = c.x;
        actor->localy = c.y;
        actor->actorText = c.text;
        actor->actorTextZoom = c.zoom;
        actor->actorTextStyle.bold = true;
        actor->actorTextStyle.underline = true;
        actor->actorTextStyle.shaded = false;
        // The colour carries red in its lowest byte: 0x0080FF has FF there and 00 in the highest,
        // hence red 1 and blue 0 in the checks below. Reading it the other way round would swap
        // the two.
        actor->actorTextColor = 0x0080FF;
        panel.texts.clear();
        actor->draw(viewer.view);
        if (!c.drawn) {
            EXPECT_TRUE(panel.texts.empty());
            continue;
        }
        ASSERT_EQ(panel.texts.size(), 1u);
        EXPECT_EQ(panel.texts[0].text, c.text);
        EXPECT_NE(panel.texts[0].style.find('b'), std::string::npos);
        EXPECT_NE(panel.texts[0].style.find('u'), std::string::npos);
        EXPECT_EQ(panel.texts[0].x, c.px);
        EXPECT_FLOAT_EQ(panel.texts[0].colour.r, 1.0f);
        EXPECT_FLOAT_EQ(panel.texts[0].colour.b, 0.0f);
    }
    setCurrentDrawingPanel(const_cast<TPanelInterface*>(saved));
}

// --- hit tests ------------------------------------------------------------------------------------

// 8 x 8, clear but for (2, 2) opaque, (5, 5) opaque and (1, 1) at alpha 254.
uint32_t hitPixel(int x, int y) {
    // The values are RGBA with alpha in the lowest byte. The pixel at alpha 254 is there to prove
    // that only full alpha counts as a hit.
    if (x == 2 && y == 2) return 0x0A141EFFu;
    if (x == 5 && y == 5) return 0xC86432FFu;
    if (x == 1 && y == 1) return 0xFFFFFFFEu;
    return 0;
}

// Sprite 1 sits at 4, 4, so point 6, 6 reads image pixel 2, 2 and 9, 9 reads 5, 5. Point 5, 5
// falls on the pixel of alpha 254 and counts as transparent with colour 0. Columns 3 and 12 are
// the first ones outside the image. The BODY sprite at 40, 40 has no bitmap, so 41, 41 finds
// nothing.
TEST_F(KaniDrawing, HitTestsFindOpaquePixelsOfThePlacedSprites) {
    images.add("hit.png", MemoryBitmaps::rgba(8, 8, hitPixel));
    auto target = makeAni(
        "target",
        "SINGLEDIRECTION\nSPRITE 1 hit.png 0 0 8 8\nSPRITE 2 BODY 0 0 8 8\nANI\n1 4 4, 2 40 40\nANIEND");
    TKaniObject* object = objects.make(target.get());
    struct Point {
        int x, y;
        bool transparent;
        uint32_t colour;  // 0xRRGGBB
    } points[] = {
        {6, 6, false, 0x0A141E}, {9, 9, false, 0xC86432}, {5, 5, true, 0},   {4, 4, true, 0},
        {3, 6, true, 0},         {12, 6, true, 0},        {41, 41, true, 0}, {-100, 6, true, 0},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(object->isTransparentAt(p.x, p.y), p.transparent);
        const ColorI colour = object->getPixelAt(p.x, p.y);
        EXPECT_EQ(uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | colour.b, p.colour);
    }
    struct Rect {
        int x, y, width, height;
        // Right and bottom edges are exclusive: 6 x 6 from the origin ends at pixel 5 and misses
        // the opaque one at 6, 6, while 7 x 7 includes it. The 2 x 2 at 7, 7 fits between the two
        // opaque pixels. Zero and negative sizes are transparent. In the last case x + width does
        // not fit in an int, so the bounds must not be formed by a plain int addition.
        bool transparent;
    } rects[] = {
        {0, 0, 0, 10, true},
        {0, 0, 10, 0, true},
        {6, 6, -1, 1, true},
        {0, 0, 6, 6, true},
        {0, 0, 7, 7, false},
        {6, 6, 1, 1, false},
        {7, 7, 2, 2, true},
        {8, 8, 2, 2, false},
        {10, 10, 5, 5, true},
        {-50, -50, 200, 200, false},
        {INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX, true},
    };
    for (const Rect& r : rects) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                     std::to_string(r.height));
        EXPECT_EQ(object->isRectTransparent(r.x, r.y, r.width, r.height), r.transparent);
    }

    // A SPRITE actor is tested at its own origin; without an image it is transparent.
    TKelnoAniActor spriteActor(1), textActor(3);
    TKaniObject* actor = objects.make(target.get());
    actor->actorRecord = &spriteActor;
    actor->actorSprite = target->getSprite(1);
    EXPECT_FALSE(actor->isTransparentAt(2, 2));
    // The placement at 4, 4 is not added for a sprite actor: image pixel 2, 2 answers at 2, 2, and
    // 6, 6 is a clear pixel.
    EXPECT_TRUE(actor->isTransparentAt(6, 6));
    actor->actorSprite = target->getSprite(2);
    EXPECT_TRUE(actor->isTransparentAt(2, 2));
    actor->actorRecord = &textActor;
    actor->actorSprite = target->getSprite(1);
    EXPECT_TRUE(actor->isTransparentAt(2, 2));

    // A movie is the union of its actors, each shifted by its offset.
    auto film = makeAni("film", "SPRITE 1 hit.png 0 0 8 8");
    film->movie = true;
    TKaniObject* movie = objects.make(film.get());
    TKaniObject* player = objects.make(target.get());
    player->actorRecord = &spriteActor;
    player->actorSprite = target->getSprite(1);
    // With the offset of 100 the opaque pixel 2, 2 answers at 102, 2 and no longer at 2, 2. The
    // rectangle below covers columns 100 to 102 and so just reaches it.
    player->actorOffsetX = 100;
    movie->actorObjects.add(player);
    EXPECT_FALSE(movie->isTransparentAt(102, 2));
    EXPECT_TRUE(movie->isTransparentAt(2, 2));
    EXPECT_FALSE(movie->isRectTransparent(100, 0, 3, 3));
}

// --- the software panel -----------------------------------------------------------------------------

// 96 x 16: six 16-pixel squares of their own colours with cut corners (alpha 0).
uint32_t walkerPixel(int x, int y) {
    const int square = x / 16, u = x % 16, v = y % 16;
    // Cuts a small triangle from both upper corners of a square: three pixels in row 0, two in row
    // 1 and one in row 2. The rows below are complete.
    if (u + v < 3 || (15 - u) + v < 3) return 0;
    // The channels stay within a byte and above zero for all six squares: red runs from 40 to 215,
    // green from 75 to 245 and blue from 60 to 210. Nothing carries into the neighbouring channel,
    // and a painted pixel has no zero byte, which the count of painted pixels relies on.
    return uint32_t(40 + square * 35) << 24 | uint32_t(200 - square * 25 + v * 3) << 16 |
           uint32_t(60 + u * 10) << 8 | 0xFFu;
}

// Sprite 0 takes the lower half of the first square. Each direction shifts the body by two more
// pixels and uses another square for sprites 2 to 5, so a wrong direction changes the picture.
const char* const kWalkerSheet =
    "SPRITE 0 walker.png 0 8 16 8\n"
    "SPRITE 1 walker.png 16 0 16 16\n"
    "SPRITE 2 walker.png 32 0 16 16\n"
    "SPRITE 3 walker.png 48 0 16 16\n"
    "SPRITE 4 walker.png 64 0 16 16\n"
    "SPRITE 5 walker.png 80 0 16 16\n"
    "ANI\n"
    "0 0 20, 1 0 8, 2 0 -6\n"
    "0 0 20, 1 2 8, 3 0 -6\n"
    "0 0 20, 1 4 8, 4 0 -6\n"
    "0 0 20, 1 6 8, 5 0 -6\n"
    "ANIEND";

// Makes a panel current for one scope. The old panel is read in the initializer list, before the
// body replaces it, and is put back however the scope is left.
class CurrentPanelGuard {
public:
    explicit CurrentPanelGuard(TPanelInterface* panel) : saved_(currentDrawingPanel()) {
        setCurrentDrawingPanel(panel);
    }
    ~CurrentPanelGuard() { setCurrentDrawingPanel(saved_); }

private:
    TPanelInterface* saved_;
};

// Four walkers, one per direction, drawn as the world view would.
void drawFourWalkers(Objects& objects, TKelnoAni* animation, Viewer& viewer) {
    for (int d = 0; d < 4; ++d) {
        TKaniObject* walker = objects.make(animation);
        walker->dir = d;
        // The walkers stand five tiles, 80 pixels, apart and are at most 22 pixels wide, so they
        // do not overlap one another.
        walker->localx = 2 + 5 * d;
        walker->localy = 4;
        walker->drawTransformed(viewer.view);
    }
}

// The same sprites blitted by hand.
void blitFourWalkers() {
    for (int d = 0; d < 4; ++d) {
        const double x = (2 + 5 * d) * 16, y = 64;
        // These calls repeat the placements of kWalkerSheet in the same order. The order matters
        // because the sprites of a walker overlap and a later one covers an earlier one. For d =
        // 3, x is 17 x 16 = 272, the body goes to 278, 72, and the last cut starts at column 80. A
        // change to the sheet has to be made here too.
        Draw_Image("walker.png", x, y + 20, 16, 8, 0, 8, 16, 8);
        Draw_Image("walker.png", x + 2 * d, y + 8, 16, 16, 16, 0, 16, 16);
        Draw_Image("walker.png", x, y - 6, 16, 16, 32 + 16 * d, 0, 16, 16);
    }
}

TEST_F(KaniDrawing, FourDirectionsOnTheSoftwarePanelEqualTheBlittedSprites) {
    images.add("walker.png", MemoryBitmaps::rgba(96, 16, walkerPixel));
    auto walker = makeAni("walker4", kWalkerSheet);
    // Makes the viewer's drawWorldImage pass each image on to Draw_Image besides recording it;
    // without this the first panel would stay untouched.
    viewer.blit = true;
    TDrawingPanelPixelBuffer drawn(nullptr, 480, 320, 2, 0);
    TDrawingPanelPixelBuffer blitted(nullptr, 480, 320, 2, 0);
    {
        CurrentPanelGuard current(&drawn);
        drawFourWalkers(objects, walker.get(), viewer);
    }
    {
        CurrentPanelGuard current(&blitted);
        blitFourWalkers();
    }
    ASSERT_EQ(viewer.images.size(), 12u);
    testing_support::writePng("kani_walkers_software", drawn.getPixels(), 480, 320, 4);
    // The equality check alone would also pass for two empty panels, so the painted pixels are
    // counted. A walker's sprites hold 640 pixels but overlap: they span 34 rows of 16 pixels,
    // about 544. The limit of three quarters, 480 per walker, leaves room for the overlap and the
    // cut corners.
    int painted = 0;
    for (int y = 0; y < 320; ++y) {
        // Rows are found through each panel's own pitch and only 480 x 4 bytes are compared, so
        // padding at the end of a row cannot cause a difference.
        const uint8_t* a = drawn.getPixels() + size_t(y) * drawn.getPitch();
        const uint8_t* b = blitted.getPixels() + size_t(y) * blitted.getPitch();
        ASSERT_EQ(std::memcmp(a, b, 480 * 4), 0) << "row " << y;
        for (int x = 0; x < 480; ++x) painted += a[x * 4] != 0;
    }
    // Three sprites of 16 x 16, 16 x 16 and 16 x 8 less their cut corners, four times.
    EXPECT_GT(painted, 4 * (256 + 256 + 128) * 3 / 4);
}

}  // namespace

}  // namespace kani_drawing_test
