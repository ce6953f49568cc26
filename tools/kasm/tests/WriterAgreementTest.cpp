// The assembler writes what the script writer writes: for sources with opcodes below 200,
// functions before event functions and no universe-event handlers, saving the loaded bytes
// gives the assembled bytes back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/kasm/Kasm.h"
#include "tools/kasm/tests/KasmTestSupport.h"

#if __has_include("vm/TCompiledScript.h")
#include "vm/TCompiledScript.h"
// Picks which of two tests of the same name is built: the real comparison when the loader's header
// is found, a skipped one otherwise.
#define KASM_HAVE_LOADER 1
#endif

using namespace kasm_test;

namespace {

#ifdef KASM_HAVE_LOADER

// Loads the bytes into a fresh script and returns what that script saves. Both conversions pass
// the length explicitly, because bytecode may hold zero bytes that would cut a C string short.
std::string saveOfLoad(const std::string& bytes) {
    auto script = std::make_unique<TCompiledScript>(TString());
    script->loadCode(TString(bytes.data(), static_cast<int>(bytes.size())));
    TString saved = script->saveCode();
    return std::string(saved.text(), static_cast<size_t>(saved.length()));
}

TEST(KasmWriterAgreement, SavedLoadEqualsAssembled) {
    std::string manyStrings;
    // Makes 301 different strings, s0 to s300, so the source goes past the 256 values that a
    // one-byte index can tell apart.
    for (int i = 0; i <= 300; ++i) manyStrings += "pushs \"s" + std::to_string(i) + "\"\n";
    struct Case {
        const char* name;
        std::string source;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"numbers",
         "pushn 3\npushn -128\npushn 2.99995\npushn 0.5\npushn -1.25\npushn 32767\npushn -32768\n"
         "pushn 2147483647\npushn -2147483648\npushn 2147483647.00005\npushn 2147483648\npushn "
         "-2147483647.5\n"
         "pushn 1e20\npushn nan\npushn inf\npushn 0.3333333333\ncall 0\ncall 2\nloop 0"},
        {"functions and events",
         ".events playerenters mousedown 0x80000000\n.func \"public.fire\" f\n.func \"publicsoap.get\" f\n"
         ".func \"helper\" 0\n.func \"weapon.onFire\" f\npop\nf: .proc a b\nname \"a\"\nstr\nret"},
        {"jumps and scopes", "top: jt end\njfk top\nwith end\nforeach top\nendwith\njmp top\nend:"},
        {"fusible sequences stay as written",
         "pushn 5\nadd\nassign\nref\nstl 3\nname \"x\"\nmember\nref\nldl 1\ninc\npop\npushn 2\nelem\npushn "
         "1\nlt"},
        {"a call group", "mark\npushs \"world\"\ncallf \"greet\"\npop\nthis\ncallm \"f\""},
        {"string index widths", manyStrings},
    };
    for (const Case& c : cases) {
        std::string bytes = assembleOk(c.source);
        // Compared as hex so that a mismatch can be read byte by byte. EXPECT_EQ does not stop the
        // test, so the remaining cases still run and the name tells which one differed.
        EXPECT_EQ(hex(saveOfLoad(bytes)), hex(bytes)) << c.name;
    }
    // A fused ref + stl is written back as the two commands.
    EXPECT_EQ(hex(codeOf("ref\nstl 3")), "2F 2D F3 03");
}

#else

// Keeps the test in the report as skipped rather than letting it vanish from a build without the
// loader.
TEST(KasmWriterAgreement, SavedLoadEqualsAssembled) {
    GTEST_SKIP() << "vm/ has no script loader; the writer cannot be compared";
}

#endif

}  // namespace
