#include "gui/controls/GuiKelnoCtrl.h"

void registerWorldViewControls() {}
