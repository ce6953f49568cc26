// The program's settings, read once at start from the environment (the only place the engine's
// process environment is read): folders, how to start, the login servers, headless running.
#pragma once

#include <string>
#include <vector>

struct PlatformSettings {
    enum class Start { LaunchCheck, Online, Offline };

    // Absolute folders, each ending in "/".
    std::string dataFolder;
    std::string userFolder;
    Start start = Start::LaunchCheck;
    // One to three hosts.
    std::vector<std::string> loginHosts{"127.0.0.1"};
    int loginPort = 14900;
    // Offscreen video, and every platform dialog takes its default answer.
    bool headless = false;
};

// Reads KELNO_DATA_DIR, KELNO_USER_DIR, KELNO_START, KELNO_LOGIN_HOSTS, KELNO_LOGIN_PORT and
// KELNO_HEADLESS through `lookup` (getenv in the program, a table in tests). A bad value logs one
// line and leaves that setting at its default. `builtInDataFolder` is the data folder compiled in.
PlatformSettings readPlatformSettings(const char* (*lookup)(const char* name), const std::string& builtInDataFolder);
// Through the process environment.
PlatformSettings readPlatformSettingsFromEnvironment(const std::string& builtInDataFolder);
