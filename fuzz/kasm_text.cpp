// Assembler text of any shape: assembling must end with bytes or one error, never a crash.
// What assembles must also survive the raw disassembly.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/kasm/Kasm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kasm::AssembleResult result = kasm::assemble(text, "fuzz");
    if (result.ok) (void)kasm::disassembleRaw(result.bytes);
    return 0;
}
