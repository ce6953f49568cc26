// The program: the platform shell runs the client (platform/Shell.h). Run from the build tree, it
// reads the data folder the build wrote unless KELNO_DATA_DIR names another.
#include "platform/Shell.h"
#include "startup/Startup.h"

int main(int argc, char** argv) {
    return runShell(argc, argv, installEngine, KELNO_BUILD_DATA_DIR);
}
