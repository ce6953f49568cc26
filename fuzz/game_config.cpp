// The options file and the stored passwords, both files anyone may edit: any bytes load as
// "game_config.txt", and once saved and loaded again, two saves write the same bytes; the same bytes read as
// a stored password give a text, never a crash.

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
    // The first save may still drop what the input held but the client does not keep (a
    // binding to an unknown key that another such line displaced); from then on the file is the
    // client's own, and loading and saving it again must give the same bytes.
    readGameConfig();
    if (!writeGameConfig()) fuzz_support::fail("first save failed", "");
    readGameConfig();
    if (!writeGameConfig()) fuzz_support::fail("second save failed", "");
    const std::string second = savedFile(path);
    readGameConfig();
    if (!writeGameConfig()) fuzz_support::fail("third save failed", "");
    const std::string third = savedFile(path);
    if (second != third) fuzz_support::fail("two saves differ", second + "\n----\n" + third);

    const TString plain = unscramblePassword(fuzz_support::toText(data, size));
    if (plain.length() > maxStoredPasswordLength)
        fuzz_support::fail("a stored password read back too long", "");
    return 0;
}
