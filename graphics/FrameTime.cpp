/*
 * Defines the one shared frame clock, 0 until first set.
 */
#include "graphics/FrameTime.h"

double frameTime = 0.0;
