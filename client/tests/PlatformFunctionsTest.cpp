// The client's script functions over the platform, called through their entries in the global
// table: the fixed facts, the desktop leftovers, the path selection's counter, the image picker,
// the pacing of opened URLs, and freeing a file's cached image and sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hooks.h"
#include "client/PlatformFunctions.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "graphics/ImageCache.h"
#include "scriptlib/tests/LibraryTestSupport.h"
#include "testing/ControllableClock.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/graphics/MemoryBitmaps.h"

// Everything below is local to this file (the tests build in unity batches).
namespace client_platform_functions_test {

namespace {

using library_test::callGlobal;
using library_test::callText;
using library_test::num;
using library_test::text;
using library_test::whole;

// Calls the platform functions and reads the platform variables by their script names, first
// without a host and then with a recorder in its place. The recorder is host and shell in one and
// writes down each request as a line of text, so a test compares what was asked and in which
// order. A ScopedSeam installs it for the rest of a test; before that line the functions give
// their answers for a missing host. The time comes from a clock the tests set by hand, which makes
// the pacing of URLs exact.
double readGlobal(const char* name) {
    TScriptProperty* entry = library_test::globalEntry(name);
    EXPECT_NE(entry, nullptr) << name;
    return entry ? entry->readFloat(nullptr) : -1;
}

// What the host and the shell were asked, in order.
struct Recorder final : HostProgram, PlatformShell {
    void openURL(const TString& url, bool) override { calls.push_back("open " + library_test::str(url)); }
    void openURLInWindow(const TString& url, int width, int height) override {
        calls.push_back("window " + library_test::str(url) + " " + std::to_string(width) + "x" +
                        std::to_string(height));
    }
    int isApplicationActive() override { return active; }
    bool selectPath(const TString& name, const char* path) override {
        calls.push_back("path " + library_test::str(name) + " " + path);
        return false;
    }
    bool isImagePickerSourceAvailable(const TString& source) override { return source == TString("camera"); }
    void openImagePicker(const TString& source, bool allowEditing) override {
        calls.push_back("picker " + library_test::str(source) + (allowEditing ? " editing" : ""));
    }
    void freeSoundResource(const TString& file) override {
        calls.push_back("free sound " + library_test::str(file));
    }

    std::vector<std::string> calls;
    int active = 1;
};

// The time of the last opened URL outlives a test, so the pacing is reset on both sides: an
// earlier test cannot hold back the first URL here, and these clock values do not reach later
// tests.
class PlatformFunctions : public ::testing::Test {
protected:
    PlatformFunctions() { resetUrlPacing(); }
    ~PlatformFunctions() override { resetUrlPacing(); }

    Recorder recorder;
    // Puts the host state back after each test, so the hostedMode set in one of them does not
    // carry over.
    ScopedValue<HostState> platform_{hostState()};
    testing_support::ControllableClock clock{5000.0};
};

TEST_F(PlatformFunctions, FixedFactsAndDesktopLeftovers) {
    EXPECT_EQ(callText("getPlatform", {}), "iphone");
    EXPECT_DOUBLE_EQ(readGlobal("kelnoversion"), 5.22);
    EXPECT_EQ(readGlobal("isopengl"), 1);
    EXPECT_EQ(readGlobal("isapplicationactive"), 1) << "no host hook: active";
    EXPECT_EQ(readGlobal("iskelno3d"), 0);
    // The same variable now reads 1: it follows hostedMode and is not a fixed fact like the
    // platform's name.
    hostState().hostedMode = true;
    EXPECT_EQ(readGlobal("iskelno3d"), 1);
    EXPECT_FALSE(callGlobal("isfullscreenmode", {}).asBool()) << "no main window";
    callGlobal("Zerazuzev_setFullscreen", {whole(1)});
    EXPECT_FALSE(callGlobal("isfullscreenmode", {}).asBool()) << "a desktop window stays as it is";
    EXPECT_FALSE(callGlobal("Zerazuzev_openExternalPM", {library_test::obj(nullptr)}).asBool());
    EXPECT_FALSE(callGlobal("Zerazuzev_openExternalOptions", {}).asBool());
    callGlobal("Zerazuzev_startOfflineMode", {});
    callGlobal("switchToOpenGL", {});
    callGlobal("switchToDirectX", {});
    ScopedValue<TString> program(programPath);
    programPath = "/opt/kelno/";
    EXPECT_EQ(callText("Zerazuzev_getInstallationPath", {}), "/opt/kelno/");

    // From here a host is present and its answer replaces the default: the variable that read 1
    // above now reads 0. Reading it must not ask the host for anything else.
    ScopedSeam<HostProgram> host(recorder);
    recorder.active = 0;
    EXPECT_EQ(readGlobal("isapplicationactive"), 0);
    EXPECT_TRUE(recorder.calls.empty()) << ::testing::PrintToString(recorder.calls);
}

TEST_F(PlatformFunctions, EveryPathSelectionCountsAndGivesNullWithoutAHost) {
    // The counter belongs to the process and other tests may have raised it, so only differences
    // are compared.
    const int32_t before = pathSelectionCount();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(callGlobal("Zerazuzev_selectPath", {text("/home")}).asObject(), nullptr);
    EXPECT_EQ(pathSelectionCount(), before + 3);
    ScopedSeam<HostProgram> host(recorder);
    callGlobal("Zerazuzev_selectPath", {text("/srv")});
    // The object's name carries the count as it stood before this call. Starting from 0, the three
    // calls without a host use up 0 to 2, and this one asks for PathSelectObject3.
    EXPECT_EQ(recorder.calls,
              std::vector<std::string>{"path PathSelectObject" + std::to_string(before + 3) + " /srv"});
}

TEST_F(PlatformFunctions, TheImagePickerIsTheShells) {
    ScopedSeam<PlatformShell> shell(recorder);
    // The source name is passed on as it is, and the second argument decides about editing: 1 adds
    // " editing" to the line, 0 leaves it out.
    callGlobal("selectImageForUpload", {text("camera"), whole(1)});
    callGlobal("selectImageForUpload", {text("all"), whole(0)});
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"picker camera editing", "picker all"}));
    EXPECT_TRUE(callGlobal("isImageSourceSupported", {text("camera")}).asBool());
    EXPECT_FALSE(callGlobal("isImageSourceSupported", {text("savedphotos")}).asBool());
}

