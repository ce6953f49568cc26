#include "games/pool/TBilliardBallRenderer.h"

#include "client/GameState.h"
#include "games/pool/TBilliardBall.h"
#include "graphics/GLCalls.h"
#include "graphics/TPanelInterface.h"
#include "graphics/TScreenPanelOpenGL.h"

void releaseBallTexture(TBilliardBall& ball) {
    if (!ball.texture) return;
    const bool nameExists = !(ball.textureTime < graphicsResetTime);
    const bool contextCurrent = dynamic_cast<TScreenPanelOpenGL*>(currentDrawingPanel()) != nullptr;
    if (nameExists && contextCurrent) {
        const GLuint name = ball.texture;
        kgl::deleteTextures(1, &name);
    }
    ball.texture = 0;
}
