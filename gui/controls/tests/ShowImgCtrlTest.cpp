// The show-image control: its class, the show-image it owns and how the control's names reach
// it, layers, the kani look, the polygon hit test, arriving files, the frame pass with and
// without a local player, the repaint decision beside a world view (which keeps its dirty
// region), a control whose show-image the script's variables lost, drawing on the headless GL
// screen, and a kasm program making the control by name.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "anim/ColorNames.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/Clock.h"
#include "base/TList.h"
#include "client/SessionState.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "display/tests/DrawingPanelSupport.h"
#include "display/tests/ShowImgSupport.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "gui/GuiCanvas.h"
#include "gui/controls/GuiKelnoCtrl.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "gui/tests/GuiGlesSupport.h"
#include "gui/tests/GuiTestSupport.h"
#include "player/TPlayer.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "vm/tests/InterpTestSupport.h"

namespace showimg_ctrl_test {
namespace {

using display_test::kGreen;
using display_test::kRed;
using gui_test::str;
using testing_support::MemoryBitmaps;

std::string read(TKelnoVar* object, const char* property) {
    return str(object->getMemberString(TString(property)));
}
void write(TKelnoVar* object, const char* property, const char* value) {
    object->setMemberString(TString(property), TString(value));
}
void write(TKelnoVar* object, const char* property, double value) {
    object->setMemberFloat(TString(property), value);
}

// Animations by name for kani actors, for the test's life: "idle" stands, "walk" loops over two
// steps of one frame each, so it shows another step every frame.
using Animations = showimg_support::TestAnimations;

// The local players as the test sets them; the list comes back afterwards.
class LocalPlayers {
public:
    LocalPlayers() {
        saved_.assign(&localPlayers());
        localPlayers().clear();
    }
    ~LocalPlayers() {
        localPlayers().clear();
        localPlayers().assign(&saved_);
    }
    // A local player whose view covers the screen from (0, 0) and whose world buffer holds the
    // first 64 x 64 tiles.
    TPlayer* add() {
        auto player = std::make_unique<TPlayer>(1);
        player->viewWidth = 320;
        player->viewHeight = 240;
        player->bufferWidth = 64;
        player->bufferHeight = 64;
        localPlayers().add(static_cast<TKelnoVar*>(player.get()));
        made_.push_back(std::move(player));
        return made_.back().get();
    }

    // No local player any more (the players stay made until the end).
    void removeAll() { localPlayers().clear(); }

private:
    TList saved_;
    std::vector<std::unique_ptr<TPlayer>> made_;
};

// The control's place on the canvas.
constexpr int kX = 30, kY = 40;

class ShowImgCtrl : public gui_test::GuiFixture {
protected:
    ShowImgCtrl() { canvas->resize({0, 0}, {320, 240}); }
    ~ShowImgCtrl() override { canvas->clearControls(); }

    // A control at (kX, kY), 100 x 80, on the canvas (awake), taking input.
    GuiShowImgCtrl* add(const char* name = "ctrl") {
        auto* control = new GuiShowImgCtrl(TString(name));
        control->setProfile(input);
        canvas->addObject(control);
        control->resize({kX, kY}, {100, 80});
        settle(control);
        return control;
    }
    void settle(GuiControl* control) {
        canvas->frameUpdate(true);
        canvas->takeUpdateRects();
        control->dirty = false;
    }
    // Whether the frame pass marked or invalidated the control.
    bool passRepaints(GuiShowImgCtrl* control) {
        canvas->takeUpdateRects();
        control->dirty = false;
        canvas->frameUpdate(true);
        const bool repainted = control->dirty || !canvas->getUpdateRegion().isEmpty();
        settle(control);
        return repainted;
    }

