// The viewer's transform stacks and draw-object list: the stamp an entry gets when it is added,
// the keys and the order relation, which groups each set of draw flags collects, and the
// drawing of a single object into a control.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "anim/TKaniObject.h"
#include "view/PlayerView.h"
#include "view/tests/WorldDrawingWorld.h"

namespace draw_list_test {
namespace {

using world_drawing_world::eventLog;
using world_drawing_world::Probe;
using world_drawing_world::WorldDrawing;

// Adds nothing to the fixture but gives these tests a suite name of their own.
class DrawList : public WorldDrawing {};

TTransform2D translation(double dx, double dy) {
    TTransform2D t;
    t.translate(dx, dy);
    return t;
}

void expectSameTransform(const TTransform2D& a, const TTransform2D& b) {
    EXPECT_DOUBLE_EQ(a.m00, b.m00);
    EXPECT_DOUBLE_EQ(a.m01, b.m01);
    EXPECT_DOUBLE_EQ(a.tx, b.tx);
    EXPECT_DOUBLE_EQ(a.m10, b.m10);
    EXPECT_DOUBLE_EQ(a.m11, b.m11);
    EXPECT_DOUBLE_EQ(a.ty, b.ty);
}

// --- the stacks -----------------------------------------------------------------------------------

TEST_F(DrawList, TheHundredAndFirstPushIsIgnoredAndEntriesKeepTheHundredthTop) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    TColorTransform fade;
    // Halves the alpha, so the product of the pushes tells how many were combined.
    fade.setColorEffect(ColorF{1, 1, 1, 0.5f}, 1);
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(v.pushTransform(translation(1, 0)));
        ASSERT_TRUE(v.pushColorTransform(fade));
    }
    // Had this one been combined, the top would read 1100. The refusal is told by the return
    // value, and the top stays as it was.
    EXPECT_FALSE(v.pushTransform(translation(1000, 0)));
    EXPECT_FALSE(v.pushColorTransform(TColorTransform()));
    EXPECT_DOUBLE_EQ(v.getTopTransform()->tx, 100.0);

    // An object listed while the 101st push is "open" records the 100th top.
    TList list;
    // Objects are listed only while drawList is set. It is set by hand here and has to be cleared
    // again, because the list is a local of the test.
    v.drawList = &list;
    Probe* nested = probe("nested", 0, 0, 0);
    v.addDrawObject(nested);
    v.drawList = nullptr;
    ASSERT_NE(nested->getOwnTransform(), nullptr);
    EXPECT_DOUBLE_EQ(nested->getOwnTransform()->tx, 100.0);
    ASSERT_NE(nested->getOwnColorTransform(), nullptr);
    // The product of a hundred halvings, about 8e-31, is still well inside the range of a float,
    // so it can be compared with the exact power.
    EXPECT_FLOAT_EQ(nested->getOwnColorTransform()->alphaMultiplier, std::pow(0.5f, 100.0f));

    // Exactly 100 pops empty the stacks; more change nothing.
    for (int i = 0; i < 100; ++i) {
        v.popTransform();
        v.popColorTransform();
    }
    EXPECT_EQ(v.getTopTransform(), nullptr);
    EXPECT_EQ(v.getTopColorTransform(), nullptr);
    // Popping an empty stack must not count below zero, or the push that follows would land in the
    // wrong place. A top of exactly 2 shows that it starts from nothing.
    v.popTransform();
    v.popColorTransform();
    EXPECT_TRUE(v.pushTransform(translation(2, 0)));
    EXPECT_DOUBLE_EQ(v.getTopTransform()->tx, 2.0);
}

TEST_F(DrawList, PushesCombineWithTheTopTheArgumentFirst) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    TTransform2D doubling;
    doubling.scale(2.0);
    v.pushTransform(translation(10, 0));
    v.pushTransform(doubling);
    // (1, 1) is doubled first, then moved.
    const Point2D point = v.getTopTransform()->apply(Point2D{1, 1});
    // In the other order the point would be moved first and then doubled, giving (1 + 10) x 2 =
    // 22.
    EXPECT_DOUBLE_EQ(point.x, 12.0);
    EXPECT_DOUBLE_EQ(point.y, 2.0);
    v.clearTransformStacks();
    EXPECT_EQ(v.getTopTransform(), nullptr);
}

