// NPC attribute records. (Placeholder: its owner fills it.)
#include "actors/TServerNPC.h"
