// Text and array instructions.
#include "vm/Interpreter.h"

namespace vm {

void addTextOperations(OpcodeOperation* table) {}

}  // namespace vm