TEST_F(DrawList, ObjectTransformTurnsAboutTheScreenCentreAndScaleOneCopiesTheTop) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    Probe* object = probe("object", 0, 0, 0);
    object->centre = Point2I{40, 30};

    // Without an object there is no centre to turn about. The call reports failure and leaves the
    // stack empty, so the caller has nothing to pop.
    EXPECT_FALSE(v.pushObjectTransform(nullptr, 2, 2, 1));
    EXPECT_EQ(v.getTopTransform(), nullptr);

    v.pushTransform(translation(5, 7));
    const TTransform2D before = *v.getTopTransform();
    // With scale 1 and angle 0 the top keeps its value but is pushed once more, which is why two
    // pops follow.
    ASSERT_TRUE(v.pushObjectTransform(object, 1, 1, 0));
    expectSameTransform(*v.getTopTransform(), before);
    v.popTransform();
    v.popTransform();

    // Scaled and turned by a quarter: the centre stays, a point right of it goes above it (the
    // angle is turned the other way round for the screen).
    ASSERT_TRUE(v.pushObjectTransform(object, 2, 2, static_cast<float>(M_PI / 2)));
    const Point2D centre = v.getTopTransform()->apply(Point2D{40, 30});
    EXPECT_NEAR(centre.x, 40.0, 1e-9);
    EXPECT_NEAR(centre.y, 30.0, 1e-9);
    const Point2D right = v.getTopTransform()->apply(Point2D{41, 30});
    // The offset (1, 0) is doubled to 2 and turned upright, so x returns to 40 and y lies 2 away
    // from 30. The angle is a float, about 4e-8 off a true quarter turn, hence a wider tolerance
    // than for the centre.
    EXPECT_NEAR(right.x, 40.0, 1e-6);
    EXPECT_NEAR(std::fabs(right.y - 30.0), 2.0, 1e-6);
}

TEST_F(DrawList, AnObjectAddedUnderAnEmptyStackLosesItsOldOwnTransforms) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    TServerLevel* level = enterNewLevel(p);
    Probe* npc = probe("npc", 0, 1, 1);
    // The level's lists are filled with the TKelnoVar base pointer, the same form in which entries
    // are compared further down.
    level->npcs.add(static_cast<TKelnoVar*>(npc));
    const TTransform2D old = translation(3, 3);
    TColorTransform oldColour;
    oldColour.setColorEffect(ColorF{1, 0, 0, 1}, 1);
    // These stand for what an earlier frame left on the object. Being listed must overwrite them
    // even when there is nothing to copy.
    npc->setOwnTransform(&old);
    npc->setOwnColorTransform(&oldColour);

    // The caller owns the list that getDrawObjects returns, but not the objects in it.
    std::unique_ptr<TList> list(v.getDrawObjects());
    ASSERT_TRUE(lists(list.get(), npc));
    EXPECT_EQ(npc->getOwnTransform(), nullptr);
    EXPECT_EQ(npc->getOwnColorTransform(), nullptr);

    // Under an unbalanced push it gets a copy of the top; the collection empties the stacks, so
    // the push does not reach the next frame.
    v.pushTransform(translation(9, 0));
    list.reset(v.getDrawObjects());
    ASSERT_NE(npc->getOwnTransform(), nullptr);
    EXPECT_DOUBLE_EQ(npc->getOwnTransform()->tx, 9.0);
    EXPECT_EQ(v.getTopTransform(), nullptr);
    // The push was used up by the collection before, so this one stamps the object with nothing
    // and the copy disappears again.
    list.reset(v.getDrawObjects());
    EXPECT_EQ(npc->getOwnTransform(), nullptr);
}

TEST_F(DrawList, AddingWithoutAListOrADrawableDoesNothing) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    Probe* loose = probe("loose", 0, 0, 0);
    // A marker that the stamp would overwrite. It shows that without a list the object is not
    // touched at all, rather than stamped and then not listed.
    loose->viewContext.layerBase = 7;
    v.addDrawObject(loose);
    EXPECT_EQ(loose->viewContext.layerBase, 7);
    TList list;
    v.drawList = &list;
    // A plain variable can be in a level's lists without being something to draw. It is skipped,
    // just as a null entry is.
    TKelnoVar plain;
    v.listObject(&plain);
    v.listObject(nullptr);
    v.drawList = nullptr;
    EXPECT_EQ(list.count(), 0);
}

// --- keys and order -------------------------------------------------------------------------------

