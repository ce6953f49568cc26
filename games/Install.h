// What the mini-games add to the engine at start-up: the bomb maze's script classes
// (GuiBlastomatCtrl, TBlastomatPlayer, TBomberComputer) with their creators, and the filter
// through which the local player's client-side actions reach the bomb maze's active control.
// Idempotent; game thread.
#pragma once

void installGames();
