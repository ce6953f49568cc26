// The preference variables as scripts reach them: by name through the global table, with the
// setters' side effects on the host, the local player, the microphone and the universe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/settings/PreferenceVariables.h"
#include "client/settings/tests/OptionsTestSupport.h"
#include "script/TEventObject.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/vm/VmTestWorld.h"

namespace {

using options_test::bytes;
using options_test::str;

// Gives null for a name the table does not hold. The assign helpers check for that, while readText
// and readNumber dereference the result at once, so read only names that are known to exist.
TScriptProperty* variable(const std::string& name) {
    return TScriptUniverseProperties::get()->findProperty(str(name));
}

// Writes go to the universe, as a script's assignment to a global variable does.
void assign(const std::string& name, const std::string& text) {
    TScriptProperty* entry = variable(name);
    // ASSERT_NE leaves this helper only: after an unknown name the failure is recorded and the
    // calling test goes on with its next line.
    ASSERT_NE(entry, nullptr) << name;
    entry->writeString(currentUniverse, str(text));
}
// Whole numbers such as 33 or the literal 0 land here too, because the standard conversion to
// double is preferred over the user-defined one to std::string.
void assign(const std::string& name, double value) {
    TScriptProperty* entry = variable(name);
    ASSERT_NE(entry, nullptr) << name;
    entry->writeFloat(currentUniverse, value);
}
std::string readText(const std::string& name) {
    return bytes(variable(name)->readString(currentUniverse));
}
double readNumber(const std::string& name) {
    return variable(name)->readFloat(currentUniverse);
}

// Records every event triggered on the universe: its name and its parameters' texts.
class RecordingEvents : public TEventObject {
public:
    // An event without parameters may pass null and is then recorded as its name alone. A style
    // change, for example, becomes {"onDefaultStyleChanges", "Toon.wba"}.
    void dispatchEvent(const TString& eventName, TKelnoVar* params) override {
        std::vector<std::string> event{bytes(eventName)};
        for (int i = 0; params && i < params->getArraySize(); ++i)
            event.push_back(bytes(params->getArrayCellString(i)));
        events.push_back(event);
    }
    std::vector<std::vector<std::string>> events;
};

class PreferenceVariables : public options_test::SettingsFixture {
protected:
    PreferenceVariables() {
        active_ = this;
        TScriptState* state = world.universe()->createScriptState();
        universeEvents = new RecordingEvents;
        // The state's own event object is deleted before the recorder takes its place. The fixture
        // never deletes the recorder; universeEvents is kept only to look at what was recorded.
        delete state->eventObject;
        state->eventObject = universeEvents;
    }
    ~PreferenceVariables() override { active_ = nullptr; }

    struct RecordingHost : HostProgram {
        void setWindowMode(const TString& mode) override { active_->windowCalls.push_back(mode.text()); }
        void setFullScreenMode(const TString& mode) override {
            active_->fullScreenCalls.push_back(mode.text());
        }
    } host_;
    // Declared after host_, which it refers to: members are destroyed in reverse order, so the
    // seam is gone before the recorder is.
    ScopedSeam<HostProgram> hostSeam_{host_};

    // Counts the marks of the local player's options attribute.
    struct MarkCounter final : SettingsLocalPlayer {
        void markOptionsChanged() override { ++active_->marks; }
    };