TEST_F(DrawList, TheViewTransformMapsMapTilesToViewPixels) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    p->mapLevelX = 1;
    p->mapLevelY = 2;
    p->viewOriginX = 2.5;
    p->viewOriginY = -1;
    // Set to something else beforehand, because building the view transform also starts the layer
    // base again at 0.
    p->viewLayerBase = 10;
    p->setViewTransform();
    EXPECT_EQ(p->viewLayerBase, 0);
    // A level is 64 tiles wide and high, so this point is 1 tile right of the view's origin and 2
    // below it. At 16 pixels to a tile that is (16, 32).
    const Point2D point = p->viewTransform.apply(Point2D{64 + 2.5 + 1, 128 - 1 + 2});
    EXPECT_DOUBLE_EQ(point.x, 16.0);
    EXPECT_DOUBLE_EQ(point.y, 32.0);
}

TEST_F(DrawList, WorldLayersAreKeyedInViewPixelsScreenLayersByTheirOwnPoint) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    TServerLevel* level = enterNewLevel(p);
    // A probe takes its name, layer, x, y and, where given, z. The same two numbers mean tiles on
    // a world layer and pixels on a screen layer.
    Probe* world = probe("world", 2, 10, 5, 0.5);
    Probe* screen = probe("screen", 10, 100, 50);
    level->npcs.add(static_cast<TKelnoVar*>(world));
    level->npcs.add(static_cast<TKelnoVar*>(screen));
    p->viewOriginX = 7;
    p->viewOriginY = 3;

    std::unique_ptr<TList> list(v.getDrawObjects());
    EXPECT_DOUBLE_EQ(world->sortKeyX, (10 - 7) * 16.0);
    // One layer is worth 100000, far more than the rows of a view, so the layer decides before the
    // row: here 200000 + 32 = 200032.
    EXPECT_DOUBLE_EQ(world->sortKeyY, 2 * 100000.0 + (5 - 3) * 16.0);
    EXPECT_DOUBLE_EQ(world->sortKeyZ, 0.5);
    EXPECT_DOUBLE_EQ(screen->sortKeyX, 100.0);
    EXPECT_DOUBLE_EQ(screen->sortKeyY, 10 * 100000.0 + 50.0);

    // Another view origin moves the world object's key, never the screen object's.
    p->viewOriginX = -20;
    p->viewOriginY = 40;
    list.reset(v.getDrawObjects());
    EXPECT_DOUBLE_EQ(screen->sortKeyX, 100.0);
    EXPECT_DOUBLE_EQ(screen->sortKeyY, 10 * 100000.0 + 50.0);
    // x was 48 under the first origin and is now (10 + 20) x 16 = 480, so keys have to be worked
    // out anew for each frame.
    EXPECT_DOUBLE_EQ(world->sortKeyX, 30 * 16.0);
}

TEST_F(DrawList, EqualRowsDrawLeftToRightAndEqualPointsByAddressEveryFrameAlike) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    TServerLevel* level = enterNewLevel(p);
    // Added out of order; one layer, one y, one z.
    Probe* right = probe("right", 0, 9, 4);
    Probe* left = probe("left", 0, 1, 4);
    Probe* twinA = probe("twinA", 0, 5, 4);
    Probe* twinB = probe("twinB", 0, 5, 4);
    Probe* middle = probe("middle", 0, 3, 4);
    for (Probe* each : {right, twinA, left, twinB, middle}) level->npcs.add(static_cast<TKelnoVar*>(each));
    // Flag 4 alone lists the level's npcs and not the viewer, so the names are exactly those of
    // the probes.
    p->drawFlags = 4;

    // std::less gives one total order even for pointers to unrelated objects, which a bare < does
    // not promise. Which twin lies lower differs from run to run, so the expected names follow it.
    const bool aFirst = std::less<const void*>()(twinA, twinB);
    const std::vector<std::string> expected = {"left", "middle", aFirst ? "twinA" : "twinB",
                                               aFirst ? "twinB" : "twinA", "right"};
    for (int frame = 0; frame < 3; ++frame) {
        std::unique_ptr<TList> list(v.getDrawObjects());
        EXPECT_EQ(names(list.get()), expected) << "frame " << frame;
        // The drawn order is the listed order.
        eventLog().clear();
        v.drawObjectsInRange(list.get(), -1e12, 1e12);
        EXPECT_EQ(eventLog(), expected);
        // The list swaps its insertion order; the result must not care.
        level->npcs.remove(static_cast<TKelnoVar*>(twinA));
        // From now on twinA comes first in the level, so a sort that left equal objects in their
        // listed order could change the picture between frames.
        level->npcs.insert(0, static_cast<TKelnoVar*>(twinA));
    }
}

