// TBilliardBallRenderer: draws the pool control's table balls into the current GLES frame.
#pragma once

class TBilliardBall;

// Deletes the ball's painted texture when its name still exists (no graphics reset since it was
// made) and the GL screen panel is the current one; in any case the ball forgets the name.
void releaseBallTexture(TBilliardBall& ball);
