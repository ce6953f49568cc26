#include "startup/Startup.h"

#include "startup/EngineList.h"

// The whole list: platform/ is the last folder.
void installEngine() {
    installEngineThrough<EngineFolder::platform>();
}