    // Nested structs have no pointer to the fixture around them, so the recorders reach its lists
    // through this static. It is set in the constructor's body and cleared in the destructor's; a
    // recorder called outside that span would dereference null.
    static inline PreferenceVariables* active_ = nullptr;
    testing_support::VmTestWorld world;
    RecordingEvents* universeEvents = nullptr;
    std::vector<std::string> windowCalls;
    std::vector<std::string> fullScreenCalls;
    int marks = 0;

private:
    // Must stay ahead of player_, which is built from it and has to be destroyed first.
    MarkCounter counter_;
    ScopedSeam<SettingsLocalPlayer> player_{counter_};
};

TEST_F(PreferenceVariables, AllFortySixAreFoundIgnoringCaseWithTheirLetters) {
    // Stops the test on a wrong count, which also keeps the index 45 below within the array.
    ASSERT_EQ(preferenceVariableCount, 46);
    for (const PreferenceVariableName& v : preferenceVariableNames) {
        std::string upper = v.name;
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values other than EOF, which a plain char may hold.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        TScriptProperty* entry = variable(upper);
        ASSERT_NE(entry, nullptr) << v.name;
        EXPECT_EQ(entry->typeLetter, v.typeLetter) << v.name;
        EXPECT_TRUE(entry->getter) << v.name;
    }
    // Pins the two ends of the table, so a change of order there shows up even when the count
    // stays 46.
    EXPECT_STREQ(preferenceVariableNames[0].name, "kelnoplugincookie");
    EXPECT_STREQ(preferenceVariableNames[45].name, "$pref::Interior::lockArrays");
}

TEST_F(PreferenceVariables, PluginVariablesReadEmptyAndCannotBeWritten) {
    EXPECT_FALSE(variable("kelnoplugincookie")->setter);
    EXPECT_FALSE(variable("iskelnoplugin")->setter);
    // With no setter both writes must be dropped without harm: the text still reads empty and the
    // number still reads 0.
    assign("kelnoplugincookie", "abc");
    assign("iskelnoplugin", 1);
    EXPECT_EQ(readText("kelnoplugincookie"), "");
    EXPECT_EQ(readNumber("iskelnoplugin"), 0);
}

TEST_F(PreferenceVariables, PlainVariablesReadAndWriteTheirOptions) {
    assign("$pref::Audio::sfxvolume", 33);
    assign("$pref::Video::visibleDistance", 0.5);
    assign("$pref::Kelno::defaultfontname", "Mono");
    assign("$pref::Input::mouseSensitivity", 3);
    EXPECT_EQ(clientOptions().sfxVolume, 33);
    // Exact comparison works because 0.5 and 3 have exact float forms; a value such as 0.1 would
    // differ between double and float.
    EXPECT_EQ(clientOptions().visibleDistance, 0.5f);
    EXPECT_EQ(bytes(clientOptions().defaultFontName), "Mono");
    EXPECT_EQ(clientOptions().mouseSensitivity, 3.0f);
    // Nothing above assigns these two, so they show the values that the fixture's reset of the
    // options leaves behind.
    EXPECT_EQ(readNumber("$pref::Kelno::fixedudpport"), 14899);
    EXPECT_EQ(readText("$pref::Video::screenShotFormat"), "PNG");
}

TEST_F(PreferenceVariables, WindowModesAreNormalisedBeforeTheHostHearsOfThem) {
    struct Case {
        const char* text;
        const char* stored;
        bool calls;
    };
    // The rows depend on their order. "1024" lacks a second number, so it must leave the
    // "1024x768" of the row before it and make no host call. Words in place of numbers become -1
    // each, and the host still hears of them.
    const Case cases[] = {
        {"1024 x 768", "1024x768", true},
        {"1024", "1024x768", false},
        {"800,600", "800x600", true},
        {"wide x tall", "-1x-1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The lists grow with each host call, so they are emptied for every row; otherwise
        // "800,600" would also see the call made for "1024 x 768".
        windowCalls.clear();
        fullScreenCalls.clear();
        assign("$pref::Video::windowMode", c.text);
        assign("$pref::Video::fullScreenMode", c.text);
        EXPECT_EQ(bytes(clientOptions().windowMode), c.stored);
        EXPECT_EQ(bytes(clientOptions().fullScreenMode), c.stored);
        const std::vector<std::string> expected =
            c.calls ? std::vector<std::string>{c.stored} : std::vector<std::string>{};
        EXPECT_EQ(windowCalls, expected);
        EXPECT_EQ(fullScreenCalls, expected);
    }
}

TEST_F(PreferenceVariables, TheMicrophoneVolumeFactorIsClamped) {
    // The stored factor stays within 1 to 100: 0 and -5 become 1, and 1000 becomes 100. Only the
    // first element names std::pair, as the list's element type is deduced from it.
    for (auto [value, stored] : {std::pair{0, 1}, {100, 100}, {1000, 100}, {-5, 1}, {50, 50}}) {
        assign("$pref::Audio::microvolumefactor", value);
        EXPECT_EQ(clientOptions().microVolumeFactor, stored) << value;
    }
}

TEST_F(PreferenceVariables, ANewGuiStyleIsAnnouncedOnlyWhenItsTextChanges) {
    assign("$pref::Video::defaultguistyle", "toon.wba");
    // The reset options already hold "toon.wba", so this write changes nothing. The next one
    // differs only in the case of one letter and still counts as a change.
    EXPECT_TRUE(universeEvents->events.empty());
    assign("$pref::Video::defaultguistyle", "Toon.wba");
    ASSERT_EQ(universeEvents->events.size(), 1u);
    EXPECT_EQ(universeEvents->events[0], (std::vector<std::string>{"onDefaultStyleChanges", "Toon.wba"}));

    // Without a universe there is nobody to tell, but the new style must still be stored. The
    // pointer is put back by hand before the checks, and the event count stays at 1.
    TScriptUniverse* saved = currentUniverse;
    currentUniverse = nullptr;
    variable("$pref::Video::defaultguistyle")->writeString(nullptr, "blue.wba");
    currentUniverse = saved;
    EXPECT_EQ(bytes(clientOptions().defaultGuiStyle), "blue.wba");
    EXPECT_EQ(universeEvents->events.size(), 1u);
}

TEST_F(PreferenceVariables, AttributeOptionsMarkTheLocalPlayerOnceWhenTheyChange) {
    assign("$pref::Kelno::notoalls", 0);
    EXPECT_EQ(marks, 0);  // its value already
    assign("$pref::Kelno::notoalls", 1);
    EXPECT_EQ(marks, 0);  // no local player
    EXPECT_TRUE(clientOptions().noToAlls);

    // From here a change has a player to mark. Turning notoalls back to 0 gives the first mark,
    // and repeating the 0 gives none.
    world.setLocalPlayer(world.addPlayer("me"));
    assign("$pref::Kelno::notoalls", 0);
    EXPECT_EQ(marks, 1);
    assign("$pref::Kelno::notoalls", 0);
    EXPECT_EQ(marks, 1);

    assign("$pref::Kelno::nomassmessages", 1);
    assign("$pref::Kelno::dontconnectlevels", 1);
    assign("$pref::Kelno::notoalls", 1);
    assign("$pref::Audio::voicevolume", 0);
    // One earlier mark plus one for each of the four changes above. The attribute's 15 is 1 + 2 +
    // 4 + 8, with three flags on and the voice volume at 0.
    EXPECT_EQ(marks, 5);
    EXPECT_EQ(optionsAttributeValue(), 15);
}

TEST_F(PreferenceVariables, NoUdpAndTheMicrophoneWithTheHandheldsSoundLayer) {
    ScopedSeam<SettingsSound> handheld;
    // Set directly in the options, so that no setter's side effect disturbs the starting state.
    // Writing 0 to noudp must then leave the microphone on.
    clientOptions().noUdp = false;
    clientOptions().microOn = true;
    assign("$pref::Kelno::noudp", 0);
    EXPECT_TRUE(clientOptions().microOn);

    clientOptions().microOn = false;
    assign("$pref::Kelno::noudp", 1);
    EXPECT_TRUE(clientOptions().noUdp);
    EXPECT_FALSE(clientOptions().microOn);

    // The default start cannot capture and switches the option off: noudp stays.
    assign("$pref::Audio::microon", 1);
    EXPECT_FALSE(clientOptions().microOn);
    EXPECT_TRUE(clientOptions().noUdp);
}

TEST_F(PreferenceVariables, WithACapturingMicrophoneTheLastOneSetWins) {
    struct CapturingMicrophone final : SettingsSound {
        void startMicrophone() override { capturing = true; }
        void stopMicrophone() override { capturing = false; }
        bool capturing = false;
    } microphone;
    // The microphone is declared first so that it outlives the seam that refers to it.
    ScopedSeam<SettingsSound> sound(microphone);

    assign("$pref::Audio::microon", 1);
    EXPECT_TRUE(microphone.capturing);
    EXPECT_TRUE(clientOptions().microOn);
    EXPECT_FALSE(clientOptions().noUdp);

    // Turning noudp on has to stop the running capture as well as clear the option, which is why
    // both are checked.
    assign("$pref::Kelno::noudp", 1);
    EXPECT_TRUE(clientOptions().noUdp);
    EXPECT_FALSE(clientOptions().microOn);
    EXPECT_FALSE(microphone.capturing);
}

}  // namespace
