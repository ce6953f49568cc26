// A busy world-view frame on the headless GLES screen, against the plainest form of the same
// drawing.
//
// BM_WorldFrame: a full three-layer level seen by the local player in a 480 x 320 view, 100
// NPC-like kani objects walking in it (each frame steps their animation and moves them), and a
// canvas holding the world-view control and 20 opaque controls over it: the canvas's per-frame
// pass and render, which draws the player's view (tile layers, sorted objects, texts, status
// bar), then glFinish.
// BM_RecordedReplay: the draw operations of one such frame, recorded once at the panel, replayed
// as plain Draw_Image calls (Draw_Panel for the tile layers, Draw_TiledImage and Draw_Rectangle as
// recorded; texts, lines and polygons are counted, not replayed) on the same screen, then glFinish.
// Goal: at most 1.5x. Counters: "draws" (glDrawArrays a frame) and "ops" (panel operations a
// frame).
//
// It reads the demo set (tileset, sprite sheet, status image, look images, animations) from the
// build tree's data folder, so the figures mean something in a tree whose demo data was built.
// Measured (Release, shared 8-core machine): 1212 us CPU a frame against 1115 us for the replay
// (1.09x), 223 draw calls against 222.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "anim/TKaniObject.h"
#include "base/FolderScan.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/GLCalls.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TWindow.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "player/TPlayer.h"
#include "script/TObjectCreator.h"
#include "session/Game.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "testing/headless/HeadlessGles.h"
#include "view/PlayerView.h"

#ifndef KELNO_BUILD_DATA_DIR
#define KELNO_BUILD_DATA_DIR "data"
#endif

namespace {

constexpr int kWidth = 480, kHeight = 320;
constexpr int kObjects = 100;
constexpr int kControls = 20;

// One recorded panel operation: an image part, a panel part or a tiled image.
struct Operation {
    enum Kind { image, panel, tiled, rectangle } kind = image;
    TString name;
    TPanelInterface* source = nullptr;
    double x = 0, y = 0, width = 0, height = 0;
    int sx = 0, sy = 0, sw = 0, sh = 0, ox = 0, oy = 0;
};

// Passes every operation on to the screen and keeps the drawing ones.
class RecordingPanel : public TPanelInterface {
public:
    explicit RecordingPanel(TPanelInterface* inner) : TPanelInterface("BENCHRECORD"), inner_(inner) {
        window = inner->window;
    }
    void drawImage(const TString& name, double x, double y, double w, double h, int sx, int sy, int sw,
                   int sh) override {
        operations.push_back({Operation::image, name, nullptr, x, y, w, h, sx, sy, sw, sh, 0, 0});
        inner_->drawImage(name, x, y, w, h, sx, sy, sw, sh);
    }
    void drawTiledImage(const TString& name, double x, double y, double w, double h, int sx, int sy, int tw,
                        int th, int ox, int oy) override {
        operations.push_back({Operation::tiled, name, nullptr, x, y, w, h, sx, sy, tw, th, ox, oy});
        inner_->drawTiledImage(name, x, y, w, h, sx, sy, tw, th, ox, oy);
    }
    void drawLine(double x1, double y1, double x2, double y2, double width) override {
        ++others;
        inner_->drawLine(x1, y1, x2, y2, width);
    }
    void drawRectangle(double x, double y, double w, double h, bool replace) override {
        operations.push_back({Operation::rectangle, TString(), nullptr, x, y, w, h, 0, 0, 0, 0, 0, 0});
        inner_->drawRectangle(x, y, w, h, replace);
    }
    void drawPolygon(int mode, const float* vertices, int count, const TString& image,
                     const float* uv) override {
        ++others;
        inner_->drawPolygon(mode, vertices, count, image, uv);
    }
    void drawPanel(TPanelInterface* source, double x, double y, double w, double h, int sx, int sy, int sw,
                   int sh) override {
        operations.push_back({Operation::panel, TString(), source, x, y, w, h, sx, sy, sw, sh, 0, 0});
        inner_->drawPanel(source, x, y, w, h, sx, sy, sw, sh);
    }
    void drawTexturedPolygon(TPanelInterface* source, const float* vertices, int count, const double* row1,
                             const double* row2, uint8_t flag) override {
        ++others;
        inner_->drawTexturedPolygon(source, vertices, count, row1, row2, flag);
    }
    void drawText(const TString& font, int size, const TString& style, int x, int y,
                  const uint8_t* characters, int count, int effectMode, const ColorF& colour, bool shadow,
                  int shadowX, int shadowY, const ColorF& shadowColour) override {
        ++others;
        inner_->drawText(font, size, style, x, y, characters, count, effectMode, colour, shadow, shadowX,
                         shadowY, shadowColour);
    }
    bool captureScreen(int x, int y, int w, int h, uint8_t* to, int pitch, int unused) override {
        return inner_->captureScreen(x, y, w, h, to, pitch, unused);
    }
    TPanelInterface* createPanel(int w, int h, int type, int flags) override {
        return inner_->createPanel(w, h, type, flags);
    }
    bool isNative() const override { return inner_->isNative(); }
    void drawTextureStretched(TPixelBuffer* buffer, double x, double y, double w, double h, int sx, int sy,
                              int sw, int sh) override {
        ++others;
        inner_->drawTextureStretched(buffer, x, y, w, h, sx, sy, sw, sh);
    }
    void setClipRect(double x, double y, double w, double h) override { inner_->setClipRect(x, y, w, h); }
    RectD getClipRect() const override { return inner_->getClipRect(); }
    void addModificationClipped(double x, double y, double w, double h) override {
        inner_->addModificationClipped(x, y, w, h);
    }
    void addModification(double x, double y, double w, double h) override {
        inner_->addModification(x, y, w, h);
    }

