// The per-frame level pass, the entering events, the draw hooks and the fixed-step driver.
// (Placeholder: its owner fills it.)
#include "level/TServerLevel.h"
