// The NPC's script-visible operations. (Placeholder: its owner fills it.)
#include "actors/TServerNPC.h"
