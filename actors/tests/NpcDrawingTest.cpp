// How an NPC is drawn for a viewing local player: what it lists, its image, the label above it
// (counter pop-up, script timeout, chat), the rectangle it may paint and the look of a new
// character. The viewer's drawing entries record what reaches them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/tests/NpcTestWorld.h"
#include "anim/DrawContext.h"
#include "anim/TKelnoAni.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace npc_drawing_test {
namespace {

using actors_test::RecordingNpc;
using testing_support::MemoryBitmaps;

// Holds one drawing entry as the viewer received it. Each recording method fills the fields its
// kind has and leaves the others at these defaults, so a sprite of -1 means the call carried no
// sprite.
struct Call {
    std::string kind;  // "listed", "image", "centered", "text"
    TKelnoVar* object = nullptr;
    int sprite = -1;
    std::string text;
    double x = 0;
    double y = 0;
    // Source x, source y, width and height of the piece of the image, in pixels.
    int part[4] = {0, 0, 0, 0};
    double zoom = 0;
    bool deferred = false;
};

// The recording viewer has no pointer to the fixture, so it finds the running test's vector
// through this slot. The function returns a reference to the pointer, which lets the fixture set
// it in its constructor and reset it to null in its destructor.
std::vector<Call>*& calls() {
    static std::vector<Call>* instance = nullptr;
    return instance;
}

// The viewing local player: its view answers with it.
TKaniObject*& viewerObject() {
    static TKaniObject* instance = nullptr;
    return instance;
}

// Shows it was listed.
class FakeShowImg : public TDrawableObject {
public:
    // Counts the request and adds nothing to the context, so a show image leaves no "listed"
    // record of its own.
    void addDrawObjects(DrawContext*) override { ++listed; }
    int listed = 0;
};

constexpr int16_t kWaterTile = 264;

class NpcDrawing : public ::testing::Test {
protected:
    // The members are complete when this body runs, so the addresses of recorded and viewer can be
    // handed out here. Drawing through the recording viewer needs both slots filled.
    NpcDrawing() {
        calls() = &recorded;
        // At 16 pixels to a tile, 32 x 16 pixels make 2 x 1 tiles. The carrying and zoom tests
        // compute their expected positions from that size.
        world.images.add("sign.png", MemoryBitmaps::solid(32, 16, 0xff0000ffu));
        viewer.isLocalPlayer = true;
        // This is the feature bit that the chat label needs. The chat test replaces it with 0x7f,
        // which has the lower seven bits but not this one.
        viewer.enabledFeatures = 0x80;
        viewerObject() = &viewer;
    }
    // Empties the slots before the members they point to are destroyed, so nothing from this test
    // is left for the next one.
    ~NpcDrawing() override {
        viewerObject() = nullptr;
        calls() = nullptr;
    }

    // The viewer's listing and drawing, recorded.
    struct RecordingViewer : DrawContext {
        // The namespace has to be spelled out: the bare name would find this method itself and
        // recurse without end.
        TKaniObject* viewerObject() override { return npc_drawing_test::viewerObject(); }
        uint32_t viewFlags() override { return flags; }
        // Keeps the pointer and the order of arrival, since the layer test compares the whole
        // sequence of listed objects.
        void addDrawObject(TDrawableObject* object) override {
            Call call;
            call.kind = "listed";
            call.object = object;
            calls()->push_back(call);
        }
        // The unnamed flag is not recorded, so no test here can check it.
        void drawWorldImage(const TString& image, double x, double y, bool, int sx, int sy, int width,
                            int height, double zoom) override {
            Call call;
            call.kind = "image";
            call.text = image.text();
            call.x = x;
            call.y = y;
            call.part[0] = sx;
            call.part[1] = sy;
            call.part[2] = width;
            call.part[3] = height;
            call.zoom = zoom;
            calls()->push_back(call);
        }
        void drawSpriteCentered(int sprite, double x, double y) override {
            Call call;
            call.kind = "centered";
            call.sprite = sprite;
            call.x = x;
            call.y = y;
            calls()->push_back(call);
        }
        // Of the two trailing arguments the number is dropped and the deferred flag kept, as the
        // counter test asks for the latter.
        void drawWorldText(const TString& text, double x, double y, int, bool deferred) override {
            Call call;
            call.kind = "text";
            call.text = text.text();
            call.x = x;
            call.y = y;
            call.deferred = deferred;
            calls()->push_back(call);
        }
        // The draw list's view flags (players 2, NPCs 4).
        uint32_t flags = 0;
    };

