// An object's script end to end: it handles "created" (where it sets a 1 s timeout), "istimeout"
// and a named event, reporting each to the recording native rec. tick() adds 0.05 s of script
// time and runs the universe's pass.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "vm/tests/ScriptStateTestSupport.h"

namespace {

std::vector<std::string>& recorded() {
    static std::vector<std::string> list;
    return list;
}

// rec(X): every argument in one value; one line per call.
TNativeValue rec(std::span<const TNativeValue> args) {
    std::string line;
    if (!args.empty() && args[0].object) line = args[0].object->readString().text();
    recorded().push_back(line);
    return TNativeValue();
}

constexpr const char* demo = R"(
            pushn 0
            ret
  created:  mark
            pushs "created"
            callf "rec"
            pop
            thiso
            pushs "timeout"
            member
            pushn 1
            assign
            pushn 0
            ret
  timeout:  mark
            pushs "timeout"
            callf "rec"
            pop
            pushn 0
            ret
  greet:    mark
            params
            pushn 0
            elem
            pushs "greet"
            callf "rec"
            pop
            pushn 0
            ret
  .func "onCreated" created
  .func "onTimeout" timeout
  .func "onGreet" greet
)";

class EventsDemo : public vm_test::StateFixture {
protected:
    EventsDemo() {
        if (!TScriptUniverseProperties::get()->findProperty("rec")) new TScriptProperty("rec", 'v', "X", rec);
        recorded().clear();
    }
};

TEST_F(EventsDemo, CreatedTimeoutAndANamedEvent) {
    TKelnoVar* o = objectWithCode("demo", demo);
    tick();
    EXPECT_EQ(recorded(), (std::vector<std::string>{"created"}));

    TKelnoVar* params = TKelnoVar::create(TString());
    params->insertArrayCellString(-1, "bob");
    o->receiveEvent(TString(), TString("greet"), params);
    delete params;
    tick();
    EXPECT_EQ(recorded(), (std::vector<std::string>{"created", "greet,bob"}));

    // The timeout was set on the first tick: 1 s is 20 ticks later.
    tick(18);
    EXPECT_EQ(recorded().size(), 2u);
    tick();
    EXPECT_EQ(recorded(), (std::vector<std::string>{"created", "greet,bob", "timeout"}));
    tick(40);
    EXPECT_EQ(recorded().size(), 3u);
}

}  // namespace
