/*
 * Renders game frames into an offscreen portrait picture and shows it, turned a quarter, as a
 * landscape quad in the window. drawView() first applies a layout change, then tests the due time
 * and hands a due frame to runFrame(), which drains input, updates the engine and draws only if
 * the canvas is dirty. create() must succeed with the GL context current before the view's own GL
 * draws anything. bindPicture() and present() bracket the engine's drawing, and present() leaves
 * the picture bound for the next frame. A Screen set from outside replaces that GL side, with
 * pacing and order unchanged.
 */
#include "platform/GameView.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "base/Log.h"
#include "platform/InputDrain.h"
#include "platform/ShellEngine.h"
#include "platform/ShellState.h"

namespace {

// Seconds between frames. frameStep() picks one by the shell mode at each call, so a mode change
// moves the due time of a frame already awaited.
constexpr double kRunningStep = 0.05;
constexpr double kCoveredStep = 0.2;
// A frame later than this many steps moves the grid to now.
constexpr double kLateSteps = 3;
// The landscape picture in the window.
constexpr int kPictureWidth = kGameViewHeight;
// The sides are swapped because present() turns the portrait picture: 480 wide, 320 high.
constexpr int kPictureHeight = kGameViewWidth;

// The framebuffer-object entry points of OpenGL ES 1.1, looked up once per process.
struct FramebufferCalls {
    // Set before the lookup starts, so a failure is remembered and logged once, not at each
    // create().
    bool looked = false;
    // True only when the extension and all the pointers below were found; code that may run
    // without a successful create() tests it before calling through them.
    bool ok = false;
    // Allows a texture of exactly 320 x 480; otherwise both sides are rounded up to 512.
    bool npot = false;
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC framebufferTexture2D = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage = nullptr;
};

// Shared by all views and guarded by no lock, so loading and use belong on one thread.
FramebufferCalls fbo;

// Whole-word match in the space-separated extension string.
bool hasExtension(const char* extensions, const char* name) {
    // glGetString gives null when no context is current; that counts as a missing extension.
    if (!extensions) return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
        // The comparison with the start comes first, which keeps at[-1] from reading before the
        // string.
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

// Function is deduced from the member passed in, so the cast needs no type at the call. A non-null
// address does not prove support, since EGL may return one for a call the context lacks; the
// extension test has to come first.
template <typename Function>
void lookUp(Function& function, const char* name, bool viaSdl) {
    void* address = viaSdl ? SDL_GL_GetProcAddress(name) : reinterpret_cast<void*>(eglGetProcAddress(name));
    function = reinterpret_cast<Function>(address);
}

// The entry points for the context current on this thread; SDL's loader serves a window's
// context, EGL's the headless one.
bool loadFramebufferCalls(bool viaSdl) {
    // The first call's answer stands for the process, whatever viaSdl a later caller passes.
    if (fbo.looked) return fbo.ok;
    fbo.looked = true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!hasExtension(extensions, "GL_OES_framebuffer_object")) {
        logError("The OpenGL ES context has no GL_OES_framebuffer_object: the game view cannot be made",
                 "engine");
        return false;
    }
    fbo.npot = hasExtension(extensions, "GL_OES_texture_npot") ||
               hasExtension(extensions, "GL_ARB_texture_non_power_of_two");
    lookUp(fbo.genFramebuffers, "glGenFramebuffersOES", viaSdl);
    lookUp(fbo.deleteFramebuffers, "glDeleteFramebuffersOES", viaSdl);
    lookUp(fbo.bindFramebuffer, "glBindFramebufferOES", viaSdl);
    lookUp(fbo.framebufferTexture2D, "glFramebufferTexture2DOES", viaSdl);
    lookUp(fbo.framebufferRenderbuffer, "glFramebufferRenderbufferOES", viaSdl);
    lookUp(fbo.checkFramebufferStatus, "glCheckFramebufferStatusOES", viaSdl);
    lookUp(fbo.genRenderbuffers, "glGenRenderbuffersOES", viaSdl);
    lookUp(fbo.deleteRenderbuffers, "glDeleteRenderbuffersOES", viaSdl);
    lookUp(fbo.bindRenderbuffer, "glBindRenderbufferOES", viaSdl);
    lookUp(fbo.renderbufferStorage, "glRenderbufferStorageOES", viaSdl);
    // All or nothing: one missing call fails the load, so the drawing code needs no null test for
    // each pointer.
    fbo.ok = fbo.genFramebuffers && fbo.deleteFramebuffers && fbo.bindFramebuffer &&
             fbo.framebufferTexture2D && fbo.framebufferRenderbuffer && fbo.checkFramebufferStatus &&
             fbo.genRenderbuffers && fbo.deleteRenderbuffers && fbo.bindRenderbuffer &&
             fbo.renderbufferStorage;
    if (!fbo.ok) logError("The OpenGL ES framebuffer-object calls could not be found", "engine");
    return fbo.ok;
}

// 320 doubles up through 256 to 512, and 480 also gives 512; an exact power is returned unchanged.
// The value must not exceed 2^30, or the doubling overflows int.
int powerOfTwoAtLeast(int value) {
    int size = 1;
    while (size < value) size *= 2;
    return size;
}

// Capabilities the engine's drawing may leave on that would cut or tint the picture's quad.
constexpr GLenum kPresentCapabilities[] = {GL_BLEND,      GL_DEPTH_TEST,     GL_SCISSOR_TEST,
                                           GL_ALPHA_TEST, GL_LIGHTING,       GL_CULL_FACE,
                                           GL_FOG,        GL_COLOR_LOGIC_OP, GL_TEXTURE_2D};

}  // namespace

