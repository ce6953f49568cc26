// What the foundation needs of the script built-in library, reached through hooks.
//
// The built-in library is built after the foundation. Each service here has a safe default
// until the library installs its own: the random integer comes from the process-wide
// generator (base/MathUtil.h), and the region used by the developer benchmark does nothing.
// Tests replace hooks with recording fakes and call resetLibraryHooks() afterwards. Game
// thread only.
#pragma once

struct LibraryHooks {
    // A pseudo-random integer from the smaller to the larger of a and b, both included.
    // Installed by the built-in library; default: the process-wide generator's next value
    // modulo the range size.
    int (*randomInt)(int a, int b) = nullptr;
    // A region of non-overlapping rectangles, for the developer benchmark: created, given
    // rectangles, then deleted. Installed by the built-in library together; default: no
    // region (null) and nothing happens.
    void* (*newRegion)() = nullptr;
    void (*regionAddRect)(void* region, double left, double top, double width, double height) = nullptr;
    void (*deleteRegion)(void* region) = nullptr;
};

// The process-wide table; the built-in library sets its fields directly.
LibraryHooks& libraryHooks();
// Back to every default (tests).
void resetLibraryHooks();

// The calls the foundation makes.
int randomInt(int a, int b);
void* newRegion();
void regionAddRect(void* region, double left, double top, double width, double height);
void deleteRegion(void* region);
