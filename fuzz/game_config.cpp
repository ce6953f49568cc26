// The options file and the stored passwords, both files anyone may edit: any bytes load as
// "game_config.txt", and two saves after it write the same bytes; the same bytes read as a
// stored password give a text, never a crash.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "base/TString.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "client/settings/TControlBinding.h"
#include "fuzz/FuzzSupport.h"
#include "startup/Startup.h"

namespace {

std::string savedFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        installEngine();
        // A fixed key: the device digest would read files on every input.
        setPasswordStoreKey("fuzz-key");
        return true;
    }();
    (void)installed;

    const std::string path = fuzz_support::writeScratchFile("user/game_config.txt", data, size);
    resetClientOptions();
    removeAllControlBindings();
    initDefaultControlBindings();
    readGameConfig();
    if (!writeGameConfig()) fuzz_support::fail("first save failed", "");
    const std::string first = savedFile(path);
    readGameConfig();
    if (!writeGameConfig()) fuzz_support::fail("second save failed", "");
    const std::string second = savedFile(path);
    if (first != second) fuzz_support::fail("two saves differ", first + "\n----\n" + second);

    const TString plain = unscramblePassword(fuzz_support::toText(data, size));
    if (plain.length() > maxStoredPasswordLength)
        fuzz_support::fail("a stored password read back too long", "");
    return 0;
}
