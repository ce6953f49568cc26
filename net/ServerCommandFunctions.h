// The global script functions that are the scripts' road to the server: text requests and text
// commands of weapon scripts (requesttext, sendtext), the remote-control channel (sendtorc),
// triggerserver, the file requests and uploads, the two echo functions (sendrpgmessage, savelog),
// loading class scripts (loadclass, isClassLoaded) and isadminguild. Each hands its command to the
// current client; in hosted mode most go to the host's request hooks instead. triggeraction,
// which also delivers to the local player, is registered by installPlayer. Game thread only.
#pragma once

// Registers them (called by installNet).
void registerServerCommandFunctions();