// The clock's starting point is arbitrary, so a reading means something only against another from
// the same clock, the one sleepUntilMonotonic() waits on.
double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void sleepUntilMonotonic(double seconds) {
    // Written as a negation so that NaN returns too, along with the 0 that nextFrameTime() gives
    // before the first frame.
    if (!(seconds > 0)) return;
    timespec deadline{};
    // Splits the time into whole seconds and nanoseconds: 12.25 becomes 12 s and 250000000 ns.
    deadline.tv_sec = static_cast<time_t>(std::floor(seconds));
    deadline.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    // clock_nanosleep rejects a nanosecond field of 1000000000 or more, so an excess is carried
    // into the seconds.
    if (deadline.tv_nsec >= 1000000000L) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000L;
    }
    // The deadline is absolute, so sleeping again after a signal does not lengthen the wait. Any
    // other result ends the loop.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

WindowPlacement fitPicture(int windowWidth, int windowHeight) {
    WindowPlacement placement;
    // An empty window gets the default placement rather than a zero or negative scale.
    if (windowWidth <= 0 || windowHeight <= 0) return placement;
    // Integer division yields the whole scale. A 1000 x 700 window gives min(2, 2) = 2, a 960 x
    // 640 picture at offset (20, 30). A 240 x 320 window gives 0, so the fraction min(0.5, 1.0) =
    // 0.5 is used: 240 x 160 at (0, 80).
    const int whole = std::min(windowWidth / kPictureWidth, windowHeight / kPictureHeight);
    placement.scale =
        whole >= 1 ? float(whole)
                   : std::min(float(windowWidth) / kPictureWidth, float(windowHeight) / kPictureHeight);
    placement.offsetX =
        static_cast<int>(std::lround((windowWidth - kPictureWidth * double(placement.scale)) / 2));
    placement.offsetY =
        static_cast<int>(std::lround((windowHeight - kPictureHeight * double(placement.scale)) / 2));
    return placement;
}

GameView::~GameView() {
    // The GL objects belong to a context that may be gone by now; destroy() is the owner's call.
}

// On failure framebuffer_ stays 0, so bindPicture() and present() do nothing. Call destroy()
// before creating again, because createFramebuffer() overwrites the stored GL names without
// deleting them.
bool GameView::create(SDL_Window* window) {
    window_ = window;
    if (!loadFramebufferCalls(window != nullptr)) return false;
    if (!createFramebuffer()) return false;
    updatePlacement();
    return true;
}

// The context used by create() must still be current, since GL deletes names in the current one.
// The names are zeroed, so a second call deletes nothing.
void GameView::destroy() {
    destroyFramebuffer();
    window_ = nullptr;
}