TEST_F(DrawList, TheFramesListKeepsTheSortedOrderWhileObjectsMoveComeAndGo) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    TServerLevel* level = enterNewLevel(p);
    p->drawFlags = 4;
    std::vector<Probe*> probes;
    for (int i = 0; i < 40; ++i) {
        // Rows shared by several objects, so z, x and the address decide as well.
        probes.push_back(
            probe("p" + std::to_string(i), i % 7 == 0 ? 1 : 0, (i * 17) % 11, (i * 13) % 5, i % 3));
        level->npcs.add(static_cast<TKelnoVar*>(probes.back()));
    }
    // Each frame's world pass draws in the order a fresh sort of the same objects gives.
    auto expectFreshOrder = [&](const char* frame) {
        // The reference is a list built from nothing, while the frame's own collection may start
        // from the order of the frame before. Both must agree after every kind of change.
        std::unique_ptr<TList> fresh(v.getDrawObjects());
        v.collectFrameDrawObjects();
        // Cleared after both collections, so that only the drawing is compared.
        eventLog().clear();
        v.drawFrameBand(-1e12, 1e12);
        EXPECT_EQ(eventLog(), names(fresh.get())) << frame;
    };
    expectFreshOrder("first frame");
    expectFreshOrder("nothing moved");
    // A few keys change a little, which leaves most of the last order usable.
    probes[3]->orderY += 0.5;
    probes[20]->orderX = -4;
    probes[31]->orderY = -1;
    expectFreshOrder("a few moved");
    // Rows turn round, 0 becoming 100 and 4 becoming 96, so the last order is almost the worst one
    // to start from.
    for (Probe* each : probes) each->orderY = 100 - each->orderY;
    expectFreshOrder("every row turned over");
    // With x and y equal, the layer, z and finally the address are left to decide.
    for (Probe* each : probes) each->orderX = each->orderY = 0;
    expectFreshOrder("all on one point");
    // The list is one shorter than the last order and a row changes in the same frame, so old
    // places cannot simply be taken over.
    level->npcs.remove(static_cast<TKelnoVar*>(probes[5]));
    probes[8]->orderY = 3;
    expectFreshOrder("one left");
    // It was added sixth and is now first in the level. Its place in the drawing depends on its
    // keys, not on where it was listed.
    level->npcs.insert(0, static_cast<TKelnoVar*>(probes[5]));
    expectFreshOrder("it came back first in the level");
}

TEST_F(DrawList, TheFramesBandsDrawWhatARangeOfAFreshListDraws) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    TServerLevel* level = enterNewLevel(p);
    p->drawFlags = 4;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Keys in view pixels: y x 16 plus the layer's step; two objects share each boundary key and
    // one stands at a NaN row (its key reads as minus infinity).
    for (int layer : {0, 1, 2, 3}) {
        for (int twin = 0; twin < 2; ++twin) {
            const std::string name = "l" + std::to_string(layer) + "t" + std::to_string(twin);
            level->npcs.add(static_cast<TKelnoVar*>(probe(name, layer, twin, 5)));
        }
        level->npcs.add(static_cast<TKelnoVar*>(probe("l" + std::to_string(layer) + "far", layer, 0, 9)));
    }
    level->npcs.add(static_cast<TKelnoVar*>(probe("nan", 0, 0, nan)));
    // Row 5 is 80 pixels, so the twins share the keys 80, 100080, 200080 and 300080.
    const double row5 = 5 * 16.0;
    const struct {
        const char* what;
        // The lower key belongs to the band and the upper one does not. Neighbouring bands can
        // therefore share a limit without drawing an object twice or leaving it out.
        double from, to;
    } bands[] = {
        {"everything", -1e300, 1e300},
        {"from NaN reads as from minus infinity", nan, 1e300},
        {"only the NaN row lies below every number", -inf, -1e300},
        {"a band starting on a shared key takes both", 100000 + row5, 200000},
        {"a band ending on a shared key stops before it", 100000, 200000 + row5},
        {"an empty band on a key", 200000 + row5, 200000 + row5},
        {"up to NaN draws nothing", -1e300, nan},
        {"a band past every key", 900000, 1e300},
    };
    // The second pass collects the same objects again, so the bands are also checked when an
    // earlier order exists.
    for (int frame = 0; frame < 2; ++frame) {
        std::unique_ptr<TList> fresh(v.getDrawObjects());
        v.collectFrameDrawObjects();
        for (const auto& band : bands) {
            eventLog().clear();
            v.drawObjectsInRange(fresh.get(), band.from, band.to);
            // Copied before the log is emptied, since the band's drawing writes to the same log.
            const std::vector<std::string> expected = eventLog();
            eventLog().clear();
            v.drawFrameBand(band.from, band.to);
            EXPECT_EQ(eventLog(), expected) << band.what << ", frame " << frame;
        }
    }
}