TEST_F(PlatformFunctions, URLsOpenAtMostOneASecondAndTheRestAreLoggedOnce) {
    ScopedSeam<HostProgram> host(recorder);
    testing_support::LogCapture log;
    struct Step {
        double at;
        const char* function;
        const char* url;
    };
    // The first URL opens at 5000.0, so 5000.2 and 5000.9 are refused. 5001.0 is exactly one
    // second later and opens, which shows that refused calls do not extend the wait. 5001.5 is
    // half a second after that and is refused; 5003.0 opens. Both functions share one pace:
    // openurl2 is held back by an earlier openurl.
    const Step steps[] = {
        {5000.0, "openurl", "https://a.example/"},  {5000.2, "openurl", "https://b.example/"},
        {5000.9, "openurl2", "https://c.example/"}, {5001.0, "openurl2", "https://d.example/"},
        {5001.5, "openurl", "https://e.example/"},  {5003.0, "openurl", "https://f.example/"},
    };
    for (const Step& step : steps) {
        clock.setAbsoluteTime(step.at);
        if (std::string(step.function) == "openurl")
            callGlobal("openurl", {text(step.url)});
        else
            callGlobal("openurl2", {text(step.url), whole(300), whole(200)});
    }
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"open https://a.example/", "window https://d.example/ 300x200",
                                        "open https://f.example/"}));
    // Four URLs were not needed for two lines: the refusals at 5000.2 and 5000.9 form one run with
    // one line, the URL opened at 5001.0 ends it, and the refusal at 5001.5 starts the next.
    EXPECT_EQ(
        log.texts("scripts"),
        (std::vector<std::string>{"A script opened URLs faster than one a second: the rest are not opened",
                                  "A script opened URLs faster than one a second: the rest are not opened"}))
        << "once per run of refusals";
}

TEST_F(PlatformFunctions, FreeingAFileDropsItsCachedImageAndItsSound) {
    testing_support::MemoryBitmaps bitmaps;
    bitmaps.add("a.png", testing_support::MemoryBitmaps::solid(4, 4, 0xff0000ffu));
    // Reading the size loads the image into the cache. Without this there would be nothing to
    // drop, and the count taken next would not be a baseline.
    ASSERT_EQ(getImageSize("a.png").x, 4);
    const int loads = bitmaps.loads("a.png");
    const uint32_t generation = imageSizeGeneration();
    ScopedSeam<PlatformShell> shell(recorder);
    // The name is given in capitals on purpose: the image cached as a.png is dropped all the same,
    // while the shell gets the name for the sound exactly as written.
    callGlobal("freeFileResources", {text("A.PNG")});
    EXPECT_NE(imageSizeGeneration(), generation) << "a kept texture is looked up anew";
    // Has to come before the count of loads: the file is read again when its size is next asked
    // for.
    EXPECT_EQ(getImageSize("a.png").x, 4);
    EXPECT_EQ(bitmaps.loads("a.png"), loads + 1) << "read again";
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"free sound A.PNG"});
    // Takes the image out of the cache again, so that later tests do not find a picture that came
    // from this test's bitmaps.
    removeTexture("a.png");
}

}  // namespace

}  // namespace client_platform_functions_test