    display_test::SoftwareScreen software;
    Animations animations;
    LocalPlayers players;
    GuiControlProfile* input = addProfile("Input");
};

TEST_F(ShowImgCtrl, ANewControlOwnsItsShowImageOnTheFirstScreenLayer) {
    TProperties* table = TProperties::find("GuiShowImgCtrl");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(str(table->parentName), "GuiControl");
    auto control = gui_test::madeByCreator<GuiShowImgCtrl>("GuiShowImgCtrl");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(str(control->getObjectType()), "GuiShowImgCtrl");

    TShowImg* showImg = control->getShowImg();
    ASSERT_NE(showImg, nullptr);
    EXPECT_EQ(control->ownVariables()->find(TString("showimg")), showImg);
    EXPECT_EQ(showImg->getKind(), TShowImg_Values::kImage);
    EXPECT_EQ(showImg->layer, TShowImg::kFirstScreenLayer);
    EXPECT_TRUE(showImg->pointsRelative);

    const struct {
        const char* property;
        const char* value;
    } reads[] = {{"layer", "4"},
                 {"dir", "2"},
                 {"ani", ""},
                 {"offsetx", "0"},
                 {"offsety", "0"},
                 // The show-image's and its values' properties answer on the control.
                 {"image", ""},
                 {"zoom", "1"},
                 {"partw", "0"}};
    for (const auto& r : reads) EXPECT_EQ(read(control.get(), r.property), r.value) << r.property;

    // The listing: the control's own entries, then the show-image's.
    std::unique_ptr<TList> own(table->getOwnProperties());
    std::unique_ptr<TList> showImgOwn(TShowImg::table()->getOwnProperties());
    ASSERT_EQ(own->count(), 5 + showImgOwn->count());
    for (int i = 0; i < showImgOwn->count(); ++i) EXPECT_EQ(own->get(5 + i), showImgOwn->get(i)) << i;
    std::set<std::string> first;
    for (int i = 0; i < 5; ++i) first.insert(str(static_cast<TScriptProperty*>(own->get(i))->name));
    EXPECT_EQ(first, (std::set<std::string>{"ani", "dir", "layer", "offsetx", "offsety"}));
}

TEST_F(ShowImgCtrl, ColourModeAndStyleReachTheShowImageOtherNamesTheControl) {
    GuiShowImgCtrl* control = add();
    TShowImg* showImg = control->getShowImg();
    write(control, "red", 0.25);
    write(control, "green", 0.5);
    write(control, "blue", 2);
    write(control, "alpha", 0.75);
    write(control, "mode", 2);
    EXPECT_EQ(read(control, "red"), "0.25");
    EXPECT_FLOAT_EQ(showImg->values->red, 0.25f);
    EXPECT_FLOAT_EQ(showImg->values->green, 0.5f);
    EXPECT_FLOAT_EQ(showImg->values->blue, 1.0f) << "clamped as on the show-image";
    EXPECT_FLOAT_EQ(showImg->values->alpha, 0.75f);
    EXPECT_EQ(showImg->values->mode, 2);
    // The control's own colour and mode are untouched.
    EXPECT_FLOAT_EQ(control->red, 1.0f);
    EXPECT_FLOAT_EQ(control->green, 1.0f);
    EXPECT_FLOAT_EQ(control->alpha, 1.0f);
    EXPECT_EQ(control->mode, 1);

    // "style" is a text's style, not a skin.
    write(control, "text", "Hi");
    write(control, "style", "c");
    ASSERT_EQ(showImg->getKind(), TShowImg_Values::kText);
    EXPECT_EQ(str(showImg->valuesAs<TShowImg_Text>()->style), "c");
    EXPECT_TRUE(control->style.isEmpty());

    // "x", "width" and "visible" stay the control's; the show-image follows the move at once.
    write(control, "x", 50);
    write(control, "offsetx", 7);
    write(control, "offsety", 3);
    EXPECT_EQ(control->getPosition().x, 50);
    EXPECT_EQ(showImg->getlocalx(), 57);
    EXPECT_EQ(showImg->getlocaly(), kY + 3);
    write(control, "width", 33);
    EXPECT_EQ(control->getExtent().x, 33);
    write(control, "visible", "false");
    EXPECT_FALSE(control->visible);
    EXPECT_TRUE(showImg->visible);
}

TEST_F(ShowImgCtrl, LayerCodesAsTheShowImageKeepsThem) {
    const struct {
        int code;
        int drawLayer;
        const char* reads;
    } cases[] = {
        {-1, 10, "4"},  // changes nothing
        {3, 8, "3"},   {0, -1, "0"}, {2, 1, "2"}, {5, 11, "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto control = std::make_unique<GuiShowImgCtrl>(TString("c"));
        write(control.get(), "layer", c.code);
        EXPECT_EQ(control->getShowImg()->layer, c.drawLayer);
        EXPECT_EQ(read(control.get(), "layer"), c.reads);
        EXPECT_EQ(control->layer, 0) << "the control's own hit layer is not this";
    }
}

TEST_F(ShowImgCtrl, DirectionAndAnimationMakeAKaniInTheDefaultLook) {
    const struct {
        const char* property;
        const char* value;
        const char* ani;
        const char* dir;
    } cases[] = {
        {"dir", "1", "", "1"},
        {"ani", "walk", "walk", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        auto control = std::make_unique<GuiShowImgCtrl>(TString("c"));
        write(control.get(), "image", "red.png");
        write(control.get(), c.property, c.value);
        TShowImg* showImg = control->getShowImg();
        ASSERT_EQ(showImg->getKind(), TShowImg_Values::kKani);
        EXPECT_EQ(read(control.get(), "ani"), c.ani);
        EXPECT_EQ(read(control.get(), "dir"), c.dir);
        // A new actor starts in the player's look; the control's writes drop it.
        EXPECT_FALSE(showImg->getPlayerLook());
        TKaniObject* actor = showImg->valuesAs<TShowImg_Kani>()->actor;
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(str(actor->sword), "sword1.png");
        EXPECT_EQ(str(actor->bodyimg), "body.png");
        EXPECT_EQ(str(actor->shield), "shield1.png");
        EXPECT_EQ(str(actor->headimg), "head26.png");
        const char* colours[] = {"orange", "darkred", "black", "darkred", "black"};
        for (int n = 0; n < 5; ++n) EXPECT_EQ(str(colorName(actor->getColorValue(n))), colours[n]) << n;
        EXPECT_EQ(actor->getColorValue(5), 18) << "shadow";
    }
}

TEST_F(ShowImgCtrl, APressOutsideTheDrawnPolygonReachesTheControlBelow) {
    players.add();
    GuiControl* below = addControl(canvas, "below", 0, 0, 320, 240, input);
    below->wake();
    GuiShowImgCtrl* control = add();
    // A triangle over the control's left half, points relative to the control's corner.
    write(control, "code", "#2,0,0,50,0,0,80");
    ASSERT_EQ(control->getShowImg()->getKind(), TShowImg_Values::kPoly);
    canvas->renderWithEffects({0, 0});

    const struct {
        const char* where;
        Point2I point;
        GuiControl* hit;
    } cases[] = {
        {"inside the triangle", {kX + 10, kY + 10}, control},
        {"in the rectangle beyond the hypotenuse", {kX + 90, kY + 70}, below},
        {"outside the control", {kX + 150, kY + 10}, below},
    };
    for (const auto& c : cases) EXPECT_EQ(canvas->findHitControl(c.point, -1, 0), c.hit) << c.where;

    // An image is hit over the whole rectangle.
    control->getShowImg()->setKind(TShowImg_Values::kImage);
    write(control, "image", "red.png");
    EXPECT_EQ(canvas->findHitControl({kX + 90, kY + 70}, -1, 0), control);
}

TEST_F(ShowImgCtrl, AnArrivingFileRepaintsOnlyWhenItIsTheShownImage) {
    const struct {
        const char* what;
        const char* code;
        const char* file;
        bool repaints;
    } cases[] = {
        {"its image", "Pics/Badge.PNG", "badge.png", true},
        {"another image", "Pics/Badge.PNG", "other.png", false},
        {"a polygon's texture", "%2,Tex.png,0,0,10,0,0,10", "tex.png", true},
        {"a text", "@Arial@@badge.png", "badge.png", false},
        {"a text and no name", "@Arial@@Hi", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GuiShowImgCtrl* control = add();
        write(control, "code", c.code);
        settle(control);
        EXPECT_EQ(control->onFileDownloaded(TString(c.file)), c.repaints);
        EXPECT_EQ(control->dirty, c.repaints);
        canvas->clearControls();
    }
}

// The frame pass: without a local player nothing is stepped; with one, a spin or an actor that
// shows something else repaints the control, a still one does not.
TEST_F(ShowImgCtrl, TheFramePassStepsAndRepaintsWhatChanged) {
    GuiShowImgCtrl* control = add();
    TShowImg* showImg = control->getShowImg();
    write(control, "ani", "walk");
    TKaniObject* actor = showImg->valuesAs<TShowImg_Kani>()->actor;
    ASSERT_NE(actor, nullptr);
    const int step = actor->anistep;
    for (int i = 0; i < 3; ++i) canvas->frameUpdate(true);
    EXPECT_EQ(actor->anistep, step) << "no local player: not animated";

    players.add();
    settle(control);
    EXPECT_TRUE(passRepaints(control)) << "a walking actor shows the next step";
    EXPECT_NE(actor->anistep, step);
    EXPECT_TRUE(passRepaints(control));

    write(control, "ani", "idle");
    passRepaints(control);
    EXPECT_FALSE(passRepaints(control)) << "a standing actor";
    // A script write between frames shows.
    write(control, "dir", 3);
    EXPECT_TRUE(passRepaints(control));
    actor->bodyimg = TString("body2.png");
    EXPECT_TRUE(passRepaints(control));
    EXPECT_FALSE(passRepaints(control));

    // Spin turns the picture every frame, of any kind.
    write(control, "image", "red.png");
    passRepaints(control);
    EXPECT_FALSE(passRepaints(control));
    write(control, "spin", 1);
    EXPECT_TRUE(passRepaints(control));
    EXPECT_TRUE(passRepaints(control));

    // Live particles move every step; once they are gone the control rests.
    write(control, "spin", 0.0);
    passRepaints(control);
    EXPECT_FALSE(passRepaints(control));
    TParticleEmitter* emitter = showImg->getEmitter();
    ASSERT_NE(emitter, nullptr);
    emitter->emitAutomatically = false;
    emitter->nrOfParticles = 3;
    emitter->templateAt(0)->values.lifetime = 100;
    emitter->Particles_Emit({0, 0, 0}, getTickCount(), false);
    EXPECT_TRUE(passRepaints(control));
    EXPECT_TRUE(passRepaints(control));
    emitter->removeParticles();
    EXPECT_FALSE(passRepaints(control));
}

// The world view turns the local player's dirty region into its repaints; the show-image control
// stepping its actor beside it, before or after it, takes nothing from it.
TEST_F(ShowImgCtrl, AWorldViewBesideItKeepsItsRepaintsInEitherOrder) {
    TPlayer* player = players.add();
    for (const bool showImgFirst : {true, false}) {
        SCOPED_TRACE(showImgFirst ? "show-image control first" : "world view first");
        GuiShowImgCtrl* control = nullptr;
        if (showImgFirst) control = add();
        auto* world = new GuiKelnoCtrl(TString("world"));
        canvas->addObject(world);
        world->resize({0, 0}, {320, 240});
        if (!showImgFirst) control = add();
        write(control, "ani", "walk");
        settle(control);
        world->dirty = false;

        // A tile changes far from the control.
        player->worldDirtyRegion->clear();
        player->addWorldDirtyRect({15, 12, 1, 1});
        ASSERT_FALSE(player->worldDirtyRegion->isEmpty());
        canvas->frameUpdate(true);
        const TRegion& update = canvas->getUpdateRegion();
        bool worldRepainted = false;
        bool controlRepainted = control->dirty;
        for (int r = 0; r < update.getCount(); ++r) {
            const RectD rect = update.getRect(r);
            const bool apart = rect.x >= kX + 100 || rect.y >= kY + 80 || rect.x + rect.width <= kX ||
                               rect.y + rect.height <= kY;
            // The tile lies away from the show-image control: a rectangle apart from it is the
            // world's own.
            (apart ? worldRepainted : controlRepainted) = true;
        }
        EXPECT_TRUE(worldRepainted);
        EXPECT_TRUE(player->worldDirtyRegion->isEmpty()) << "the world view took it";
        EXPECT_TRUE(controlRepainted) << "the walking actor repaints too";
        canvas->clearControls();
    }
}

TEST_F(ShowImgCtrl, AControlWhoseShowImageWasTakenAwayDrawsAndAnimatesNothing) {
    players.add();
    const struct {
        const char* how;
        void (*takeAway)(GuiShowImgCtrl*);
    } cases[] = {
        {"variables cleared", [](GuiShowImgCtrl* c) { c->clearVars(); }},
        {"the member deleted",
         [](GuiShowImgCtrl* c) {
             auto* member = static_cast<TKelnoVar*>(c->ownVariables()->find(TString("showimg")));
             c->ownVariables()->remove(member);
             delete member;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        GuiShowImgCtrl* control = add();
        write(control, "ani", "walk");
        c.takeAway(control);
        ASSERT_EQ(control->getShowImg(), nullptr);
        EXPECT_EQ(read(control, "layer"), "4");
        EXPECT_EQ(read(control, "dir"), "2");
        EXPECT_EQ(read(control, "ani"), "");
        // The show-image's names no longer answer on the control: nothing reaches a dead object.
        EXPECT_EQ(read(control, "image"), "");
        write(control, "zoom", 2);
        write(control, "red", 0.5);
        write(control, "ani", "walk");
        write(control, "dir", 1);
        write(control, "layer", 3);
        write(control, "offsetx", 5);
        EXPECT_EQ(read(control, "offsetx"), "5");
        write(control, "x", 60);
        EXPECT_FALSE(control->onFileDownloaded(TString("red.png")));
        canvas->frameUpdate(true);
        canvas->renderWithEffects({0, 0});
        EXPECT_EQ(canvas->findHitControl({61, kY + 1}, -1, 0), control);
        canvas->clearControls();
    }

    // A script variable of the same name made beside it shadows nothing the control uses.
    GuiShowImgCtrl* control = add();
    TShowImg* showImg = control->getShowImg();
    control->createVar(TString("showimg"));
    EXPECT_EQ(control->getShowImg(), showImg);
}

// A show-image far from the canvas's corner is not taken for one outside the view: the object
// drawn alone sees a view the size of the canvas, and a text without a box of its own stands in
// that view.
TEST_F(ShowImgCtrl, AShowImageFarFromTheCornerIsDrawn) {
    players.add();
    const struct {
        const char* what;
        const char* code;
        bool box;
    } cases[] = {{"a text in a box", "@@Hi there", true},
                 {"a text without a box", "@@Hi there", false},
                 {"a polygon", "#2,0,0,20,0,20,10,0,10", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GuiShowImgCtrl* control = add();
        control->resize({200, 180}, {60, 24});
        write(control, "code", c.code);
        if (c.box) {
            write(control, "partw", 60);
            write(control, "parth", 24);
        }
        settle(control);
        std::vector<uint32_t> before;
        for (int y = 180; y < 204; ++y)
            for (int x = 200; x < 260; ++x) before.push_back(display_test::pixelAt(&software.screen, x, y));
        canvas->renderWithEffects({0, 0});
        int changed = 0;
        for (int y = 180, i = 0; y < 204; ++y)
            for (int x = 200; x < 260; ++x, ++i)
                changed += display_test::pixelAt(&software.screen, x, y) != before[i];
        EXPECT_GT(changed, 20);
        canvas->clearControls();
    }
}

// --- the headless GL screen -----------------------------------------------------------------------

class ShowImgCtrlGles : public gui_gles_test::GuiGlesFixture {
protected:
    MemoryBitmaps images;
    Animations animations;
    LocalPlayers players;
};

TEST_F(ShowImgCtrlGles, AnImageIsDrawnAtTheOffsetOnEitherPath) {
    images.add("square.png", MemoryBitmaps::solid(12, 12, kRed));
    GuiControl* content = addControl(nullptr, "content", 0, 0, screen_test::kGameWidth,
                                     screen_test::kGameHeight, fillProfile("Ground", 0, 0, 255));
    canvas->setContentControl(content);
    auto* control = new GuiShowImgCtrl(TString("badge"));
    control->bounds = {40, 30, 100, 80};
    control->clientBounds = {0, 0, 100, 80};
    content->addObject(control);
    write(control, "image", "square.png");
    write(control, "offsetx", 20);
    write(control, "offsety", 10);
    TPlayer* player = players.add();

    const struct {
        const char* path;
        int viewX;  // a view that does not start at (0, 0) draws through the draw list
    } cases[] = {{"straight", 0}, {"draw list", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        player->viewX = c.viewX;
        control->dirty = true;
        GuiCanvas* windowCanvas = windowCanvases().canvasForWindow(mainWindow());
        windowCanvases().processTimer(windowCanvas);
        windowCanvases().renderFrame(windowCanvas);
        const screen_test::Frame565 frame = screen_test::readGameFrame();
        gui_gles_test::writeGameFrame(std::string("gui_showimg_ctrl_") + (c.viewX ? "list" : "straight"),
                                      frame);
        const auto at = [&](int x, int y) { return frame[size_t(y) * screen_test::kGameWidth + x]; };
        EXPECT_TRUE(gui_gles_test::near565(at(60 + 1, 40 + 1), {255, 0, 0}));
        EXPECT_TRUE(gui_gles_test::near565(at(60 + 10, 40 + 10), {255, 0, 0}));
        EXPECT_TRUE(gui_gles_test::near565(at(60 - 2, 40 + 5), {0, 0, 255})) << "left of the offset";
        EXPECT_TRUE(gui_gles_test::near565(at(60 + 14, 40 + 5), {0, 0, 255})) << "right of the image";
        EXPECT_TRUE(gui_gles_test::near565(at(45, 35), {0, 0, 255})) << "no fill of the control's own";
        EXPECT_EQ(player->viewX, c.viewX) << "the view is put back";
    }

    // Without a local player nothing of it is drawn.
    players.removeAll();
    control->dirty = true;
    GuiCanvas* windowCanvas = windowCanvases().canvasForWindow(mainWindow());
    windowCanvases().processTimer(windowCanvas);
    windowCanvases().renderFrame(windowCanvas);
    const screen_test::Frame565 frame = screen_test::readGameFrame();
    EXPECT_TRUE(gui_gles_test::near565(frame[size_t(45) * screen_test::kGameWidth + 65], {0, 0, 255}));
}

// --- scripts -------------------------------------------------------------------------------------

class ShowImgCtrlScript : public vm_test::InterpFixture {
protected:
    static std::string set(const char* member, const std::string& push) {
        return std::string("name \"s\"\nobj\npushs \"") + member + "\"\nmember\n" + push + "\nassign\n";
    }
    display_test::SoftwareScreen software;
};

TEST_F(ShowImgCtrlScript, AScriptMakesTheControlByNameAndSetsItsShowImage) {
    const std::string program =
        std::string("pushs \"s\"\npushs \"GuiShowImgCtrl\"\nnew\npop\n") +
        set("image", "pushs \"Green.png\"") + set("red", "pushn 0.5") + set("offsetx", "pushn 6") +
        set("layer", "pushn 3") +
        "name \"s\"\nobj\npushs \"showimg\"\nmember\npushs \"zoom\"\nmember\npushn 2\n"
        "assign\nname \"s\"\nobj\npushs \"layer\"\nmember\nret";
    ASSERT_EQ(run(program), 3);
    auto* made = dynamic_cast<GuiShowImgCtrl*>(world.universe()->findVar("s"));
    ASSERT_NE(made, nullptr);
    TShowImg* showImg = made->getShowImg();
    ASSERT_NE(showImg, nullptr);
    EXPECT_EQ(str(showImg->getImageName()), "green.png");
    EXPECT_FLOAT_EQ(showImg->values->red, 0.5f);
    EXPECT_FLOAT_EQ(showImg->values->zoom, 2.0f);
    EXPECT_FLOAT_EQ(made->red, 1.0f);
    EXPECT_EQ(made->offsetx, 6);
    EXPECT_EQ(showImg->layer, 8);
    EXPECT_TRUE(world.debugMessages().empty());
}

// The offline demo's sparks: a script reaches the emitter through the control's joined
// show-image, writes its template through "particle" and adds a modifier (arguments go on the
// stack last one first).
TEST_F(ShowImgCtrlScript, AScriptBuildsParticlesOnTheControlsEmitter) {
    const std::string emitter = "name \"s\"\nobj\npushs \"emitter\"\nmember\nobj\n";
    const std::string program =
        "pushs \"s\"\npushs \"GuiShowImgCtrl\"\nnew\npop\n" + emitter +
        "pushs \"nrofparticles\"\nmember\npushn 2\nassign\n" + emitter +
        "pushs \"particle\"\nmember\nobj\npushs \"image\"\nmember\npushs \"spark.png\"\nassign\n"
        "mark\npushn 2.0\npushn 1.1\npushs \"replace\"\npushs \"angle\"\npushn 0\npushn 0\npushs \"ONCE\"\n" +
        emitter + "callm \"addlocalmodifier\"\npop\nret";
    run(program);
    auto* made = dynamic_cast<GuiShowImgCtrl*>(world.universe()->findVar("s"));
    ASSERT_NE(made, nullptr);
    TParticleEmitter* e = made->getShowImg()->emitter;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->nrOfParticles, 2);
    EXPECT_EQ(str(e->templateAt(0)->values.image), "spark.png");
    EXPECT_EQ(str(made->getShowImg()->getImageName()), "") << "the control's own image stays";
    ASSERT_NE(e->localModifiers, nullptr);
    ASSERT_EQ(e->localModifiers->count(), 1);
    auto* modifier = static_cast<TParticleModifier*>(e->localModifiers->get(0));
    EXPECT_EQ(modifier->mode, TParticleModifier::kOnce);
    ASSERT_EQ(modifier->varModifiers.count(), 1);
    auto* change = static_cast<TParticleVarModifier*>(modifier->varModifiers.get(0));
    EXPECT_EQ(change->variable, TParticle::kAngle);
    EXPECT_FLOAT_EQ(change->maxValue, 2.0f);
    EXPECT_TRUE(world.debugMessages().empty());
}

}  // namespace
}  // namespace showimg_ctrl_test