TEST_F(DrawList, AnEntryKeyedAgainDuringTheFrameStaysInItsBand) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    TServerLevel* level = enterNewLevel(p);
    p->drawFlags = 4;
    // Rows 1, 2 and 3: keys 16, 32 and 48 in view pixels.
    Probe* a = probe("a", 0, 0, 1);
    Probe* b = probe("b", 0, 0, 2);
    Probe* c = probe("c", 0, 0, 3);
    for (Probe* each : {a, b, c}) level->npcs.add(static_cast<TKelnoVar*>(each));
    // A drawing that lists b again for another view (one object drawn into a control, say)
    // moves its key far away while the frame's bands are being drawn.
    a->onDraw = [b](DrawContext*) { b->sortKeyY = 1e9; };
    // The keys that decide the bands are those of this moment. What happens to an object's own key
    // afterwards must not move its entry.
    v.collectFrameDrawObjects();
    eventLog().clear();
    // b's key of 32 belongs to the middle band. Read again after a was drawn, it would be 1e9, and
    // b would be missing there.
    const double bands[][2] = {{-1e12, 20}, {20, 40}, {40, 1e12}};
    for (const auto& band : bands) {
        v.drawFrameBand(band[0], band[1]);
        // Marks the end of a band, so the log also tells in which band a name was drawn.
        eventLog().push_back("|");
    }
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"a", "|", "b", "|", "c", "|"}));
}

TEST_F(DrawList, AnObjectDeletedBetweenFramesIsNeverReachedAgain) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    TServerLevel* level = enterNewLevel(p);
    p->drawFlags = 4;
    // The test owns these probes, so erasing one really frees it, and any later use of its old
    // address would be a use of freed memory.
    std::vector<std::unique_ptr<Probe>> owned;
    auto add = [&](const std::string& name, double y) {
        owned.push_back(std::make_unique<Probe>(name, 0, 0, y));
        level->npcs.add(static_cast<TKelnoVar*>(owned.back().get()));
    };
    auto remove = [&](const std::string& name) {
        for (auto it = owned.begin(); it != owned.end(); ++it) {
            if ((*it)->label != name) continue;
            // The object leaves the level before it is freed, because the next collection walks
            // the level's list.
            level->npcs.remove(static_cast<TKelnoVar*>(it->get()));
            owned.erase(it);
            return;
        }
    };
    auto frame = [&] {
        v.collectFrameDrawObjects();
        eventLog().clear();
        v.drawFrameBand(-1e12, 1e12);
        // Returned as a copy, so the result survives the clearing of the log in the next frame.
        return eventLog();
    };
    // p0 stands at row 6 and p5 at row 1, so the drawn order is the reverse of the order in which
    // they were added.
    for (int i = 0; i < 6; ++i) add("p" + std::to_string(i), 6 - i);
    EXPECT_EQ(frame(), (std::vector<std::string>{"p5", "p4", "p3", "p2", "p1", "p0"}));
    // Deleted and replaced: a list of the same length starts from the last order, whose places
    // now name another object.
    remove("p2");
    // Row 3.5 lies between p3 at 3 and p1 at 5, the gap that p2 left at row 4. The count stays at
    // six, so the length alone does not show that an object changed.
    add("new", 3.5);
    EXPECT_EQ(frame(), (std::vector<std::string>{"p5", "p4", "p3", "new", "p1", "p0"}));
    // Deleted and not replaced: the shorter list drops the old entries.
    remove("p5");
    remove("new");
    EXPECT_EQ(frame(), (std::vector<std::string>{"p4", "p3", "p1", "p0"}));
    // With every object gone, the last order must not bring back any of its four entries.
    level->npcs.clear();
    owned.clear();
    EXPECT_TRUE(frame().empty());
}

