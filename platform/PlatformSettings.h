// The program's settings, read once at start from the environment (the only place the engine's
// process environment is read): folders, how to start, the login servers, headless running.
#pragma once

#include <string>
#include <vector>

#include "base/TString.h"

struct PlatformSettings {
    enum class Start { LaunchCheck, Online, Offline };

    // Absolute folders, each ending in "/". The user folder is empty only when neither
    // XDG_DATA_HOME nor HOME names an absolute folder (the engine then takes "Documents" beside
    // the data folder).
    std::string dataFolder;
    std::string userFolder;
    Start start = Start::LaunchCheck;
    // One to three hosts.
    std::vector<std::string> loginHosts{"127.0.0.1"};
    int loginPort = 14900;
    // Offscreen video, and every platform dialog takes its default answer.
    bool headless = false;
    // DISPLAY or WAYLAND_DISPLAY is set: there is a display to look for.
    bool displayNamed = false;
    // SDL_VIDEODRIVER is set: SDL tries that driver only, whichever it is.
    bool videoDriverNamed = false;
};

// Reads KELNO_DATA_DIR, KELNO_USER_DIR, KELNO_START, KELNO_LOGIN_HOSTS, KELNO_LOGIN_PORT and
// KELNO_HEADLESS, and whether DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER are set, through
// `lookup` (getenv in the program, a table in tests). A bad value logs one line and leaves that
// setting at its default. `builtInDataFolder` is the data folder compiled in.
//
// What counts as good:
// - KELNO_DATA_DIR, KELNO_USER_DIR: an absolute path of an existing folder ("/" is added).
//   The user folder's default is $XDG_DATA_HOME/kelno/ (when that is absolute), else
//   $HOME/.local/share/kelno/, both read through `lookup`.
// - KELNO_START: "online" or "offline"; unset, the launch check decides.
// - KELNO_LOGIN_HOSTS: one to three host names or addresses, comma-separated, blanks around
//   each ignored; none empty, none longer than 255 bytes, none with blanks or control bytes.
// - KELNO_LOGIN_PORT: decimal digits only, 1 to 65535.
// - KELNO_HEADLESS: "1" (on) or "0" (off).
// A variable set to the empty text counts as unset.
PlatformSettings readPlatformSettings(const char* (*lookup)(const char* name),
                                      const std::string& builtInDataFolder);
// Through the process environment.
PlatformSettings readPlatformSettingsFromEnvironment(const std::string& builtInDataFolder);

// The absolute path of the running program (the target of /proc/self/exe), whatever folder it
// was started from and however it was named; empty, with one log line, when it cannot be read.
TString executablePath();
