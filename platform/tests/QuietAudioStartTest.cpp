// The system's sound device opened on a machine without one: the program prints its own one line
// and nothing of what the sound libraries would say. The opening runs in a fresh process (a
// death test of the re-executing style), since OpenAL reads its log level once per process.
// ALSA is given an empty configuration and OpenAL only its ALSA backend, so that no device opens
// on a machine with a sound card either.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Log.h"
#include "platform/SoundEffectEngine.h"

namespace quiet_audio_start_test {

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(QuietAudioStart, NoDevicePrintsTheClientsOneLineAndNothingOfTheLibraries) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ScopedEnv drivers("ALSOFT_DRIVERS", "alsa");
    const ScopedEnv alsaConfig("ALSA_CONFIG_PATH", "/dev/null");
    // Both streams of the child are looked at: its log goes to standard output, the libraries
    // write to standard error.
    EXPECT_EXIT(
        {
            // What the test program printed before goes out first, to where it was going.
            std::fflush(stdout);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            setLogToConsole(true);
            const int code = effectEngineInit(0);
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(code == kEffectNoDevice ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        ::testing::Eq(std::string("No audio output device: sounds and music stay silent\n")));
}

}  // namespace quiet_audio_start_test
