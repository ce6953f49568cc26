// What the pool game adds to the engine at start-up: the script classes "TBilliardCalculation",
// "TBilliardBall" and "GuiBilliardCtrl", the creators of the table physics and the control (balls
// have none) and the two ball colour lists. Idempotent; game thread.
#pragma once

void installGamesPool();
