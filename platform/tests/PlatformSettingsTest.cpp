// The settings the program reads from the environment, and the program's own path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "platform/PlatformSettings.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"

namespace platform_settings_test {
namespace {

using Start = PlatformSettings::Start;

// The fake environment the lookup reads. The table's rows add to HOME=/home/tester; "{tmp}" in a
// value stands for the test's folder.
std::map<std::string, std::string> environment;

// Like getenv, this gives null for a name that isn't there, while a name set to "" gives a pointer
// to an empty string, so rows can tell the two apart. The pointer belongs to the map's own string:
// it is good only until that entry changes or environment is assigned anew.
const char* fakeLookup(const char* name) {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
}

// Has no slash at its end, while the expected default has one, so each row that keeps the default
// data folder also checks that the slash is added.
constexpr const char* kBuiltIn = "/opt/kelno/data";

// The defaults are the outcome when only HOME is set. A row names just the fields it changes, in
// the order declared here, as designated initializers require; a changed default in
// readPlatformSettings has to be changed here too.
struct Expected {
    std::string dataFolder = "/opt/kelno/data/";
    // HOME=/home/tester followed by .local/share/kelno/, used when neither KELNO_USER_DIR nor a
    // usable XDG_DATA_HOME is given.
    std::string userFolder = "/home/tester/.local/share/kelno/";
    Start start = Start::LaunchCheck;
    std::vector<std::string> hosts = {"127.0.0.1"};
    int port = 14900;
    bool headless = false;
    // Either DISPLAY or WAYLAND_DISPLAY with a value turns this on; an empty one does not.
    bool display = false;
    bool videoDriver = false;
};

struct Case {
    const char* name;
    // Applied in order on top of HOME, so a later pair with the same name would win.
    std::vector<std::pair<std::string, std::string>> variables;
    Expected expected;
    // Variables that must each be named by one log line, in the order they are read (nothing else
    // may be logged).
    std::vector<std::string> refused;
};

// Replaces each marker, 5 being the length of "{tmp}". With tmp "/t/x/", "{tmp}data/" becomes
// "/t/x/data/". The search restarts from the front after each replacement, so tmp must not contain
// the marker itself.
std::string expand(std::string text, const std::string& tmp) {
    for (size_t at; (at = text.find("{tmp}")) != std::string::npos;) text.replace(at, 5, tmp);
    return text;
}

// One byte over the 255 a host may have. It must stay above kCases, which copies it while the
// globals of this file are initialized from top to bottom.
const std::string kLongHost(256, 'h');

// The marker stays unexpanded here because the table is built before any test has made its folder.
// Refused names follow the order of reading, not of setting: the last row sets the port first, yet
// KELNO_START is expected before KELNO_LOGIN_PORT.
const std::vector<Case> kCases = {
    // --- good values and the defaults ---
    {"nothing set: every default", {}, {}, {}},
    {"XDG_DATA_HOME picks the user folder",
     {{"XDG_DATA_HOME", "/xdg/share/"}},
     {.userFolder = "/xdg/share/kelno/"},
     {}},
    {"a relative XDG_DATA_HOME is ignored", {{"XDG_DATA_HOME", "share"}}, {}, {}},
    {"an existing data folder gains its slash",
     {{"KELNO_DATA_DIR", "{tmp}data"}},
     {.dataFolder = "{tmp}data/"},
     {}},
    {"an existing user folder", {{"KELNO_USER_DIR", "{tmp}user/"}}, {.userFolder = "{tmp}user/"}, {}},
    {"start online", {{"KELNO_START", "online"}}, {.start = Start::Online}, {}},
    {"start offline", {{"KELNO_START", "offline"}}, {.start = Start::Offline}, {}},
    {"three hosts, blanks around them dropped",
     {{"KELNO_LOGIN_HOSTS", "login.example, 10.0.0.2 ,::1"}},
     {.hosts = {"login.example", "10.0.0.2", "::1"}},
     {}},
    {"one host", {{"KELNO_LOGIN_HOSTS", "10.1.2.3"}}, {.hosts = {"10.1.2.3"}}, {}},
    {"lowest port", {{"KELNO_LOGIN_PORT", "1"}}, {.port = 1}, {}},
    {"highest port", {{"KELNO_LOGIN_PORT", "65535"}}, {.port = 65535}, {}},
    {"headless on", {{"KELNO_HEADLESS", "1"}}, {.headless = true}, {}},
    {"headless off", {{"KELNO_HEADLESS", "0"}}, {}, {}},
    {"an X11 display", {{"DISPLAY", ":0"}}, {.display = true}, {}},
    {"a Wayland display", {{"WAYLAND_DISPLAY", "wayland-0"}}, {.display = true}, {}},
    {"a video driver named", {{"SDL_VIDEODRIVER", "offscreen"}}, {.videoDriver = true}, {}},
    {"empty values count as unset",
     {{"KELNO_LOGIN_PORT", ""},
      {"KELNO_START", ""},
      {"KELNO_DATA_DIR", ""},
      {"DISPLAY", ""},
      {"WAYLAND_DISPLAY", ""},
      {"SDL_VIDEODRIVER", ""}},
     {},
     {}},

    // --- bad values: one line each, the default stays ---
    {"port 0", {{"KELNO_LOGIN_PORT", "0"}}, {}, {"KELNO_LOGIN_PORT"}},
    {"port 70000", {{"KELNO_LOGIN_PORT", "70000"}}, {}, {"KELNO_LOGIN_PORT"}},
    {"port not a number", {{"KELNO_LOGIN_PORT", "http"}}, {}, {"KELNO_LOGIN_PORT"}},
    {"port with a sign", {{"KELNO_LOGIN_PORT", "+80"}}, {}, {"KELNO_LOGIN_PORT"}},
    {"negative port", {{"KELNO_LOGIN_PORT", "-1"}}, {}, {"KELNO_LOGIN_PORT"}},
    {"port with a tail", {{"KELNO_LOGIN_PORT", "14900x"}}, {}, {"KELNO_LOGIN_PORT"}},
    {"port past every integer", {{"KELNO_LOGIN_PORT", "99999999999999999999999"}}, {}, {"KELNO_LOGIN_PORT"}},
    {"a fourth host", {{"KELNO_LOGIN_HOSTS", "a,b,c,d"}}, {}, {"KELNO_LOGIN_HOSTS"}},
    {"an empty host between two", {{"KELNO_LOGIN_HOSTS", "a,,b"}}, {}, {"KELNO_LOGIN_HOSTS"}},
    {"a trailing comma", {{"KELNO_LOGIN_HOSTS", "a,"}}, {}, {"KELNO_LOGIN_HOSTS"}},
    {"only blanks", {{"KELNO_LOGIN_HOSTS", "  "}}, {}, {"KELNO_LOGIN_HOSTS"}},
    {"a blank inside a host", {{"KELNO_LOGIN_HOSTS", "a b"}}, {}, {"KELNO_LOGIN_HOSTS"}},
    {"a control byte in a host", {{"KELNO_LOGIN_HOSTS", "a\nb"}}, {}, {"KELNO_LOGIN_HOSTS"}},
    {"a host over 255 bytes", {{"KELNO_LOGIN_HOSTS", kLongHost}}, {}, {"KELNO_LOGIN_HOSTS"}},
    {"a relative data folder", {{"KELNO_DATA_DIR", "data"}}, {}, {"KELNO_DATA_DIR"}},
    {"a missing data folder", {{"KELNO_DATA_DIR", "{tmp}missing"}}, {}, {"KELNO_DATA_DIR"}},
    {"a file for the data folder", {{"KELNO_DATA_DIR", "{tmp}file.txt"}}, {}, {"KELNO_DATA_DIR"}},
    {"a relative user folder", {{"KELNO_USER_DIR", "./user"}}, {}, {"KELNO_USER_DIR"}},
    {"a missing user folder", {{"KELNO_USER_DIR", "{tmp}missing/"}}, {}, {"KELNO_USER_DIR"}},
    {"an unknown start word", {{"KELNO_START", "maybe"}}, {}, {"KELNO_START"}},
    {"start words are lower case", {{"KELNO_START", "Offline"}}, {}, {"KELNO_START"}},
    {"headless yes", {{"KELNO_HEADLESS", "yes"}}, {}, {"KELNO_HEADLESS"}},
    {"bad values leave the good ones alone",
     {{"KELNO_LOGIN_PORT", "0"},
      {"KELNO_LOGIN_HOSTS", "x,y"},
      {"KELNO_START", "sideways"},
      {"KELNO_HEADLESS", "1"}},
     {.hosts = {"x", "y"}, .headless = true},
     {"KELNO_START", "KELNO_LOGIN_PORT"}},
};

// All rows share one temporary folder, but each gets a fresh environment and a fresh log capture,
// so a row can be added or moved without affecting the others.
TEST(PlatformSettings, GoodValuesAreTakenAndABadOneLogsOneLineAndKeepsItsDefault) {
    testing_support::TempDir tmp;
    // These writes give the rows an existing data folder, an existing user folder and a plain file
    // where a folder is wanted. Nothing creates "{tmp}missing", which the rows for missing folders
    // depend on.
    tmp.write("data/Default.png", "png");
    tmp.write("user/.keep", "");
    tmp.write("file.txt", "not a folder");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Assigning the whole map drops the variables of the row before.
        environment = {{"HOME", "/home/tester"}};
        for (const auto& [name, value] : c.variables) environment[name] = expand(value, tmp.path());
        testing_support::LogCapture log;
        const PlatformSettings settings = readPlatformSettings(fakeLookup, kBuiltIn);

        // The expected folder may hold the marker too; a path without it comes back unchanged.
        EXPECT_EQ(settings.dataFolder, expand(c.expected.dataFolder, tmp.path()));
        EXPECT_EQ(settings.userFolder, expand(c.expected.userFolder, tmp.path()));
        EXPECT_EQ(settings.start, c.expected.start);
        EXPECT_EQ(settings.loginHosts, c.expected.hosts);
        EXPECT_EQ(settings.loginPort, c.expected.port);
        EXPECT_EQ(settings.headless, c.expected.headless);
        EXPECT_EQ(settings.displayNamed, c.expected.display);
        EXPECT_EQ(settings.videoDriverNamed, c.expected.videoDriver);

        // The count for this channel is compared with the count for all channels, so a line logged
        // elsewhere fails the row as well.
        const std::vector<std::string> lines = log.texts("platform");
        EXPECT_EQ(log.texts().size(), lines.size()) << "every line on the platform channel";
        EXPECT_EQ(lines.size(), c.refused.size());
        // The loop below uses one index for both lists, so unequal lengths would run past the end
        // of one. Moving on, rather than asserting, lets the remaining rows still run.
        if (lines.size() != c.refused.size()) continue;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].find(c.refused[i]), std::string::npos) << lines[i];
            // Matters for the row whose host is "a\nb": a refused value copied raw into the
            // message would split it in two.
            EXPECT_EQ(lines[i].find('\n'), std::string::npos) << "one line, even for a value with a newline";
        }
    }
    // The map outlives the test, so it is emptied for whichever test runs next.
    environment.clear();
}

