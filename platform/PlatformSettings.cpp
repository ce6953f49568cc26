/*
 * Settings start from defaults, and each KELNO_ variable is then parsed by itself and replaces its
 * default once it passes the checks. Variables are reached through a lookup function, and null and
 * empty text become one case before any parsing. The folder defaults are computed first, because a
 * refused folder is logged together with the value that stays in force. The helper parsers report
 * failure as an empty string, false or 0, which lets the caller leave the field as it was. The
 * running program's path is found separately, through a symbolic link in /proc.
 */
#include "platform/PlatformSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/Log.h"

namespace {

constexpr const char* kChannel = "platform";
constexpr size_t kMaxHostLength = 255;
constexpr size_t kMaxLoginHosts = 3;

// The value as it appears in a log line: quoted, control bytes shown as '?', long ones cut, so
// a strange environment cannot break the console's lines.
std::string quoted(std::string_view value) {
    constexpr size_t kShown = 80;
    std::string text = "\"";
    for (size_t i = 0; i < value.size() && i < kShown; ++i) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test for
        // control bytes; the cast keeps it as it is.
        const unsigned char c = static_cast<unsigned char>(value[i]);
        text += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    }
    if (value.size() > kShown) text += "...";
    return text + "\"";
}

// A port of 70000 gives: KELNO_LOGIN_PORT "70000" is not a port from 1 to 65535; keeping 14900.
void refuse(const char* name, std::string_view value, const char* why, const std::string& kept) {
    const std::string line = std::string(name) + " " + quoted(value) + " " + why + "; keeping " + kept;
    logError(TString(line.c_str()), kChannel);
}

// The variable's value, or null when it is unset or empty.
const char* valueOf(const char* (*lookup)(const char*), const char* name) {
    // With no lookup function every variable counts as unset, so the defaults stand.
    if (!lookup) return nullptr;
    const char* value = lookup(name);
    return (value && *value) ? value : nullptr;
}

