// The NPC script functions that make and change show-images: "findimg", "showimg(2)",
// "showpoly(2)", "showtext(2)", "showani(2)", "changeimgcolors", "changeimgmode",
// "changeimgpart", "changeimgvis", "changeimgzoom", "hideimg" and "hideimgs". They belong to the
// script class "TServerNPC" of actors/, but need the show-image class, which lies above it:
// installDisplay adds them to that table after installActors built it, so weapons and animation
// script objects, whose tables inherit it, reach them too.
//
// The show-images go into the NPC's list; each belongs to the NPC's show-image owner
// (TServerNPC::getShowImgOwner: the animation owner, a weapon's local player, else the NPC),
// takes its level, layer and height from that owner. Game thread only.
#pragma once

#include <cstdint>

class TKaniObject;
class TServerNPC;
class TShowImg;

// The show-image of that index in the NPC's list, or a new one in the owner's level added there;
// either way it now belongs to the owner (null: no owner).
TShowImg* findOrAddShowImg(TServerNPC& npc, int32_t index, TKaniObject* owner);

// Adds the functions to "TServerNPC" (and to the tables that already inherited it).
void registerNpcShowImgFunctions();
