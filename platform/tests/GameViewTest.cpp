// The game view: the pacing of the frame function on an injected clock, the order of a frame on
// a recording fake engine, and the GL picture on a real SDL window (offscreen video driver)
// with a GLES 1.1 context: the splash drawn from the build's data folder, turned into the
// window, and kept there while nothing is dirty.
#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "graphics/TScreenPanelOpenGL.h"
#include "graphics/TWindow.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "platform/GameView.h"
#include "platform/ShellEngine.h"
#include "platform/ShellState.h"
#include "session/Session.h"
#include "startup/EngineList.h"
#include "testing/ScopedSeam.h"
#include "testing/TempDir.h"
#include "testing/graphics/GlesFixture.h"

#ifndef KELNO_BUILD_DATA_DIR
// This has to be a string literal, because SetUp joins it to "/Default.png" at compile time. With
// this fallback the path is relative, so the launch image is found only when the program runs from
// a directory that holds data/Default.png.
#define KELNO_BUILD_DATA_DIR "data"
#endif

namespace game_view_test {
namespace {

// What the frame asked of the engine and of the screen, in order.
std::vector<std::string> calls;
// Seconds that fakeClock reports. It lives at namespace level because the view is given a plain
// function as its clock, and such a function carries no state of its own. A test sets it before
// calling drawView.
double fakeNow = 0;
// The answer FrameRecorder gives when the frame asks whether there is anything to draw. SetUp puts
// it back to true, so a test that wants a clean canvas has to say so.
bool canvasDirty = true;

double fakeClock() {
    return fakeNow;
}

// Stands in for the input drain and writes to the same list as the engine and the screen, so the
// drain's place among their calls can be checked.
void recordDrain() {
    calls.push_back("drain");
}

// Shares its list with FrameRecorder. A single comparison of that list therefore proves how screen
// calls and engine calls interleave, which two separate logs could not show.
class RecordingScreen : public GameView::Screen {
public:
    void recreate() override { calls.push_back("recreate"); }
    void bind() override { calls.push_back("bind"); }
    void present() override { calls.push_back("present"); }
};

// The fake engine: every frame entry records itself.
class FrameRecorder : public ShellEngine {
public:
    // The reading is cut to whole numbers for the log, so tests should use whole values: 4.7 would
    // be logged as 4.
    void raiseAccelerator(double x, double y, double z) override {
        calls.push_back("onAccelerator " + std::to_string(int(x)) + "," + std::to_string(int(y)) + "," +
                        std::to_string(int(z)));
    }
    void engineUpdate() override { calls.push_back("engineUpdate"); }
    void runCanvasTimers() override { calls.push_back("runCanvasTimers"); }
    // The question itself is logged, not just its outcome, so a test can tell that it is asked
    // after the timers have run, when a timer may still have dirtied the canvas.
    bool mainCanvasDirty() override {
        calls.push_back("mainCanvasDirty");
        return canvasDirty;
    }
    void renderGUI() override { calls.push_back("renderGUI"); }
    void presentMainWindowDirtyRegion() override { calls.push_back("presentDirtyRegion"); }
    // The milliseconds are part of the entry, which lets a test check the step passed on: 50 for
    // the 0.05 s step of the running mode.
    void endFrame(int milliseconds) override { calls.push_back("endFrame " + std::to_string(milliseconds)); }
    void drawImage(const TString& name, int x, int y, int w, int h) override {
        calls.push_back(std::string("drawImage ") + name.text() + " " + std::to_string(x) + "," +
                        std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h));
    }
};

// Pacing needs no GL: clock, screen, drain and engine are all fakes. The recorder is declared
// before the seam that refers to it, so it is still alive when the seam is destroyed.
class GameViewPacing : public ::testing::Test {
protected:
    void SetUp() override {
        shell::resetShellState();
        calls.clear();
        fakeNow = 100;
        canvasDirty = true;
        view.setClock(fakeClock);
        view.setScreen(&screen);
        view.setInputDrain(recordDrain);
    }
    void TearDown() override { shell::resetShellState(); }

    // Runs the frame function at `seconds`; true when it ran a frame.
    bool callAt(double seconds) {
        fakeNow = seconds;
        // Cleared just before the call, so the list afterwards holds what this one call did, and
        // tests may compare it whole.
        calls.clear();
        view.drawView();
        for (const std::string& call : calls) {
            // A non-empty list is not enough to mean a frame, since a call that is not yet due can
            // still log "recreate". The engine update is what marks a frame that ran.
            if (call == "engineUpdate") return true;
        }
        return false;
    }

