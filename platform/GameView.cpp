#include "platform/GameView.h"

bool GameView::create(SDL_Window* window) {
    window_ = window;
    return false;
}

void GameView::destroy() {}

void GameView::checkRecreate() {}

void GameView::drawSplash() {}

void GameView::drawView() {}

double GameView::nextFrameTime() const {
    return lastFrameTime_;
}