bool GameView::createFramebuffer() {
    textureWidth_ = fbo.npot ? kGameViewWidth : powerOfTwoAtLeast(kGameViewWidth);
    textureHeight_ = fbo.npot ? kGameViewHeight : powerOfTwoAtLeast(kGameViewHeight);

    GLint boundTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Whole scales of the picture copy each pixel; the edge never samples outside the picture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null pointer reserves storage with undefined contents, which the clear below fills. Only
    // level 0 exists; GL's default minifying filter would want mipmaps and leave the texture
    // incomplete.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, textureWidth_, textureHeight_, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));

    fbo.genRenderbuffers(1, &depthRenderbuffer_);
    fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, depthRenderbuffer_);
    // The depth buffer takes the texture's storage size, not the picture's: the extension requires
    // attachments of equal dimensions for a complete framebuffer.
    fbo.renderbufferStorage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, textureWidth_, textureHeight_);

    fbo.genFramebuffers(1, &framebuffer_);
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer_);
    fbo.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture_, 0);
    fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                depthRenderbuffer_);
    const GLenum status = fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
    // The cleanup removes all three objects and binds framebuffer 0, so ready() stays false and a
    // later layout change can try again.
    if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
        TString line;
        line.format(false, "failed to make complete framebuffer object %x", int(status));
        logError(line, "engine");
        destroyFramebuffer();
        return false;
    }
    // The device's picture: 5-6-5 without dithering, as the headless pictures are made.
    glDisable(GL_DITHER);
    // Stays 320 x 480 even when the storage is 512 x 512, which keeps the picture in the
    // lower-left corner where present() samples it.
    glViewport(0, 0, kGameViewWidth, kGameViewHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

void GameView::destroyFramebuffer() {
    // Without a successful load the delete calls are null pointers.
    if (!fbo.ok) return;
    if (framebuffer_) {
        fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
        fbo.deleteFramebuffers(1, &framebuffer_);
        framebuffer_ = 0;
    }
    if (texture_) {
        glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
    if (depthRenderbuffer_) {
        fbo.deleteRenderbuffers(1, &depthRenderbuffer_);
        depthRenderbuffer_ = 0;
    }
}

// Computes two placements, as drawable pixels can be denser than window coordinates. A 960 x 640
// window with a 1920 x 1280 drawable gets scale 2 for mouse positions and scale 4 for drawing.
void GameView::updatePlacement() {
    int windowWidth = kPictureWidth, windowHeight = kPictureHeight;
    drawableWidth_ = kPictureWidth;
    drawableHeight_ = kPictureHeight;
    if (window_) {
        SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
        SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    }
    drawablePlacement_ = fitPicture(drawableWidth_, drawableHeight_);
    const WindowPlacement inWindow = fitPicture(windowWidth, windowHeight);
    // Only windowPlacement_ is read from other threads, so the lock covers this assignment and not
    // the SDL calls.
    std::lock_guard<std::mutex> guard(placementLock_);
    windowPlacement_ = inWindow;
}

// Returns a copy made under the lock, so scale and offsets come from the same layout.
WindowPlacement GameView::placement() const {
    std::lock_guard<std::mutex> guard(placementLock_);
    return windowPlacement_;
}

void GameView::checkRecreate() {
    if (!shell::takeLayoutChanged()) return;
    if (screen_) {
        screen_->recreate();
        return;
    }
    if (!fbo.ok) return;
    // The picture keeps its size whatever the window's: only its placement follows the window,
    // and the kept picture is shown again at once (the window's old contents are gone).
    updatePlacement();
    if (!framebuffer_ && !createFramebuffer()) return;
    present();
}

void GameView::bindPicture() {
    // Before a successful create() this leaves the current binding and viewport untouched.
    if (!framebuffer_) return;
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer_);
    glViewport(0, 0, kGameViewWidth, kGameViewHeight);
}

void GameView::present() {
    if (!framebuffer_) return;
    if (!window_) return;
    // Framebuffer 0 is the window's own surface.
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, 0);

    // Saved: what the screen panel expects to find at its next operation.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    GLfloat clearColour[4] = {0, 0, 0, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    GLint boundTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    GLint environmentMode = GL_MODULATE;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environmentMode);
    GLboolean enabled[std::size(kPresentCapabilities)];
    for (size_t i = 0; i < std::size(kPresentCapabilities); ++i) {
        enabled[i] = glIsEnabled(kPresentCapabilities[i]);
        glDisable(kPresentCapabilities[i]);
    }

    // The clear reaches the whole drawable only because the scissor test was turned off above; it
    // blackens the bars around the picture.
    glViewport(0, 0, drawableWidth_, drawableHeight_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    glMatrixMode(GL_TEXTURE);
    // ES 1.1 guarantees just two entries on the texture and projection stacks, so the caller must
    // leave one free on each.
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Puts the origin at the top left with y down, matching the offsets from fitPicture().
    glOrthof(0, float(drawableWidth_), float(drawableHeight_), 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // Game pixel (gx, gy) is device pixel (320 - gy, gx); the device's top row is the texture's
    // row 479 (GL counts rows from the bottom).
    const float scale = drawablePlacement_.scale;
    const float left = float(drawablePlacement_.offsetX), top = float(drawablePlacement_.offsetY);
    const float right = left + kPictureWidth * scale, bottom = top + kPictureHeight * scale;
    // The picture's share of the storage: 320/512 = 0.625 and 480/512 = 0.9375 in a 512 x 512
    // texture, 1 and 1 in an exact one.
    const float u = float(kGameViewWidth) / float(textureWidth_);
    const float v = float(kGameViewHeight) / float(textureHeight_);
    const GLfloat vertices[] = {left, top, right, top, right, bottom, left, bottom};
    // Pairs with the vertices from the top left clockwise. The window's top left takes (u, v), the
    // portrait's top right corner, and its top right takes (u, 0), the portrait's bottom right: a
    // quarter turn counterclockwise.
    const GLfloat corners[] = {u, v, u, 0, 0, 0, 0, v};

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Replacing takes the texel as it is, so the engine's current colour cannot tint the picture.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, corners);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, environmentMode);
    // The restoring loop below only enables, so what was off before must already be off when it
    // starts.
    glDisable(GL_TEXTURE_2D);

    // The back buffer is undefined after a swap, which is why the whole window is redrawn however
    // little changed.
    SDL_GL_SwapWindow(window_);

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Comes after the pops, since each of them had to select its own stack.
    glMatrixMode(GLenum(matrixMode));
    glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
    for (size_t i = 0; i < std::size(kPresentCapabilities); ++i) {
        if (enabled[i]) glEnable(kPresentCapabilities[i]);
    }
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer_);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void GameView::drawSplash() {
    checkRecreate();
    const TString splash("Default.png");
    if (screen_) {
        screen_->bind();
        shellEngine().drawImage(splash, 0, 0, kGameViewWidth, kGameViewHeight);
        screen_->present();
        return;
    }
    if (!framebuffer_) return;
    bindPicture();
    // Device coordinates, y down: the launch image is a portrait picture of the whole screen.
    // The screen panel's projection and viewport (its last clip) are put back afterwards.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrthof(0, kGameViewWidth, kGameViewHeight, 0, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, kGameViewWidth, kGameViewHeight);
    shellEngine().drawImage(splash, 0, 0, kGameViewWidth, kGameViewHeight);
    // Popped before present(), which pushes onto the same stacks.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    present();
}

void GameView::setClock(Clock clock) {
    // Never null, so drawView() calls it unchecked. lastFrameTime_ is kept, so a new clock that
    // reads much earlier holds back frames until it catches up.
    clock_ = clock ? clock : monotonicSeconds;
}

void GameView::setScreen(Screen* screen) {
    // The caller must keep the screen alive until another or null is set.
    screen_ = screen;
}

void GameView::setInputDrain(void (*drain)()) {
    drain_ = drain;
}

double GameView::frameStep() {
    return shell::uiMode() == ShellUIMode::Running ? kRunningStep : kCoveredStep;
}

double GameView::nextFrameTime() const {
    // The 0 before the first frame lets sleepUntilMonotonic() return at once.
    return framed_ ? lastFrameTime_ + frameStep() : 0;
}

void GameView::drawView() {
    // Done before the due test, so a resized window is repainted without waiting for the next
    // frame.
    checkRecreate();
    const double step = frameStep();
    const double now = clock_();
    if (framed_) {
        if (now < lastFrameTime_ + step) return;
        // With the last frame at 10.00 and a step of 0.05, a call at 10.07 records 10.05 and the
        // next is due at 10.10. A call at 10.20 is past the 10.15 limit and records 10.20.
        lastFrameTime_ = now > lastFrameTime_ + kLateSteps * step ? now : lastFrameTime_ + step;
    } else {
        framed_ = true;
        lastFrameTime_ = now;
    }
    // Runs after the time is recorded, so a slow frame does not shift the grid.
    runFrame();
}

// The accelerator reading and input go in before engineUpdate() and the timers, so their effects
// can appear in the picture drawn by this same frame.
void GameView::runFrame() {
    ShellEngine& engine = shellEngine();
    shell::AcceleratorReading reading;
    if (shell::takeAcceleratorReading(reading)) engine.raiseAccelerator(reading.x, reading.y, reading.z);
    (drain_ ? drain_ : handleInputEvents)();
    engine.engineUpdate();
    engine.runCanvasTimers();
    // Nothing changed: the window keeps the last picture shown.
    if (!engine.mainCanvasDirty()) return;
    // The target has to be bound before renderGUI() draws, and shown only after the dirty region
    // has been presented.
    if (screen_) {
        screen_->bind();
    } else {
        bindPicture();
    }
    engine.renderGUI();
    engine.presentMainWindowDirtyRegion();
    if (screen_) {
        screen_->present();
    } else {
        present();
    }
    // Reached only by frames that drew; the early return above skips it.
    engine.endFrame(50);
}