    FrameRecorder recorder;
    ScopedSeam<ShellEngine> engine{recorder};
    RecordingScreen screen;
    GameView view;
};

// Before the first frame the next time is 0, so a call at any positive time is due. The clock is
// then set to that call's time, not stepped up from 0; the next frame is one step on, 1234.5 +
// 0.05 = 1234.55.
TEST_F(GameViewPacing, TheFirstCallRunsAFrameAndPutsTheClockAtNow) {
    EXPECT_EQ(view.nextFrameTime(), 0);
    EXPECT_TRUE(callAt(1234.5));
    EXPECT_EQ(view.lastFrameTime(), 1234.5);
    EXPECT_DOUBLE_EQ(view.nextFrameTime(), 1234.55);
}

// Each row follows a frame at 100 s: the calls in order, each with whether it frames and where
// the clock then stands.
TEST_F(GameViewPacing, FramesKeepTheGridUnlessMoreThanThreeStepsLate) {
    // One call of the frame function: the fake time, whether a frame is expected, and the frame
    // clock expected afterwards. When no frame runs the clock must stay where it was.
    struct Call {
        double at;
        bool frames;
        double clockAfter;
    };
    struct Case {
        const char* name;
        ShellUIMode mode;
        std::vector<Call> calls;
    };
    // Running steps 0.05 s and jumps when more than 0.15 s late. At 100.14 the lag is 0.14, so the
    // clock moves to 100.05; the same time is then 0.09 late, which frames again and gives 100.10;
    // now 0.04 is less than a step. At 100.16 the lag exceeds 0.15 and the clock jumps. The 0.2 s
    // modes jump past 0.6 s: 100.5 gives 100.2, while 100.7 jumps to 100.7.
    const Case cases[] = {
        {"less than a step: nothing", ShellUIMode::Running, {{100.049, false, 100}}},
        {"one step: a frame on the grid",
         ShellUIMode::Running,
         {{100.05, true, 100.05}, {100.09, false, 100.05}}},
        {"0.14 s late adds one step, so the next call frames too",
         ShellUIMode::Running,
         {{100.14, true, 100.05}, {100.14, true, 100.10}, {100.14, false, 100.10}}},
        {"0.16 s late (over three steps) jumps to now", ShellUIMode::Running, {{100.16, true, 100.16}}},
        {"the keyboard steps 0.2 s", ShellUIMode::Keyboard, {{100.19, false, 100}, {100.2, true, 100.2}}},
        {"a picker over three of its steps jumps", ShellUIMode::ImagePicker, {{100.7, true, 100.7}}},
        {"the chooser steps 0.2 s", ShellUIMode::OnlineChooser, {{100.1, false, 100}, {100.5, true, 100.2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view per row has no frame behind it, so its first call at 100 puts the frame clock
        // at exactly 100 whatever the row before did.
        GameView fresh;
        fresh.setClock(fakeClock);
        fresh.setScreen(&screen);
        fresh.setInputDrain(recordDrain);
        shell::setUIMode(ShellUIMode::Running);
        fakeNow = 100;
        fresh.drawView();
        // The mode changes after the first frame, so the row's calls are measured with the new
        // mode's step from a clock that was set while running.
        shell::setUIMode(c.mode);
        for (const Call& call : c.calls) {
            fakeNow = call.at;
            calls.clear();
            fresh.drawView();
            // Here any logged call counts as a frame, because no layout change is announced in
            // this test and so a call that is not due logs nothing.
            const bool framed = !calls.empty();
            EXPECT_EQ(framed, call.frames) << "at " << call.at;
            // Times such as 100.05 have no exact binary form and the steps are added up, hence the
            // small tolerance.
            EXPECT_NEAR(fresh.lastFrameTime(), call.clockAfter, 1e-9) << "at " << call.at;
        }
        shell::setUIMode(ShellUIMode::Running);
    }
}

TEST_F(GameViewPacing, ACallBeforeTheNextFrameOnlyRecreatesAfterALayoutChange) {
    ASSERT_TRUE(callAt(100));
    // The announcement is used up by the next call, due or not. At 100.01 the screen is recreated
    // although no frame runs; at 100.02 nothing is left to do.
    shell::setLayoutChanged();
    EXPECT_FALSE(callAt(100.01));
    EXPECT_EQ(calls, std::vector<std::string>{"recreate"});
    EXPECT_FALSE(callAt(100.02));
    EXPECT_TRUE(calls.empty());
}

TEST_F(GameViewPacing, ADirtyFrameRunsEveryStepInOrderAndAnnouncesTheLastReadingOnce) {
    shell::setLayoutChanged();
    // Two readings arrive before the frame. The second replaces the first, so one event with 4,5,6
    // is expected and 1,2,3 is lost.
    shell::setAccelerator(1, 2, 3);
    shell::setAccelerator(4, 5, 6);
    ASSERT_TRUE(callAt(100));
    // The order matters: the screen is rebuilt before anything could draw on it, input is drained
    // before the engine update that should see it, and the dirty question follows the timers.
    // Binding comes before rendering, and the picture is presented once the dirty region has been
    // handled.
    const std::vector<std::string> expected = {"recreate",     "onAccelerator 4,5,6", "drain",
                                               "engineUpdate", "runCanvasTimers",     "mainCanvasDirty",
                                               "bind",         "renderGUI",           "presentDirtyRegion",
                                               "present",      "endFrame 50"};
    EXPECT_EQ(calls, expected);

    // No new reading: no event.
    ASSERT_TRUE(callAt(100.05));
    // The first entry being the drain shows two things at once: neither the layout change nor the
    // accelerator reading of the previous frame is repeated.
    EXPECT_EQ(calls.front(), "drain");
}

TEST_F(GameViewPacing, ACleanCanvasDrawsAndPresentsNothing) {
    // A clean canvas ends the frame after the dirty question. Besides binding, rendering and
    // presenting, endFrame is skipped too, while input, update and timers still run.
    canvasDirty = false;
    ASSERT_TRUE(callAt(100));
    const std::vector<std::string> expected = {"drain", "engineUpdate", "runCanvasTimers", "mainCanvasDirty"};
    EXPECT_EQ(calls, expected);
}

TEST_F(GameViewPacing, TheNextFrameTimeFollowsTheModesStep) {
    ASSERT_TRUE(callAt(100));
    EXPECT_NEAR(view.nextFrameTime(), 100.05, 1e-9);
    // No frame runs between the two checks. The next time is worked out when asked, from the last
    // frame's time and the present mode's step, so a mode change moves it at once from 100.05 to
    // 100.2.
    shell::setUIMode(ShellUIMode::ContactPicker);
    EXPECT_NEAR(view.nextFrameTime(), 100.2, 1e-9);
}

TEST_F(GameViewPacing, TheSplashDrawsTheLaunchImageOverTheWholeDeviceAndShowsIt) {
    // The splash is drawn directly, outside the frame function: no clock, no drain and no dirty
    // question. Its size is the upright device's 320 x 480, not the landscape game's 480 x 320.
    view.drawSplash();
    const std::vector<std::string> expected = {"bind", "drawImage Default.png 0,0,320,480", "present"};
    EXPECT_EQ(calls, expected);
}

// An engine whose frame has nothing to do and nothing to draw.
class QuietFrame : public ShellEngine {
public:
    void engineUpdate() override {}
    void runCanvasTimers() override {}
    // Answering clean makes drawView stop here, so the calls that draw need no override in this
    // class.
    bool mainCanvasDirty() override { return false; }
};

// The default clock is the monotonic one: a step of the wall clock cannot hold frames back.
TEST(GameViewClock, TheDefaultClockIsMonotonic) {
    QuietFrame quiet;
    ScopedSeam<ShellEngine> engine(quiet);
    RecordingScreen screen;
    GameView view;
    view.setScreen(&screen);
    view.setInputDrain([] {});
    timespec before{}, after{};
    // The frame's time has to fall between two readings of the same system clock taken around the
    // call. A view using the wall clock would normally land far outside that span.
    clock_gettime(CLOCK_MONOTONIC, &before);
    view.drawView();
    clock_gettime(CLOCK_MONOTONIC, &after);
    // The microsecond of slack on both sides covers rounding when seconds and nanoseconds are
    // turned into one double.
    EXPECT_GE(view.lastFrameTime(), double(before.tv_sec) + before.tv_nsec * 1e-9 - 1e-6);
    EXPECT_LE(view.lastFrameTime(), double(after.tv_sec) + after.tv_nsec * 1e-9 + 1e-6);

    const double deadline = monotonicSeconds() + 0.01;
    sleepUntilMonotonic(deadline);
    // Only the lower bound is checked, since a sleep may end late on a busy machine but must not
    // end early.
    EXPECT_GE(monotonicSeconds(), deadline);
    sleepUntilMonotonic(deadline - 5);  // in the past: at once
}

TEST(GameViewPlacement, ThePictureTakesTheLargestWholeScaleCentred) {
    struct Case {
        int width, height;
        float scale;
        int offsetX, offsetY;
    };
    // The scale is the smaller of width / 480 and height / 320, cut to a whole number from 1 up,
    // and the rest is split evenly. For 1000 x 700 that is 2, leaving (1000 - 960) / 2 = 20 and
    // (700 - 640) / 2 = 30. For 959 wide, 239.5 becomes 240. A window too small for 1 gets the
    // fraction: 240 / 480 = 0.5. An empty window gets scale 2 without offsets.
    const Case cases[] = {
        {960, 640, 2, 0, 0},      {1000, 700, 2, 20, 30},  {480, 320, 1, 0, 0}, {1920, 1080, 3, 240, 60},
        {959, 2000, 1, 240, 840}, {240, 240, 0.5f, 0, 40}, {0, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        const WindowPlacement placement = fitPicture(c.width, c.height);
        // Exact comparison is fine here, as 0.5, 1, 2 and 3 are all exact floats.
        EXPECT_EQ(placement.scale, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(placement.offsetX, c.offsetX) << c.width << "x" << c.height;
        EXPECT_EQ(placement.offsetY, c.offsetY) << c.width << "x" << c.height;
    }
}

// --- the GL picture on a real window ---

constexpr int kWindowWidth = 960;
// Together with the width this is twice the 480 x 320 game picture, so there is no border and
// every window pixel shows a pixel of the picture.
constexpr int kWindowHeight = 640;

using BindFramebuffer = PFNGLBINDFRAMEBUFFEROESPROC;

// RGBA bytes of the bound framebuffer, rows from the bottom (as GL reads them).
std::vector<uint8_t> readPixels(int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glFinish();
    // Rows must follow each other without padding, because pixelAt and flipRows find a row at row
    // * width * 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Rows from the top, for a person to look at.
std::vector<uint8_t> flipRows(const std::vector<uint8_t>& pixels, int width, int height) {
    std::vector<uint8_t> flipped(pixels.size());
    for (int y = 0; y < height; ++y) {
        // Row 0 of the result is row height - 1 of the GL order, and so on down to the last.
        std::copy_n(&pixels[size_t(height - 1 - y) * width * 4], size_t(width) * 4,
                    &flipped[size_t(y) * width * 4]);
    }
    return flipped;
}

// The row counts from the bottom, so callers holding a y from the top pass height - 1 - y. Nothing
// checks the range, and the pointer lasts only as long as the vector it points into.
const uint8_t* pixelAt(const std::vector<uint8_t>& pixels, int width, int x, int glRow) {
    return &pixels[(size_t(glRow) * width + x) * 4];
}

// Within one step of a 5-6-5 field.
bool near565(const uint8_t* a, const uint8_t* b) {
    // Five bits over 0..255 give steps of about 8 and six bits steps of about 4, hence the tighter
    // limit on green. Alpha is not compared.
    return std::abs(a[0] - b[0]) <= 8 && std::abs(a[1] - b[1]) <= 4 && std::abs(a[2] - b[2]) <= 8;
}

// One offscreen SDL window with a GLES 1.1 context per test program, kept to the end as the
// headless fixture keeps its context (the driver does not give back all it took when a
// context goes).
struct SharedWindow {
    // The context stays null when any step of the setup fails, so callers need to test just that
    // and can print the failure text.
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string failure;
};

const SharedWindow& sharedWindow() {
    // The static is set up on the first call and its object is not deleted, so window and context
    // last until the program ends. A failed setup is kept as well: later tests report the same
    // failure instead of trying again.
    static const SharedWindow* shared = [] {
        auto* made = new SharedWindow;
        // SDL picks its video driver during SDL_Init, so the variable has to be set before it. The
        // last argument overrides a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            made->failure = std::string("SDL_Init: ") + SDL_GetError();
            return made;
        }
        // These attributes shape the window's pixel format and the context, so they have to be set
        // before either is created. The sizes are minimums; the driver may give more bits.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        made->window = SDL_CreateWindow("game view", 0, 0, kWindowWidth, kWindowHeight, SDL_WINDOW_OPENGL);
        if (!made->window) {
            made->failure = std::string("no window: ") + SDL_GetError();
            return made;
        }
        made->context = SDL_GL_CreateContext(made->window);
        if (!made->context) made->failure = std::string("no GLES 1.1 context: ") + SDL_GetError();
        return made;
    }();
    return *shared;
}

// Window and context are shared by the whole program, while the view, the main window and the user
// folder are made anew for every test. State left in the shared context would therefore reach the
// next test.
class GameViewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        const SharedWindow& shared = sharedWindow();
        ASSERT_NE(shared.context, nullptr) << shared.failure;
        window = shared.window;
        // A test may have resized the shared window, and the pixel checks rely on the 2x size.
        SDL_SetWindowSize(window, kWindowWidth, kWindowHeight);
        // The context has to be current before the extension function is looked up and before the
        // view and the main window make their GL objects.
        ASSERT_EQ(SDL_GL_MakeCurrent(window, shared.context), 0) << SDL_GetError();
        bindFramebuffer = reinterpret_cast<BindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebufferOES"));
        ASSERT_NE(bindFramebuffer, nullptr);

        installEngineThrough<EngineFolder::client>();
        setupDataDirectories(TString(KELNO_BUILD_DATA_DIR), TString(user.path().c_str()));
        // The tests ask for the image by its bare name, so its full path is registered before
        // anything is drawn or loaded.
        registerFileByPath(TString(KELNO_BUILD_DATA_DIR "/Default.png"));
        ASSERT_TRUE(view.create(window));
        ASSERT_TRUE(createMainWindow());
    }
    void TearDown() override {
        // Textures belong to the window that made them.
        clearImageCache();
        // Teardown runs against the order of SetUp: cached textures first, then the main window,
        // and the view last.
        delete mainWindow();
        view.destroy();
        shell::resetShellState();
    }

    // The window's pixels, rows from the bottom.
    std::vector<uint8_t> readWindow() {
        // Framebuffer 0 is the window's own surface. The picture is bound again afterwards, so
        // drawing or reading that follows works on the picture and not on the window.
        bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
        std::vector<uint8_t> pixels = readPixels(kWindowWidth, kWindowHeight);
        view.bindPicture();
        return pixels;
    }

    // Every window pixel against the picture's pixel it shows: at 2x, window (wx, wy) shows game
    // (wx / 2, wy / 2), which is device (319 - gy, gx).
    void expectWindowShows(const std::vector<uint8_t>& windowPixels, const std::vector<uint8_t>& device) {
        // The count ends both loops at five mismatches, so a wholly wrong picture does not produce
        // hundreds of thousands of messages.
        int wrong = 0;
        for (int wy = 0; wy < kWindowHeight && wrong < 5; ++wy) {
            for (int wx = 0; wx < kWindowWidth && wrong < 5; ++wx) {
                const int gx = wx / 2, gy = wy / 2;
                // The picture is stored upright and shown on its side. Window (10, 20) is game (5,
                // 10), which is device (319 - 10, 5) = (309, 5).
                const int dx = 319 - gy, dy = gx;
                const uint8_t* shown = pixelAt(windowPixels, kWindowWidth, wx, kWindowHeight - 1 - wy);
                const uint8_t* drawn = pixelAt(device, kGameViewWidth, dx, kGameViewHeight - 1 - dy);
                // The match must be exact: at a whole scale a picture pixel is repeated, not
                // blended with its neighbours. Alpha is left out.
                if (shown[0] != drawn[0] || shown[1] != drawn[1] || shown[2] != drawn[2]) {
                    ADD_FAILURE() << "window (" << wx << "," << wy << ") shows " << int(shown[0]) << ","
                                  << int(shown[1]) << "," << int(shown[2]) << " for " << int(drawn[0]) << ","
                                  << int(drawn[1]) << "," << int(drawn[2]);
                    ++wrong;
                }
            }
        }
    }

    testing_support::TempDir user;
    SDL_Window* window = nullptr;
    BindFramebuffer bindFramebuffer = nullptr;
    GameView view;
};

TEST_F(GameViewWindow, TheSplashIsTheLaunchImageTurnedIntoTheWindow) {
    // GL keeps errors until they are read, one per call. Emptying them first makes the check below
    // speak for drawSplash alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    view.drawSplash();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Read straight after the splash, while the picture's framebuffer is still bound; this is the
    // device picture, not the window.
    const std::vector<uint8_t> device = readPixels(kGameViewWidth, kGameViewHeight);
    testing_support::writePng("game_view_splash_device",
                              flipRows(device, kGameViewWidth, kGameViewHeight).data(), kGameViewWidth,
                              kGameViewHeight, 4);

    std::unique_ptr<TBitmap> launch(loadBitmapFile(TString("Default.png")));
    ASSERT_NE(launch, nullptr);
    // With equal sizes the splash is drawn unscaled, so a device pixel can be compared with the
    // image pixel at the same place.
    ASSERT_EQ(launch->width, kGameViewWidth);
    ASSERT_EQ(launch->height, kGameViewHeight);
    int wrong = 0;
    for (int y = 0; y < kGameViewHeight && wrong < 5; ++y) {
        for (int x = 0; x < kGameViewWidth && wrong < 5; ++x) {
            uint8_t expected[4];
            ASSERT_TRUE(launch->getPixel(x, y, expected[0], expected[1], expected[2], expected[3]));
            const uint8_t* drawn = pixelAt(device, kGameViewWidth, x, kGameViewHeight - 1 - y);
            if (!near565(drawn, expected)) {
                ADD_FAILURE() << "device (" << x << "," << y << ") is " << int(drawn[0]) << ","
                              << int(drawn[1]) << "," << int(drawn[2]) << " for " << int(expected[0]) << ","
                              << int(expected[1]) << "," << int(expected[2]);
                ++wrong;
            }
        }
    }

    // The first half compared the picture with the image file; this half compares the window with
    // the picture. A failure thus shows whether the drawing or the turning is wrong.
    const std::vector<uint8_t> shown = readWindow();
    testing_support::writePng("game_view_splash_window", flipRows(shown, kWindowWidth, kWindowHeight).data(),
                              kWindowWidth, kWindowHeight, 4);
    expectWindowShows(shown, device);
}

// The engine draws the game in landscape through the screen panel's clip; the window shows the
// game picture upright, each game pixel as a 2 x 2 block.
TEST_F(GameViewWindow, AGameFrameAppearsUprightInTheWindow) {
    // The clip is set on the concrete panel class. Another kind of panel ends the test here rather
    // than at a null pointer.
    auto* screen = dynamic_cast<TScreenPanelOpenGL*>(mainWindow()->renderPanel);
    ASSERT_NE(screen, nullptr);
    view.bindPicture();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clip takes in the whole landscape game picture, so it cuts nothing off the image drawn
    // below.
    screen->setClipRect(0, 0, 480, 320);
    // The launch image's top-left 64 x 32 at game (100, 50).
    Draw_Image(TString("Default.png"), 100, 50, 64, 32, 0, 0, 64, 32);
    view.present();

    std::unique_ptr<TBitmap> launch(loadBitmapFile(TString("Default.png")));
    ASSERT_NE(launch, nullptr);
    const std::vector<uint8_t> shown = readWindow();
    testing_support::writePng("game_view_game_frame", flipRows(shown, kWindowWidth, kWindowHeight).data(),
                              kWindowWidth, kWindowHeight, 4);
    int wrong = 0;
    for (int wy = 0; wy < kWindowHeight && wrong < 5; ++wy) {
        for (int wx = 0; wx < kWindowWidth && wrong < 5; ++wx) {
            // Undoes the 2x scale and the draw position. Window (200, 100) gives (0, 0), the
            // image's first pixel; the image fills window x 200 to 327 and y 100 to 163, and
            // everything else must be the black of the clear.
            const int gx = wx / 2 - 100, gy = wy / 2 - 50;
            uint8_t expected[4] = {0, 0, 0, 255};
            if (gx >= 0 && gx < 64 && gy >= 0 && gy < 32) {
                launch->getPixel(gx, gy, expected[0], expected[1], expected[2], expected[3]);
            }
            const uint8_t* seen = pixelAt(shown, kWindowWidth, wx, kWindowHeight - 1 - wy);
            if (!near565(seen, expected)) {
                ADD_FAILURE() << "window (" << wx << "," << wy << ") shows " << int(seen[0]) << ","
                              << int(seen[1]) << "," << int(seen[2]) << " for " << int(expected[0]) << ","
                              << int(expected[1]) << "," << int(expected[2]);
                ++wrong;
            }
        }
    }
}

TEST_F(GameViewWindow, AnEmptyDirtyRegionLeavesTheLastPictureAndADirtyOneShowsTheNew) {
    view.drawSplash();
    // Kept now, because the test later overwrites the picture while the window should go on
    // showing this.
    const std::vector<uint8_t> splash = readPixels(kGameViewWidth, kGameViewHeight);

    // Static because the member functions of a local class cannot use the automatic variables of
    // the function around it.
    static bool dirty = false;
    // The "render": the whole picture red.
    struct RedFrame : QuietFrame {
        bool mainCanvasDirty() override { return dirty; }
        void renderGUI() override {
            glClearColor(1, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        void presentMainWindowDirtyRegion() override {}
        void endFrame(int) override {}
    } red;
    ScopedSeam<ShellEngine> engine(red);
    view.setInputDrain([] {});
    view.setClock(fakeClock);

    dirty = false;
    // The view has run no frame yet, so the call at 50 is due. The later times lie one step of
    // 0.05 s apart so that those calls run frames too and do not return early.
    fakeNow = 50;
    view.drawView();
    // Drawn into the picture behind the window's back: a clean frame must not show it.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    fakeNow = 50.05;
    view.drawView();
    // The picture is blue by now. If the clean frame had presented it, the window would no longer
    // match the splash.
    expectWindowShows(readWindow(), splash);

    dirty = true;
    fakeNow = 50.1;
    view.drawView();
    const std::vector<uint8_t> shown = readWindow();
    // Row 0 is the bottom row, so this is the bottom left corner. Corner and middle together show
    // that the red covers more than one part of the window.
    const uint8_t* corner = pixelAt(shown, kWindowWidth, 0, 0);
    const uint8_t* middle = pixelAt(shown, kWindowWidth, kWindowWidth / 2, kWindowHeight / 2);
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[2], 0);
    EXPECT_EQ(middle[0], 255);
    EXPECT_EQ(middle[1], 0);
}

// A resize: the next call of the frame function, due or not, takes the new placement, which the
// input mapping reads. (The offscreen driver keeps its GL surface at the first size, so the
// letterboxed pixels themselves are not read back here; fitPicture's rows cover the arithmetic.)
TEST_F(GameViewWindow, AResizeMovesThePictureAtTheNextCall) {
    view.drawSplash();
    SDL_SetWindowSize(window, 1000, 700);
    view.setClock(fakeClock);
    QuietFrame quiet;
    ScopedSeam<ShellEngine> engine(quiet);
    view.setInputDrain([] {});
    fakeNow = 10;
    view.drawView();
    // The window is already larger, but without the announcement the view keeps the placement of
    // 960 x 640, even though this call ran a frame.
    EXPECT_EQ(view.placement().offsetX, 0) << "no layout change announced yet";

    shell::setLayoutChanged();
    // Only 0.01 s after the last frame, so no frame is due; the new placement is taken all the
    // same.
    fakeNow = 10.01;
    view.drawView();
    const WindowPlacement placement = view.placement();
    EXPECT_EQ(placement.scale, 2);
    // (1000 - 2 * 480) / 2 = 20 across and (700 - 2 * 320) / 2 = 30 down.
    EXPECT_EQ(placement.offsetX, 20);
    EXPECT_EQ(placement.offsetY, 30);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GameViewWindow, PresentingPutsBackTheStateTheScreenPanelReliesOn) {
    view.bindPicture();
    // The viewport, matrices, flags and clear colour set here are unusual values that presenting
    // would hardly choose itself, so any of the checked ones it leaves changed shows up below.
    glViewport(10, 20, 30, 40);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, 7, 9, 0, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 4, 0);
    glEnable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    GLfloat projection[16], modelView[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);

    while (glGetError() != GL_NO_ERROR) {
    }
    view.present();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 10);
    EXPECT_EQ(viewport[3], 40);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    EXPECT_NE(bound, 0) << "the picture's framebuffer is bound again";
    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    GLfloat after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    // Saved and restored matrices must be identical, so the sixteen values are compared exactly;
    // the vectors serve to compare the arrays by content.
    EXPECT_EQ(std::vector<float>(after, after + 16), std::vector<float>(projection, projection + 16));
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(std::vector<float>(after, after + 16), std::vector<float>(modelView, modelView + 16));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.5f);
    // The context is shared, so blending is switched off again for the tests that follow.
    glDisable(GL_BLEND);
}

}  // namespace
}  // namespace game_view_test
