// What each packet topic of the game-server client adds to the network install: hook entries of
// the tables below the network client and script names. installNet() calls each once.
#pragma once

void installRequests();