    // One frame of the NPC for the viewer, recorded afresh.
    void drawNpc(TServerNPC& npc) {
        // Without this the records of earlier frames would remain, and the tests that expect
        // exactly one image or label would count them too.
        recorded.clear();
        npc.draw(viewerView);
    }

    // Returns copies in the order of the calls, or an empty vector if there were none. A result
    // stays valid after the next frame clears the records.
    std::vector<Call> callsOf(const std::string& kind) const {
        std::vector<Call> result;
        for (const Call& call : recorded)
            if (call.kind == kind) result.push_back(call);
        return result;
    }

    // Reduces the labels to their words, so a test can compare the whole list at once and notice
    // an extra label as well as a missing one.
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const Call& call : callsOf("text")) result.push_back(call.text);
        return result;
    }

    // Has to be declared before viewer, which is a reference to an NPC taken from this world
    // during member initialisation.
    actors_test::NpcWorld world;
    std::vector<Call> recorded;
    RecordingViewer recordingViewer_;
    DrawContext* const viewerView = &recordingViewer_;
    RecordingNpc& viewer = world.npcAt(40, 40, 99);
};

// Runs the listing with both values of visible. The show image is asked once each time, while the
// NPC's own entry drops from one to none.
TEST_F(NpcDrawing, AnInvisibleNpcListsOnlyItsShowImages) {
    RecordingNpc& npc = world.npcAt(10, 20);
    FakeShowImg showImg;
    npc.showImgs.add(static_cast<TKelnoVar*>(&showImg));
    for (bool visible : {true, false}) {
        recorded.clear();
        showImg.listed = 0;
        npc.visible = visible;
        npc.addDrawObjects(viewerView);
        EXPECT_EQ(showImg.listed, 1) << "visible " << visible;
        EXPECT_EQ(callsOf("listed").size(), visible ? 1u : 0u);
    }
    // The show image is a local of this test and the NPC belongs to the world, which lives longer.
    // The list is emptied so it does not keep a pointer to a destroyed object.
    npc.showImgs.clear();
}

// Uses the two ways of standing on an NPC: the crate is in the raft's inner level, the rider and
// the viewer are attached. All three have to take the raft's layer plus one, here 2 + 1 = 3.
TEST_F(NpcDrawing, WhatStandsOnTheNpcIsListedOneLayerAbove) {
    // Sets the view flags for players and for NPCs, so neither kind is left out of the list.
    recordingViewer_.flags = 2 | 4;
    RecordingNpc& raft = world.npcAt(10, 20);
    raft.layer = 2;
    raft.mapX = 1;
    raft.mapY = 3;
    TServerLevel inner(TString("raft.inner"));
    RecordingNpc& crate = world.npcAt(1, 1, 7);
    inner.npcs.add(static_cast<TKelnoVar*>(&crate));
    RecordingNpc& rider = world.npcAt(11, 21, 8);
    raft.innerLevel = &inner;
    raft.attachedPlayers.add(static_cast<TKelnoVar*>(&rider));
    raft.attachedPlayers.add(static_cast<TKelnoVar*>(&viewer));

    raft.addDrawObjects(viewerView);
    std::vector<TKelnoVar*> listed;
    for (const Call& call : callsOf("listed")) listed.push_back(call.object);
    // The order matters too: the raft comes first, then its inner level, then the attached ones.
    // The viewer is attached but missing here, although the next line shows that it still gets its
    // layer.
    EXPECT_EQ(listed, (std::vector<TKelnoVar*>{&raft, &crate, &rider})) << "the viewer lists itself";
    for (TServerNPC* above : {&crate, &rider, &viewer}) EXPECT_EQ(above->layer, 3);
    EXPECT_EQ(rider.mapX, 1);
    EXPECT_EQ(viewer.mapY, 3);

    // The viewer's own listing entry is back once the inner level is done.
    recorded.clear();
    // Takes the raft's passengers away, then lists the crate by itself through the same context to
    // see that entries still arrive there.
    raft.innerLevel = nullptr;
    raft.attachedPlayers.clear();
    crate.addDrawObjects(viewerView);
    ASSERT_EQ(callsOf("listed").size(), 1u);
    // The crate came from the world, not from this local level, so it is taken out before the
    // level is destroyed.
    inner.npcs.clear();
}