// The keys are set by hand, so the relation is tested without a view or a list. Sorting relies on
// it being consistent both ways round.
TEST_F(DrawList, TheOrderRelationComparesKeyThenZThenX) {
    struct Case {
        const char* what;
        double keyA, zA, xA, keyB, zB, xB;
        int expected;
    };
    // Plain comparisons with NaN are false both ways, which would make it equal to every number
    // and break the sort. It is given a fixed place instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"smaller key first", 100, 9, 9, 200, 0, 0, -1},
        {"key decides before z", 300, 0, 0, 200, 9, 9, 1},
        {"then smaller z", 100, 1, 9, 100, 2, 0, -1},
        {"then smaller x", 100, 1, 3, 100, 1, 4, -1},
        {"x the other way", 100, 1, 5, 100, 1, 4, 1},
        // A NaN key (an object at a NaN position) orders before every number, consistently.
        {"NaN key first", nan, 0, 0, -1e300, 0, 0, -1},
        {"NaN z first", 100, nan, 0, 100, -5, 0, -1},
    };
    for (const Case& c : cases) {
        Probe a("a", 0, 0, 0), b("b", 0, 0, 0);
        a.sortKeyY = c.keyA;
        a.sortKeyZ = c.zA;
        a.sortKeyX = c.xA;
        b.sortKeyY = c.keyB;
        b.sortKeyZ = c.zB;
        b.sortKeyX = c.xB;
        EXPECT_EQ(PlayerView::compareDrawObjects(&a, &b), c.expected) << c.what;
        // Swapping the two objects must exactly reverse the answer, and an object is equal to
        // itself and to no other.
        EXPECT_EQ(PlayerView::compareDrawObjects(&b, &a), -c.expected) << c.what;
        EXPECT_EQ(PlayerView::compareDrawObjects(&a, &a), 0) << c.what;
    }
    // Everything equal: the address decides, never 0 for two objects.
    Probe a("a", 0, 0, 0), b("b", 0, 0, 0);
    const int ab = PlayerView::compareDrawObjects(&a, &b);
    // Which of the two lies lower in memory is not known, so just the existence of an order and
    // its reversal are checked.
    EXPECT_NE(ab, 0);
    EXPECT_EQ(PlayerView::compareDrawObjects(&b, &a), -ab);
}

TEST_F(DrawList, DrawingARangeSkipsBelowAndStopsAtTheUpperKey) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    TServerLevel* level = enterNewLevel(p);
    for (int layer : {0, 1, 2, 3}) {
        level->npcs.add(static_cast<TKelnoVar*>(probe("layer" + std::to_string(layer), layer, 0, 0)));
    }
    p->drawFlags = 4;
    std::unique_ptr<TList> list(v.getDrawObjects());
    eventLog().clear();
    // The four layers have the keys 0, 100000, 200000 and 300000. The lower limit takes in layer1,
    // and the upper one leaves out layer3, which lies exactly on it.
    v.drawObjectsInRange(list.get(), 100000, 300000);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"layer1", "layer2"}));
}

// --- what is collected ------------------------------------------------------------------------------