std::string withSlash(std::string folder) {
    // Empty text becomes "/", the root folder, so callers for whom empty means "none" must test
    // for that first.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

bool isExistingFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder passes; a path that cannot be examined
    // counts as missing.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An absolute, existing folder ending in "/"; empty (and one log line) for anything else.
std::string readFolder(const char* name, const char* value, const std::string& kept) {
    if (value[0] != '/') {
        refuse(name, value, "is not an absolute folder", kept);
        return {};
    }
    if (!isExistingFolder(value)) {
        refuse(name, value, "is not an existing folder", kept);
        return {};
    }
    return withSlash(value);
}

std::string shownFolder(const std::string& folder, const char* whenEmpty) {
    return folder.empty() ? std::string(whenEmpty) : quoted(folder);
}

// $XDG_DATA_HOME/kelno/ when it is absolute (a relative one is to be ignored), else
// $HOME/.local/share/kelno/; empty when neither is absolute.
std::string defaultUserFolder(const char* (*lookup)(const char*)) {
    // The result is not checked for existence, unlike a folder named by KELNO_USER_DIR.
    std::string base;
    if (const char* dataHome = valueOf(lookup, "XDG_DATA_HOME"); dataHome && dataHome[0] == '/') {
        base = dataHome;
    } else if (const char* home = valueOf(lookup, "HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // A base of "/" is cleared so that the result is "/kelno/" and not "//kelno/"; "/data//" has
    // already lost its slashes and gives "/data/kelno/".
    if (base == "/") base.clear();
    return base + "/kelno/";
}

// Bytes from 0x80 up pass, so a name in UTF-8 is accepted.
bool isHostByte(unsigned char c) {
    return c > 0x20 && c != 0x7f;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// One to three hosts; false (nothing stored) when any entry is bad or there are more than three.
bool readHosts(const char* value, std::vector<std::string>& hosts, const char*& why) {
    std::vector<std::string> read;
    std::string_view rest = value;
    while (true) {
        const size_t comma = rest.find(',');
        // Without a comma, find gives npos and substr takes the whole rest, which is the last
        // host.
        const std::string_view host = trimmed(rest.substr(0, comma));
        // A trailing comma ends up here too: "a," leaves an empty rest for the second round, and
        // the whole list is refused.
        if (host.empty()) {
            why = "has an empty host";
            return false;
        }
        if (host.size() > kMaxHostLength) {
            why = "has a host longer than 255 bytes";
            return false;
        }
        for (const char c : host) {
            if (!isHostByte(static_cast<unsigned char>(c))) {
                why = "has a host with a blank or a control byte";
                return false;
            }
        }
        // Tested before the append, so three hosts pass and "a,b,c,d" fails at d.
        if (read.size() == kMaxLoginHosts) {
            why = "names more than three hosts";
            return false;
        }
        read.emplace_back(host);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // The caller's list is replaced only after every entry has passed; until then it still holds
    // the hosts that the refusal prints.
    hosts = std::move(read);
    return true;
}

// Decimal digits only, 1..65535; 0 for anything else.
int readPort(std::string_view text) {
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        port = port * 10 + (c - '0');
        // Checking after each digit keeps the next multiplication small, at most 655359, so a long
        // run of digits cannot overflow int.
        if (port > 65535) return 0;
    }
    return port;
}

std::string joined(const std::vector<std::string>& hosts) {
    std::string text;
    for (const std::string& host : hosts) text += (text.empty() ? "" : ",") + host;
    return text;
}

// Gives getenv, which returns a plain char*, the const signature that the lookup parameter needs.
const char* environmentLookup(const char* name) {
    return std::getenv(name);
}

}  // namespace

PlatformSettings readPlatformSettings(const char* (*lookup)(const char*),
                                      const std::string& builtInDataFolder) {
    PlatformSettings settings;
    // An empty built-in folder stays empty here; withSlash would turn it into the root.
    settings.dataFolder = builtInDataFolder.empty() ? std::string() : withSlash(builtInDataFolder);
    settings.userFolder = defaultUserFolder(lookup);

    if (const char* value = valueOf(lookup, "KELNO_DATA_DIR")) {
        std::string folder =
            readFolder("KELNO_DATA_DIR", value, shownFolder(settings.dataFolder, "no data folder"));
        // Empty means readFolder has already logged the refusal, so the default is kept without
        // another line.
        if (!folder.empty()) settings.dataFolder = std::move(folder);
    }
    if (const char* value = valueOf(lookup, "KELNO_USER_DIR")) {
        std::string folder =
            readFolder("KELNO_USER_DIR", value,
                       shownFolder(settings.userFolder, "\"Documents\" beside the data folder"));
        if (!folder.empty()) settings.userFolder = std::move(folder);
    }
    // Tested after KELNO_USER_DIR, so a good folder there makes the missing default irrelevant and
    // nothing is logged.
    if (settings.userFolder.empty()) {
        logError(
            "Neither XDG_DATA_HOME nor HOME is an absolute folder; the user folder is "
            "\"Documents\" beside the data folder",
            kChannel);
    }

    if (const char* value = valueOf(lookup, "KELNO_START")) {
        if (std::strcmp(value, "online") == 0) {
            settings.start = PlatformSettings::Start::Online;
        } else if (std::strcmp(value, "offline") == 0) {
            settings.start = PlatformSettings::Start::Offline;
        } else {
            refuse("KELNO_START", value, "is neither \"online\" nor \"offline\"", "the launch check");
        }
    }

    if (const char* value = valueOf(lookup, "KELNO_LOGIN_HOSTS")) {
        const char* why = "";
        if (!readHosts(value, settings.loginHosts, why)) {
            refuse("KELNO_LOGIN_HOSTS", value, why, joined(settings.loginHosts));
        }
    }

    if (const char* value = valueOf(lookup, "KELNO_LOGIN_PORT")) {
        if (const int port = readPort(value); port > 0) {
            settings.loginPort = port;
        } else {
            refuse("KELNO_LOGIN_PORT", value, "is not a port from 1 to 65535",
                   std::to_string(settings.loginPort));
        }
    }

    if (const char* value = valueOf(lookup, "KELNO_HEADLESS")) {
        if (std::strcmp(value, "1") == 0) {
            settings.headless = true;
        } else if (std::strcmp(value, "0") != 0) {
            // "0" is accepted silently, since headless is already false.
            refuse("KELNO_HEADLESS", value, "is neither \"1\" nor \"0\"", "a window");
        }
    }
    settings.displayNamed = valueOf(lookup, "DISPLAY") || valueOf(lookup, "WAYLAND_DISPLAY");
    settings.videoDriverNamed = valueOf(lookup, "SDL_VIDEODRIVER") != nullptr;
    return settings;
}

PlatformSettings readPlatformSettingsFromEnvironment(const std::string& builtInDataFolder) {
    return readPlatformSettings(environmentLookup, builtInDataFolder);
}

TString executablePath() {
    // The link's length is not known beforehand (PATH_MAX is no promise): grow until it fits.
    std::string buffer(256, '\0');
    while (true) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            const std::string line =
                std::string("Cannot read the program's path from /proc/self/exe: ") + std::strerror(errno);
            logError(TString(line.c_str()), kChannel);
            return TString();
        }
        // readlink cuts a long target without an error and adds no terminating null. A result that
        // fills the buffer may therefore be cut, and only a shorter one is known to be whole.
        if (static_cast<size_t>(length) < buffer.size()) {
            return TString(buffer.data(), static_cast<int>(length));
        }
        // Doubling from 256 bytes reaches this limit of 1 MiB after twelve steps, and a path that
        // fills even that is given up, so the loop ends.
        if (buffer.size() >= (size_t{1} << 20)) {
            logError("The program's path from /proc/self/exe is too long", kChannel);
            return TString();
        }
        buffer.resize(buffer.size() * 2);
    }
}