TEST_F(NpcDrawing, AnImageIsDrawnAtTheTopLeftWithItsPartAndZoom) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.mapX = 1;
    npc.mapY = 2;
    npc.image = "sign.png";
    drawNpc(npc);
    auto images = callsOf("image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].text, "sign.png");
    // A map cell is 64 tiles wide and high: 10 + 1 * 64 = 74 here, and 20 + 2 * 64 = 148 for y.
    EXPECT_DOUBLE_EQ(images[0].x, 74);
    EXPECT_DOUBLE_EQ(images[0].y, 148);
    // No part has been set yet, so the size is that of the whole image.
    EXPECT_EQ(images[0].part[2], 32);
    EXPECT_EQ(images[0].part[3], 16);
    EXPECT_DOUBLE_EQ(images[0].zoom, 1);

    npc.imagePart[0] = 4;
    npc.imagePart[1] = 2;
    npc.imagePart[2] = 8;
    npc.imagePart[3] = 6;
    npc.zoom = 3;
    drawNpc(npc);
    images = callsOf("image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].part[0], 4);
    EXPECT_EQ(images[0].part[1], 2);
    EXPECT_EQ(images[0].part[2], 8);
    EXPECT_EQ(images[0].part[3], 6);
    EXPECT_DOUBLE_EQ(images[0].zoom, 3);
}

// An image that cannot be seen must not take the label with it: both cases expect no image call
// but still the chat text.
TEST_F(NpcDrawing, ZoomZeroOrNoAlphaDrawsNoImageButTheLabel) {
    struct Case {
        const char* name;
        double zoom;
        float alpha;
    };
    const Case cases[] = {{"zoom 0", 0, 1}, {"alpha 0", 1, 0}};
    for (const Case& c : cases) {
        RecordingNpc& npc = world.npcAt(10, 20);
        npc.image = "sign.png";
        npc.chat = "hello";
        npc.zoom = c.zoom;
        npc.colorEffect.a = c.alpha;
        drawNpc(npc);
        EXPECT_TRUE(callsOf("image").empty()) << c.name;
        EXPECT_EQ(texts(), std::vector<std::string>{"hello"}) << c.name;
    }
}

// While counter frames are left, the pop-up takes the place of the chat. The value is written
// without needless digits, so 120 gives "120" and 0.00005 gives "0".
TEST_F(NpcDrawing, CounterPopUpShowsTheIconAboveTheValue) {
    struct Case {
        int kind;
        double value;
        int sprite;
        const char* text;  // null: the icon alone, at the top
    };
    const Case cases[] = {
        {5, 2.5, 139, "2.5"}, {0, 120, 136, "120"}, {3, 0.00005, 67, "0"},
        {4, -3, 143, "-3"},   {6, 9, 145, nullptr}, {23, 9, 334, nullptr},
    };
    for (const Case& c : cases) {
        RecordingNpc& npc = world.npcAt(10, 20);
        npc.image = "sign.png";
        npc.chat = "hidden by the counter";
        // The draw advances the NPC before its label, so one of these frames is already used when
        // the counter is shown.
        npc.counterFrames = 20;
        npc.counterKind = c.kind;
        npc.counterValue = c.value;
        drawNpc(npc);
        const double x = npc.getOrderPoint().x;
        auto icons = callsOf("centered");
        ASSERT_EQ(icons.size(), 1u) << "kind " << c.kind;
        EXPECT_EQ(icons[0].sprite, c.sprite);
        EXPECT_DOUBLE_EQ(icons[0].x, x);
        // With the NPC at y 20, the value stands one tile above it at 19 and the icon half a tile
        // higher at 18.5. An icon without a value stays at 20.
        EXPECT_DOUBLE_EQ(icons[0].y, c.text ? 18.5 : 20) << "kind " << c.kind;
        if (!c.text) {
            EXPECT_TRUE(texts().empty()) << "kind " << c.kind;
            continue;
        }
        auto labels = callsOf("text");
        // Exactly one label also proves that the chat text set above was held back.
        ASSERT_EQ(labels.size(), 1u) << "kind " << c.kind;
        EXPECT_EQ(labels[0].text, c.text);
        EXPECT_DOUBLE_EQ(labels[0].y, 19);
        EXPECT_TRUE(labels[0].deferred) << "drawn on top of the world";
    }
}

TEST_F(NpcDrawing, ACarriedNpcIsDrawnByItsImageOrAsACharacterAndOtherwiseNotAtAll) {
    RecordingNpc& carrier = world.npcAt(10, 20, 6);
    RecordingNpc& sign = world.npcAt(30, 30, 7);
    sign.image = "sign.png";  // 2 x 1 tiles
    carrier.carriedNPC = &sign;
    recorded.clear();
    carrier.drawCarriedObject(viewerView);
    // Above the carrier's head: (x + 0.5 + 1 - w / 2, y - 1.375 + 2 - h).
    EXPECT_DOUBLE_EQ(sign.localx, 10.5);
    // For the sign of 2 x 1 tiles the formula gives x = 10 + 0.5 + 1 - 1 = 10.5 and y = 20 - 1.375
    // + 2 - 1 = 19.625.
    EXPECT_DOUBLE_EQ(sign.localy, 19.625);
    ASSERT_EQ(callsOf("image").size(), 1u);
    EXPECT_EQ(callsOf("image")[0].text, "sign.png");

    RecordingNpc& figure = world.npcAt(30, 30, 8);
    figure.isCharacter = true;
    carrier.carriedNPC = &figure;
    carrier.drawCarriedObject(viewerView);
    // A character keeps the carrier's x and is raised by 1.375 tiles: 20 - 1.375 = 18.625.
    EXPECT_DOUBLE_EQ(figure.localx, 10);
    EXPECT_DOUBLE_EQ(figure.localy, 18.625);

    // Has neither an image nor the character flag, so it is not drawn and is not moved to the
    // carrier either: its x stays 30.
    RecordingNpc& plain = world.npcAt(30, 30, 9);
    carrier.carriedNPC = &plain;
    recorded.clear();
    carrier.drawCarriedObject(viewerView);
    EXPECT_TRUE(recorded.empty());
    EXPECT_DOUBLE_EQ(plain.localx, 30);
    carrier.carriedNPC = nullptr;
}

TEST_F(NpcDrawing, AHeartsChangeShowsForTwentyFrames) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.image = "sign.png";
    npc.setHearts(2.5);
    ASSERT_EQ(npc.counterFrames, 20);
    int shown = 0;
    // Runs five frames longer than the counter lasts, so the test also sees the pop-up end.
    for (int frame = 0; frame < 25; ++frame) {
        drawNpc(npc);
        auto icons = callsOf("centered");
        // An NPC without a running counter draws no centred sprite, which is how the loop tells
        // that the pop-up is over.
        if (icons.empty()) continue;
        ++shown;
        EXPECT_EQ(icons[0].sprite, 139);
        EXPECT_DOUBLE_EQ(icons[0].y, 18.5);
        EXPECT_EQ(texts(), std::vector<std::string>{"2.5"});
    }
    // Twenty frames of counter, the first used up by the drawing frame's own animation step
    // (the draw advances the NPC before its label).
    EXPECT_EQ(shown, 19);
}

