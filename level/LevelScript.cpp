// The script class "TServerLevel": its properties and functions. (Placeholder: its owner fills
// it.)
#include "level/TServerLevel.h"
