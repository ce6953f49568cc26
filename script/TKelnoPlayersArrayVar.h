// TKelnoPlayersArrayVar: the script array "players". Element -1 is the NPC whose script is
// running; every other index is an element of the universe's player list.
#pragma once

#include "script/TKelnoListArrayVar.h"

class TKelnoPlayersArrayVar : public TKelnoListArrayVar {
public:
    TKelnoPlayersArrayVar(const TString& name, TList* list) : TKelnoListArrayVar(name, list) {}

    // -1: the current NPC (null when none); otherwise the element.
    TKelnoVar* getArrayCellObject(int index) override;
};