    std::vector<Operation> operations;
    int others = 0;

private:
    TPanelInterface* inner_;
};

class World {
public:
    World() {
        const headless_gles::Context& context = headless_gles::makeCurrent();
        if (!context.ok) {
            failure = context.failure;
            return;
        }
        installEngine();
        std::string user = (std::filesystem::temp_directory_path() / "bench-world-XXXXXX").string();
        if (!mkdtemp(user.data())) {
            failure = "no temporary user folder";
            return;
        }
        userFolder_ = user;
        setDataFolders(TString(KELNO_BUILD_DATA_DIR "/"), TString((user + "/").c_str()));
        scanFolderStructure();
        if (!createMainWindow()) {
            failure = "no main window";
            return;
        }
        screen = mainWindow()->renderPanel;
        setCurrentDrawingPanel(screen);
        glDisable(GL_DITHER);

        // A full level: three layers, every tile set (open ground below, sand and flowers above).
        level = new TServerLevel(TString("benchworld.kelno"));
        levelList().add(level);
        level->setLayerCount(3);
        for (int layer = 0; layer < 3; ++layer) {
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 64; ++x) {
                    static const int16_t codes[3][4] = {{0, 1, 8, 0}, {8, 15, 1, 8}, {1, 0, 15, 1}};
                    level->setTileAt(layer, x, y, codes[layer][(x * 7 + y * 3) % 4], false);
                }
            }
        }
        player.moveIntoLevel(level);
        player.levelName = level->levelName;
        player.setlocalx(30);
        player.setlocaly(30);
        player.showstats = 2047;
        player.setNick(TString("Bench"));
        player.setAni(TString("idle"));
        localPlayers().insert(0, &player);
        player.updateViewArea();
        player.centerView();
        PlayerView::of(player).initTileBuffers();

        // NPC-like walkers in and around the view, in the level's NPC list (which owns them).
        for (int i = 0; i < kObjects; ++i) {
            auto* walker = new TKaniObject(level);
            walker->setBodyImage(TString("body.png"), false);
            walker->headimg = TString("head26.png");
            walker->setAni(TString("walk"));
            walker->setlocalx(15 + (i * 13) % 32);
            walker->setlocaly(20 + (i * 7) % 22);
            level->npcs.add(walker);
            walkers.push_back(walker);
        }

