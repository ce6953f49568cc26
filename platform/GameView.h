// The game view: the 320 x 480 RGB565 picture with its 16-bit depth buffer in a framebuffer
// object, shown turned by 90 degrees into the window; and the frame function with its pacing.
// Made with the window's GL context current; used on the game thread after that.
#pragma once

#include <SDL.h>

class GameView {
public:
    // With the window whose GL context is current on the calling thread; false with one log line
    // when the framebuffer cannot be made.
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

private:
    SDL_Window* window_ = nullptr;
    double lastFrameTime_ = 0;
};
