/*
 * Holds the variables that packets fill. The list of departed players is made on first use and
 * never freed, so references to it stay valid until the process ends.
 */
#include "net/ServerState.h"

#include "base/TList.h"

namespace net_state {

TKelnoVar* currentLevel = nullptr;
TString currentLevelName;
TKelnoVar* packetLevel = nullptr;
bool freezeIgnored = false;
int loginStage = 0;
int serverLoginNumber = 0;
int32_t serverTime = 0;
int32_t largeFileSize = 0;

void reset() {
    currentLevel = nullptr;
    currentLevelName = "";
    packetLevel = nullptr;
    freezeIgnored = false;
    loginStage = 0;
}

}  // namespace net_state

TList& knownPlayers() {
    static TList* list = new TList;
    return *list;
}