// The timeout replaces the chat as long as the flag is set. The fraction of a second is dropped,
// so 3.5 shows as "3", at the same height as a counter value.
TEST_F(NpcDrawing, TimeoutFlagShowsTheWholeSecondsLeft) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.image = "sign.png";
    npc.chat = "hidden by the timeout";
    npc.setTimeout(3.5);
    npc.setTimeoutFlag(1);
    drawNpc(npc);
    EXPECT_EQ(texts(), std::vector<std::string>{"3"});
    ASSERT_EQ(callsOf("text").size(), 1u);
    EXPECT_DOUBLE_EQ(callsOf("text")[0].y, 19);

    // A timeout of zero with the flag set still gives a label, "0", and does not fall back to the
    // chat.
    npc.setTimeout(0);
    npc.setTimeoutFlag(1);
    drawNpc(npc);
    EXPECT_EQ(texts(), std::vector<std::string>{"0"});

    npc.setTimeoutFlag(0);
    drawNpc(npc);
    EXPECT_EQ(texts(), std::vector<std::string>{"hidden by the timeout"}) << "the chat is back";
}

TEST_F(NpcDrawing, ChatShowsOnlyToViewersWithTheChatFeature) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.image = "sign.png";
    npc.chat = "hi";
    drawNpc(npc);
    EXPECT_EQ(texts(), std::vector<std::string>{"hi"});
    viewer.enabledFeatures = 0x7f;
    drawNpc(npc);
    EXPECT_TRUE(texts().empty());
}

