#include "startup/ScriptStartup.h"

#include "base/Install.h"
#include "script/Install.h"
#include "scriptlib/Install.h"
#include "vm/Install.h"

void installScriptEngine() {
    installBase();
    installScript();
    installVm();
    installScriptLib();
}
