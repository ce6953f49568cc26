// Projectile flight: construction, the frame step and the script table. (Placeholder: the
// projectiles' owner fills it.)
#include "level/TProjectile.h"
