// The program: the platform shell runs the client (platform/Shell.h).
#include "platform/Shell.h"
#include "startup/Startup.h"

int main(int argc, char** argv) {
    return runShell(argc, argv, installEngine);
}
