// The start-script contract where the world-view classes are registered: the game GUI's rows
// "KelnoControl" and "KelnoControl3D" are checked here, not reported as pending.
#include "gui/tests/StartScriptContract.h"