TEST_F(DrawList, FlagsFortyFourDropTheViewerPlayersAndWeaponObjects) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    TServerLevel* level = enterNewLevel(p);
    Probe* npc = probe("npc", 0, 1, 1);
    Probe* other = probe("other", 0, 2, 2);
    Probe* shot = probe("shot", 0, 3, 3);
    Probe* weaponImage = probe("weaponImage", 0, 4, 4);
    level->npcs.add(static_cast<TKelnoVar*>(npc));
    // A probe can stand among the players, since the list needs only something that can be drawn.
    // Its name then tells which group was collected.
    level->players.add(static_cast<TKelnoVar*>(other));
    level->projectiles.add(static_cast<TKelnoVar*>(shot));
    // Weapon objects are reached through the viewer: its weapons array holds the weapon, whose
    // showImgs hold the image.
    TKaniObject weapon;
    weapon.showImgs.add(static_cast<TKelnoVar*>(weaponImage));
    p->weapons->insertArrayCellObject(0, &weapon);

    struct Case {
        // Bit 1 brings the viewer, 2 the players and 4 the npcs. Weapon objects need 1 and 16
        // together, so 44 (32 + 8 + 4) leaves just the npcs of these four groups.
        int32_t flags;
        bool viewer, players, weapons, npcs;
    };
    // Weapon objects come with the viewer: bit 16 alone lists none of them.
    for (const Case& c : {Case{63, true, true, true, true}, Case{44, false, false, false, true},
                          Case{4 | 16, false, false, false, true}, Case{1 | 16, true, false, true, false},
                          Case{1 | 2, true, true, false, false}}) {
        p->drawFlags = c.flags;
        std::unique_ptr<TList> list(v.getDrawObjects());
        EXPECT_EQ(lists(list.get(), static_cast<TKelnoVar*>(p)), c.viewer) << c.flags;
        EXPECT_EQ(lists(list.get(), static_cast<TKelnoVar*>(other)), c.players) << c.flags;
        EXPECT_EQ(lists(list.get(), static_cast<TKelnoVar*>(weaponImage)), c.weapons) << c.flags;
        EXPECT_EQ(lists(list.get(), static_cast<TKelnoVar*>(npc)), c.npcs) << c.flags;
        // The level's effects are never a group of their own off the maps.
        EXPECT_TRUE(lists(list.get(), static_cast<TKelnoVar*>(shot))) << c.flags;
    }

    // The weapon is a local of the test, so the player's array must let go of it before it ends.
    weapon.showImgs.clear();
    p->weapons->clearArray();
}

TEST_F(DrawList, HostedModeListsOnlyTheViewersOwnObjects) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    TServerLevel* level = enterNewLevel(p);
    level->npcs.add(static_cast<TKelnoVar*>(probe("npc", 0, 1, 1)));
    hostState().hostedMode = true;
    // The same flags list the npc in ordinary mode, so its absence here comes from hosted mode
    // alone.
    p->drawFlags = 63;
    std::unique_ptr<TList> list(v.getDrawObjects());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->get(0), static_cast<TKelnoVar*>(p));
}

TEST_F(DrawList, TheNeighbourhoodIsWalkedRowByRowWithTheViewerRightAfterTheCentre) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    TServerLevel* centre = enterNewLevel(p);
    TServerLevel left(TString("left.kelno")), above(TString("above.kelno")), right(TString("right.kelno"));
    // Cell index = column x 3 + row.
    p->levelGrid[1] = &left;
    // Column 1, row 0 is 1 x 3 + 0 = 3. The left level is index 1, the right one 7, and the centre
    // lies between them at 4.
    p->levelGrid[3] = &above;
    p->levelGrid[7] = &right;
    const std::pair<TServerLevel*, const char*> residents[] = {
        {&left, "inLeft"}, {&above, "inAbove"}, {&right, "inRight"}, {centre, "inCentre"}};
    for (const auto& [where, name] : residents) {
        Probe* resident = probe(name, 0, 0, 0);
        // Makes the probe record the moment it is listed. The finished list could not show this,
        // because it is sorted by key.
        resident->logAdds = true;
        where->npcs.add(static_cast<TKelnoVar*>(resident));
    }
    // The viewer's emoticon shows where the viewer itself was listed.
    Probe* emoticon = probe("emoticon", 0, 0, 0);
    emoticon->logAdds = true;
    p->emoticon = emoticon;
    p->drawFlags = 63;

    std::unique_ptr<TList> list(v.getDrawObjects());
    // Four residents, the emoticon and the viewer. The viewer writes no line of its own, which is
    // why the log holds five.
    EXPECT_EQ(list->count(), 6);
    // Going through the grid by index would put inLeft (1) before inAbove (3). Row by row, the
    // level above comes first.
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"add inAbove", "add inLeft", "add inCentre",
                                                    "add emoticon", "add inRight"}));

    // The three levels are locals and the player still points at them, so the grid and the lists
    // are emptied before they go.
    p->emoticon = nullptr;
    for (TServerLevel* l : {&left, &above, &right}) l->npcs.clear();
    p->levelGrid[1] = p->levelGrid[3] = p->levelGrid[7] = nullptr;
}

TEST_F(DrawList, AViewerWithoutALevelStillListsItself) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    // No level was entered, so there is nothing to walk, and flag 1 asks for the viewer alone.
    p->drawFlags = 1;
    std::unique_ptr<TList> list(v.getDrawObjects());
    EXPECT_TRUE(lists(list.get(), static_cast<TKelnoVar*>(p)));
}

