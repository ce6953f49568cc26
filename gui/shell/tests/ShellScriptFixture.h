// The shell's script tests: kasm programs run as a protected object's code in the shared script
// world, which make controls by class name, call their methods and write and read their members
// through global variables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "vm/tests/InterpTestSupport.h"

namespace shell_script_test {

class ShellScriptFixture : public vm_test::InterpFixture {
protected:
    ShellScriptFixture() { runner->setProtectedObject(1); }
    void runScript(const std::string& statements) { ASSERT_EQ(run(statements + "\nret"), 3); }
    // A new object of the class in the global variable `name`.
    static std::string make(const char* name, const char* className) {
        return std::string("pushs \"") + name + "\"\npushs \"" + className + "\"\nnew\npop\n";
    }
    // A method of the global object `object`; the arguments are pushed last one first.
    static std::string call(const char* object, const char* method, const std::string& argumentPushes = "") {
        return "mark\n" + argumentPushes + "name \"" + object + "\"\nobj\ncallm \"" + method + "\"\n";
    }
    // The result of a method kept in the global variable `into`.
    static std::string keep(const char* into, const char* object, const char* method,
                            const std::string& argumentPushes = "") {
        return std::string("name \"") + into + "\"\n" + call(object, method, argumentPushes) + "assign\n";
    }
    static std::string assign(const char* object, const char* member, const std::string& push) {
        return std::string("name \"") + object + "\"\nobj\npushs \"" + member + "\"\nmember\n" + push +
               "\nassign\n";
    }
    // The member's value as a text, left on the stack.
    static std::string read(const char* object, const char* member) {
        return std::string("name \"") + object + "\"\nobj\npushs \"" + member + "\"\nmember\nstr\n";
    }
};

}  // namespace shell_script_test
