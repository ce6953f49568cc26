// TBlastomatPlayer: one player of the bomb maze as the server's updates describe it (its cell
// position, direction, walking frame and states). Its game control owns it (GuiBlastomatCtrl's
// players list, shown to scripts as "players"); scripts may also make one by class name. A native
// script object whose fields are all script properties. Game thread only.
#pragma once

#include <cstdint>

#include "script/TKelnoVar.h"

class TProperties;

class TBlastomatPlayer : public TKelnoVar {
public:
    // Directions index the unit steps 0 up, 1 left, 2 down, 3 right.
    enum Direction : int32_t { kUp = 0, kLeft = 1, kDown = 2, kRight = 3 };

    // Native, value kind object; every field at its default, the walk sound's time the frame clock.
    explicit TBlastomatPlayer(const TString& name = TString());
    ~TBlastomatPlayer() override;

    static TProperties* table();

    // Its place in the control's list; names its sprite and its image. -1 until a control
    // numbers it.
    int32_t playerindex = -1;
    float x = 0;
    float y = 0;
    int32_t dir = kDown;
    // The walking frame, 0 or 1.
    int32_t sprite = 0;
    // -1 healthy; 0 or more sick (the number is the server's).
    int32_t sickness = -1;
    bool dead = false;
    bool kamikaze = false;
    // Kept for the scripts; the client does nothing with it.
    bool kick = false;
    // The kick animation is shown.
    bool kicking = false;
    // When the walk sound was last played for this player (frame clock).
    double walksoundtime = 0;
};

// The creator of the type name "TBlastomatPlayer".
TKelnoVar* createTBlastomatPlayer(const TString& name);
