/*
 * Hands each call to a fresh Assembler or Disassembler object, which serves one run and is then
 * dropped.
 */
#include "tools/kasm/Kasm.h"

#include "tools/kasm/Assembler.h"
#include "tools/kasm/Disassembler.h"

namespace kasm {

AssembleResult assemble(std::string_view text, std::string_view fileName) {
    return Assembler(fileName).run(text);
}

std::string disassembleRaw(std::string_view bytes) {
    return Disassembler(bytes).run();
}

}  // namespace kasm