// --- one object into a control ----------------------------------------------------------------------

TEST_F(DrawList, ASingleObjectIsDrawnWithoutAKeyAndTheViewIsRestored) {
    TPlayer* p = newPlayer(10, 20, 240, 160);
    PlayerView& v = PlayerView::of(*p);
    p->drawFlags = 44;
    Probe* lone = probe("lone", 12, 5, 5);
    // A value that no key calculation would give here. Finding it unchanged afterwards shows that
    // a lone object is not keyed.
    lone->sortKeyY = 12345;
    std::vector<int> seenView;
    // Read from inside the drawing, because the view is changed only for its duration and put back
    // before the call returns.
    lone->onDraw = [&](DrawContext*) { seenView = {p->viewX, p->viewY, p->viewWidth, p->viewHeight}; };
    panel.clip = RectD{100, 100, 64, 48};

    v.drawSingleObject(lone);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"lone"}));
    EXPECT_DOUBLE_EQ(lone->sortKeyY, 12345.0);
    // No canvas here: the view reaches the clip's far corner, where the control's pixels end.
    EXPECT_EQ(seenView, (std::vector<int>{0, 0, 164, 148}));
    EXPECT_EQ(std::vector<int>({p->viewX, p->viewY, p->viewWidth, p->viewHeight}),
              (std::vector<int>{10, 20, 240, 160}));
    EXPECT_EQ(p->drawFlags, 44);
    // A list left set here would make later calls add objects to a list that is no longer in use.
    EXPECT_EQ(v.drawList, nullptr);
}

TEST_F(DrawList, ASingleObjectWithChildrenDrawsThemInOrder) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    PlayerView& v = PlayerView::of(*p);
    Probe* front = probe("front", 0, 0, 9);
    Probe* back = probe("back", 0, 0, 1);
    // The parent lists its children around itself.
    class Parent : public Probe {
    public:
        using Probe::Probe;
        // One object may list several. They are added as front, back, group, so the drawn order
        // can only come from sorting.
        void addDrawObjects(DrawContext* viewer) override {
            for (Probe* child : children) viewer->addDrawObject(child);
            viewer->addDrawObject(this);
        }
        std::vector<Probe*> children;
    };
    Parent group("group", 0, 0, 5);
    group.children = {front, back};
    v.drawSingleObject(&group);
    // The rows are 1, 5 and 9. As soon as there is more than one entry the keys matter, unlike for
    // the lone object above.
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"back", "group", "front"}));
}

// --- the map page's scroll ----------------------------------------------------------------------------

TEST_F(DrawList, MapScrollIsClampedAndSmallMapsAreCentred) {
    TPlayer* p = newPlayer(0, 0, 480, 320);
    TServerLevel map(TString("world.kmap"));
    struct Case {
        // Map size in cells of 56 pixels, the scroll before and the scroll wanted. A map smaller
        // than the view gets a negative scroll, (280 - 480) / 2 = -100, which puts equal margins
        // on both sides.
        int32_t columns, rows, scrollX, scrollY, wantX, wantY;
    };
    const Case cases[] = {
        {10, 8, -5, 9999, 0, 8 * 56 - 320},              // 560 x 448: 0..80 and 0..128
        {10, 8, 40, 100, 40, 100},                       // inside stays
        {5, 3, 0, 0, (280 - 480) / 2, (168 - 320) / 2},  // smaller than the view: centred
    };
    for (const Case& c : cases) {
        map.mapWidth = c.columns;
        map.mapHeight = c.rows;
        p->candidateMap = &map;
        p->mapScrollX = c.scrollX;
        p->mapScrollY = c.scrollY;
        p->clampMapScroll();
        EXPECT_EQ(p->mapScrollX, c.wantX) << c.columns << "x" << c.rows;
        EXPECT_EQ(p->mapScrollY, c.wantY) << c.columns << "x" << c.rows;
    }
    // The map is a local, so the player must not keep it. Without a map there are no limits to
    // clamp to, and even a scroll of -77 stays.
    p->candidateMap = nullptr;
    p->mapScrollX = -77;
    p->clampMapScroll();
    EXPECT_EQ(p->mapScrollX, -77);
}

}  // namespace
}  // namespace draw_list_test
