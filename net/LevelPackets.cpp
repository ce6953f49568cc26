// Level and board packets.
#include "net/TClient.h"
#include "net/Topics.h"

void installLevelPackets() {}
