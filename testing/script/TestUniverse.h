// A fresh script universe for one test, current while it is open.
//
// open() puts the current universe aside (usually there is none) and makes a new one current,
// with the given machine as its running machine. close() deletes it while it is current, as the
// objects dying with it expect, and puts back the universe that was put aside when that one still
// exists. The destructor closes a universe that is still open, so a fixture that needs nothing done
// after the universe is gone need not call close() itself.
#pragma once

class TScriptMachine;
class TScriptUniverse;

namespace testing_support {

class TestUniverse {
public:
    TestUniverse() = default;
    ~TestUniverse();
    TestUniverse(const TestUniverse&) = delete;
    TestUniverse& operator=(const TestUniverse&) = delete;

    // The new current universe; it owns the machine (null: no machine). An open universe is
    // closed first.
    TScriptUniverse* open(TScriptMachine* machine = nullptr);
    // Nothing when none is open.
    void close();
    // Hands the open universe over to a test that deletes it itself; nothing is put back then.
    TScriptUniverse* release();

    TScriptUniverse* get() const { return universe_; }

private:
    TScriptUniverse* previous_ = nullptr;
    TScriptUniverse* universe_ = nullptr;
};

}  // namespace testing_support
