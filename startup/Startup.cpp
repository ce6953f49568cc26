#include "startup/Startup.h"

#include "base/Install.h"
#include "script/Install.h"
#include "scriptlib/Install.h"
#include "vm/Install.h"

void installEngine() {
    installBase();
    installScript();
    installVm();
    installScriptLib();
}
