// The start-script contract with the GUI core's classes: the cases are shared with the programs
// of the folders that add GUI classes.
#include "gui/tests/StartScriptContract.h"