        // The canvas: the world view over the whole of it, 20 opaque controls on top.
        profile.opaque = true;
        profile.modal = true;
        profile.fillColor = {90, 120, 200, 255};
        canvas = new GuiCanvas(nullptr);
        canvas->resize({0, 0}, {kWidth, kHeight});
        auto* content = new GuiControl();
        content->bounds = {0, 0, kWidth, kHeight};
        content->clientBounds = {0, 0, kWidth, kHeight};
        canvas->addObject(content);
        TObjectCreator* worldViewClass = TObjectCreator::find(TString("GuiKelnoCtrl"));
        GuiControl* view = nullptr;
        if (worldViewClass)
            view = dynamic_cast<GuiControl*>(worldViewClass->function(TString("BenchWorldView")));
        // Without the world-view class (a tree built before it), the frame draws the view itself.
        drawsViewItself = view == nullptr;
        if (!view) view = new GuiControl();
        view->bounds = {0, 0, kWidth, kHeight};
        view->clientBounds = {0, 0, kWidth, kHeight};
        content->addObject(view);
        for (int i = 0; i < kControls; ++i) {
            auto* control = new GuiControl();
            control->bounds = {8 + (i % 10) * 46, i < 10 ? 4 : kHeight - 28, 40, 24};
            control->clientBounds = {0, 0, 40, 24};
            control->setProfile(&profile);
            content->addObject(control);
        }
        canvas->setContentControl(content);
        frame();
    }
    ~World() {
        delete canvas;
        localPlayers().remove(&player);
        PlayerView::of(player).freeTileBuffers();
        player.setLevel(nullptr);
        clearLevelLists();
        setCurrentDrawingPanel(nullptr);
        delete mainWindow();
        if (!userFolder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(userFolder_, ignored);
        }
    }

    // One frame as the program runs it: the walkers step, the canvas's pass and render.
    void frame() {
        ++frameNumber;
        for (size_t i = 0; i < walkers.size(); ++i) {
            TKaniObject* walker = walkers[i];
            walker->playAnimation();
            const double dx = ((frameNumber / 40 + i) % 2 ? 0.25 : -0.25);
            walker->setlocalx(walker->getlocalx() + dx);
        }
        glClear(GL_COLOR_BUFFER_BIT);
        canvas->addUpdateRect(RectD{0, 0, kWidth, kHeight});
        canvas->frameUpdate(true);
        canvas->renderFrame();
        if (drawsViewItself) Game_Draw(currentGame);
        glFinish();
    }

    std::string failure;
    TPanelInterface* screen = nullptr;
    TServerLevel* level = nullptr;
    TPlayer player{1};
    std::vector<TKaniObject*> walkers;
    GuiControlProfile profile;
    GuiCanvas* canvas = nullptr;
    bool drawsViewItself = false;
    int frameNumber = 0;

private:
    std::string userFolder_;
};

World& world() {
    static World* instance = new World;
    return *instance;
}

// The operations of one frame, recorded once.
const RecordingPanel& recording() {
    static RecordingPanel* recorder = [] {
        auto* panel = new RecordingPanel(world().screen);
        setCurrentDrawingPanel(panel);
        world().frame();
        setCurrentDrawingPanel(world().screen);
        return panel;
    }();
    return *recorder;
}

void BM_WorldFrame(benchmark::State& state) {
    World& w = world();
    if (!w.failure.empty()) {
        state.SkipWithError(w.failure.c_str());
        return;
    }
    const int operations = static_cast<int>(recording().operations.size()) + recording().others;
    glCalls() = GLCallCounters();
    w.frame();
    const int draws = glCalls().drawArrays;
    for (auto _ : state) w.frame();
    state.counters["draws"] = draws;
    state.counters["ops"] = operations;
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMicrosecond);

void BM_RecordedReplay(benchmark::State& state) {
    World& w = world();
    if (!w.failure.empty()) {
        state.SkipWithError(w.failure.c_str());
        return;
    }
    const std::vector<Operation>& operations = recording().operations;
    auto replay = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        for (const Operation& op : operations) {
            switch (op.kind) {
                case Operation::image:
                    Draw_Image(op.name, op.x, op.y, op.width, op.height, op.sx, op.sy, op.sw, op.sh);
                    break;
                case Operation::panel:
                    Draw_Panel(op.source, op.x, op.y, op.width, op.height, op.sx, op.sy, op.sw, op.sh);
                    break;
                case Operation::rectangle:
                    // The controls' fills, in whatever colour the stack holds: the cost is the same.
                    Draw_Rectangle(static_cast<int>(op.x), static_cast<int>(op.y), static_cast<int>(op.width),
                                   static_cast<int>(op.height));
                    break;
                case Operation::tiled:
                    Draw_TiledImage(op.name, op.x, op.y, op.width, op.height, op.sx, op.sy, op.sw, op.sh,
                                    op.ox, op.oy);
                    break;
            }
        }
        glFinish();
    };
    glCalls() = GLCallCounters();
    replay();
    const int draws = glCalls().drawArrays;
    for (auto _ : state) replay();
    state.counters["draws"] = draws;
    state.counters["ops"] = static_cast<double>(operations.size());
}
BENCHMARK(BM_RecordedReplay)->Unit(benchmark::kMicrosecond);

}  // namespace