// Image and chat are both set, so either would be recorded if the owner did not suppress the
// drawing.
TEST_F(NpcDrawing, AnAnimationScriptObjectDrawsNothing) {
    RecordingNpc& npc = world.npcAt(10, 20);
    RecordingNpc& owner = world.npcAt(10, 20, 6);
    npc.image = "sign.png";
    npc.chat = "hi";
    npc.aniOwner = &owner;
    drawNpc(npc);
    EXPECT_TRUE(recorded.empty());
}

// The rectangle grows about the centre of the unzoomed image, (11, 20.5). Zoom 2 gives 4 x 2 tiles
// from (11 - 2, 20.5 - 1) = (9, 19.5). Below 1 it does not shrink, and zoom 10 gives the same as
// 5.
TEST_F(NpcDrawing, VisibleRectangleGrowsWithTheZoomUpToFive) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.image = "sign.png";  // 2 x 1 tiles
    struct Case {
        double zoom;
        float x, y, width, height;
    };
    const Case cases[] = {
        {1, 10, 20, 2, 1}, {0.5, 10, 20, 2, 1}, {2, 9, 19.5, 4, 2}, {5, 6, 18, 10, 5}, {10, 6, 18, 10, 5},
    };
    for (const Case& c : cases) {
        npc.zoom = c.zoom;
        const RectF r = npc.getVisibleRectangle();
        EXPECT_FLOAT_EQ(r.x, c.x) << "zoom " << c.zoom;
        EXPECT_FLOAT_EQ(r.y, c.y) << "zoom " << c.zoom;
        EXPECT_FLOAT_EQ(r.width, c.width) << "zoom " << c.zoom;
        EXPECT_FLOAT_EQ(r.height, c.height) << "zoom " << c.zoom;
    }
}

TEST_F(NpcDrawing, VisibleRectangleOfACharacterIsItsBodyBoxRaisedByItsHeight) {
    RecordingNpc& npc = world.npcAt(10, 20);
    npc.isCharacter = true;
    const RectF r = npc.getVisibleRectangle();
    EXPECT_FLOAT_EQ(r.x, 10.5f);
    // The box begins one tile below the NPC's y, 20 + 1 = 21, and the NPC's height above the
    // ground is taken off that.
    EXPECT_FLOAT_EQ(r.y, 21.0f - static_cast<float>(npc.getz()));
    EXPECT_FLOAT_EQ(r.width, 2.0f);
    EXPECT_FLOAT_EQ(r.height, 2.0f);
}

TEST_F(NpcDrawing, ANewCharacterSwimsInWaterAndStandsElsewhere) {
    world.kani.animation("idle");
    world.kani.animation("swim");
    // The tiles lie row by row, 64 to a row, so this is column 11 of row 22, the tile under the
    // swimmer's body centre. The walker's centre, (31.5, 22), falls on another one.
    world.openLevel.layerAt(0)->tiles[11 + 64 * 22] = kWaterTile;
    RecordingNpc& swimmer = world.npcAt(10, 20);  // body centre (11.5, 22)
    RecordingNpc& walker = world.npcAt(30, 20);
    for (RecordingNpc* npc : {&swimmer, &walker}) {
        npc->isCharacter = true;
        npc->applyCharacterDefaults();
    }
    EXPECT_EQ(swimmer.getAniName(), "swim");
    EXPECT_EQ(walker.getAniName(), "idle");
    EXPECT_EQ(walker.sword, "sword1.png");
    EXPECT_EQ(walker.shield, "shield1.png");
    EXPECT_EQ(walker.headimg, "head26.png");
    EXPECT_EQ(walker.bodyimg, "body.png");
    EXPECT_EQ(walker.getColorValue(5), 18);
    // Most colours are compared with each other and not with fixed numbers: slots 1 and 3 match,
    // slots 2 and 4 match, and slot 0 differs from slot 1.
    EXPECT_NE(walker.getColorValue(0), walker.getColorValue(1)) << "orange, then dark red";
    EXPECT_EQ(walker.getColorValue(1), walker.getColorValue(3));
    EXPECT_EQ(walker.getColorValue(2), walker.getColorValue(4));
}

}  // namespace
}  // namespace npc_drawing_test
