// The game view: the 320 x 480 RGB565 picture with its 16-bit depth buffer in a framebuffer
// object, shown turned by 90 degrees into the window; and the frame function with its pacing.
// Made with the window's GL context current; used on the game thread after that (placement()
// alone may be read from any thread).
//
// Pacing: frames lie on a fixed grid of the frame step (0.05 s while the game has the screen,
// 0.2 s while a platform UI covers it) on a monotonic clock, so a change of the wall clock never
// stops or bunches frames. A frame that is at most three steps late keeps the grid; one later
// than that moves the grid to now, so missed frames are dropped, never caught up. The first call
// always runs a frame. The game thread's loop sleeps until nextFrameTime() between calls instead
// of polling.
//
// The picture lives in a texture of its own, not in the window: a frame with nothing dirty
// leaves the window as it is, and a resize shows the kept picture again in the new placement.
#pragma once

#include <SDL.h>

#include <mutex>

#include "platform/DesktopInput.h"

// The device picture the engine draws, portrait.
constexpr int kGameViewWidth = 320;
constexpr int kGameViewHeight = 480;

// Seconds of the monotonic clock.
double monotonicSeconds();
// Sleeps until the monotonic clock reads `seconds`; returns at once when that has passed.
void sleepUntilMonotonic(double seconds);

// Where the landscape 480 x 320 picture lies in a window of that size: the largest whole scale
// that fits (a fraction below 1 when the window is smaller than the picture), centred, the rest
// black.
WindowPlacement fitPicture(int windowWidth, int windowHeight);

class GameView {
public:
    // The clock the pacing reads, in seconds; never goes back.
    using Clock = double (*)();

    // The GL side of a frame, apart from the pacing and the order so that both can be watched
    // without a context. The view's own GL serves when none is set.
    class Screen {
    public:
        virtual ~Screen() = default;
        // The window was laid out again.
        virtual void recreate() = 0;
        // The picture's framebuffer bound, the viewport over it.
        virtual void bind() = 0;
        // The picture shown in the window.
        virtual void present() = 0;
    };

    GameView() = default;
    ~GameView();
    GameView(const GameView&) = delete;
    GameView& operator=(const GameView&) = delete;

    // With the window whose GL context is current on the calling thread; false with one log line
    // when the framebuffer cannot be made. A null window makes the picture only (no present),
    // for a headless context.
    bool create(SDL_Window* window);
    void destroy();
    // Recreates the framebuffer when the layout changed (shell::takeLayoutChanged).
    void checkRecreate();
    // The splash: the launch image drawn and shown.
    void drawSplash();
    // The frame function, called by the game thread's loop; runs a frame when one is due.
    void drawView();
    // The time at which the next frame is due (seconds of the monotonic clock), for the loop's
    // sleep.
    double nextFrameTime() const;

    // --- pacing and order (tests and the loop) ---
    // Null puts the monotonic clock back.
    void setClock(Clock clock);
    // Null puts the view's own GL back. The screen is not owned.
    void setScreen(Screen* screen);
    // The input drain a frame runs (handleInputEvents); null puts it back.
    void setInputDrain(void (*drain)());
    // The scheduled time of the last frame; 0 before the first.
    double lastFrameTime() const { return lastFrameTime_; }
    // 0.05 s in ShellUIMode::Running, 0.2 s otherwise.
    static double frameStep();

    // --- the GL side ---
    // The framebuffer object exists and is complete.
    bool ready() const { return framebuffer_ != 0; }
    // Binds the picture's framebuffer with the viewport over the whole picture.
    void bindPicture();
    // Shows the picture turned into the window (cleared to black around it) and swaps; every GL
    // state it changes is put back and the picture's framebuffer is bound again afterwards.
    void present();
    // Where the picture lies in the window, in the window's coordinates (SDL's mouse events use
    // them); any thread.
    WindowPlacement placement() const;
    // The texture holding the picture and its storage size (the picture is its lower-left
    // 320 x 480 corner).
    unsigned pictureTexture() const { return texture_; }
    int textureWidth() const { return textureWidth_; }
    int textureHeight() const { return textureHeight_; }

private:
    bool createFramebuffer();
    void destroyFramebuffer();
    void updatePlacement();
    void runFrame();

    SDL_Window* window_ = nullptr;
    double lastFrameTime_ = 0;
    bool framed_ = false;
    Clock clock_ = monotonicSeconds;
    Screen* screen_ = nullptr;
    void (*drain_)() = nullptr;

    unsigned framebuffer_ = 0;
    unsigned texture_ = 0;
    unsigned depthRenderbuffer_ = 0;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    // Drawable pixels of the window and the picture's placement in them (game thread).
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    WindowPlacement drawablePlacement_;

    mutable std::mutex placementLock_;
    WindowPlacement windowPlacement_;
};