TEST(PlatformSettings, WithoutAHomeTheUserFolderIsLeftToTheEngineUnlessOneIsGiven) {
    testing_support::TempDir tmp;
    tmp.write("user/.keep", "");
    {
        // Both variables are set but relative, so neither can be used: the folder stays empty, and
        // one line covers the two of them.
        environment = {{"HOME", "relative/home"}, {"XDG_DATA_HOME", "also/relative"}};
        testing_support::LogCapture log;
        const PlatformSettings settings = readPlatformSettings(fakeLookup, kBuiltIn);
        EXPECT_EQ(settings.userFolder, "");
        EXPECT_EQ(log.texts("platform").size(), 1u);
    }
    {
        // HOME is absent altogether, yet nothing is logged, since a folder given outright makes
        // the home unnecessary.
        environment = {{"KELNO_USER_DIR", tmp.path() + "user"}};
        testing_support::LogCapture log;
        const PlatformSettings settings = readPlatformSettings(fakeLookup, kBuiltIn);
        EXPECT_EQ(settings.userFolder, tmp.path() + "user/");
        EXPECT_TRUE(log.texts().empty());
    }
    {
        // A root data home still gives one slash between the parts.
        environment = {{"XDG_DATA_HOME", "/"}};
        EXPECT_EQ(readPlatformSettings(fakeLookup, kBuiltIn).userFolder, "/kelno/");
    }
    environment.clear();
}

// Compares the files themselves rather than path texts, because one program can be reached by
// several spellings.
TEST(PlatformSettings, TheProgramPathIsTheRunningProgramWhereverItWasStartedFrom) {
    const TString path = executablePath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(path.text()[0], '/');
    struct stat named {
    }, running{};
    ASSERT_EQ(::stat(path.text(), &named), 0);
    // stat follows the /proc/self/exe link, so this describes the running program and not the
    // link.
    ASSERT_EQ(::stat("/proc/self/exe", &running), 0);
    // An inode number is unique only within one device, so both numbers must match.
    EXPECT_EQ(named.st_ino, running.st_ino);
    EXPECT_EQ(named.st_dev, running.st_dev);
}

}  // namespace
}  // namespace platform_settings_test
