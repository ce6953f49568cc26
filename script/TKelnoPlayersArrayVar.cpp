/*
 * Answers index -1 from the currentNPC global at each read, before any element lookup.
 */
#include "script/TKelnoPlayersArrayVar.h"

#include "script/TScriptMachine.h"

TKelnoVar* TKelnoPlayersArrayVar::getArrayCellObject(int index) {
    if (index == -1) return currentNPC;
    return TKelnoVar::getArrayCellObject(index);
}
