// Outgoing game requests.
#include "net/TClient.h"
#include "net/Topics.h"

void installRequests() {}
