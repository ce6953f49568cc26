// The options file: what each line does to the options on load, and what a save writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "base/TStringList.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/TControlBinding.h"
#include "client/settings/tests/OptionsTestSupport.h"
#include "graphics/hooks.h"
#include "testing/ScopedSeam.h"

namespace {

using options_test::bytes;
using options_test::str;

// The bytes are taken as they are, so a fixture's line ends reach the loader unchanged.
std::string fixture(const std::string& name) {
    return testing_support::readFileBytes(std::string(KELNO_TEST_SOURCE_DIR) + "/fixtures/" + name);
}

class OptionsFile : public options_test::SettingsFixture {
protected:
    std::string saved() { return userFile("game_config.txt"); }
    // The saved file's value of a key ("<missing>" without such a line).
    std::string savedValue(const std::string& key) {
        // The first line with exactly this key wins, in the same letter case. "<missing>" keeps a
        // key without a line apart from a key whose line has an empty value.
        TStringList lines;
        lines.loadText(str(saved()));
        for (int i = 0; i < lines.count(); ++i)
            if (bytes(lines.getNameAt(i)) == key) return bytes(lines.getValueAt(i));
        return "<missing>";
    }
};

// One file and what it does. The optional before runs after the reset and ahead of the load, for
// cases that need options to differ from their defaults; nullptr there makes an empty function,
// which the loop skips.
struct LoadCase {
    const char* fixture;
    std::function<void(ClientOptions&)> before;
    std::function<void(const ClientOptions&)> check;
};

TEST_F(OptionsFile, EachFixtureLoadsByTheRulesOfItsKeys) {
    const LoadCase cases[] = {
        // Keys that are always read become false and -1 when missing, whatever they held.
        {"missing_always.txt",
         [](ClientOptions& o) {
             // All nine flags start as true, so a false afterwards must have been stored by the
             // load.
             o.fixedPort = o.waitVertical = o.limitNicknames = o.noMassMessages = o.dontSavePms = true;
             o.dontConnectLevels = o.noToAlls = o.dontLoadListHeads = o.dontSavePasswords = true;
         },
         [](const ClientOptions& o) {
             // The default port is 14899, so -1 shows that a file without the key still overwrites
             // the option.
             EXPECT_EQ(o.fixedUdpPort, -1);
             EXPECT_EQ(o.nicknameLimit, -1);
             for (bool flag : {o.fixedPort, o.waitVertical, o.limitNicknames, o.noMassMessages, o.dontSavePms,
                               o.dontConnectLevels, o.noToAlls, o.dontLoadListHeads, o.dontSavePasswords})
                 EXPECT_FALSE(flag);
             // "If set" keys that are missing keep their values.
             EXPECT_TRUE(o.noUdp);
             EXPECT_EQ(o.midiVolume, 40);
             EXPECT_EQ(bytes(o.defaultFontName), "Sans");
         }},
        {"musicon_false.txt", nullptr, [](const ClientOptions& o) { EXPECT_EQ(o.midiVolume, 0); }},
        {"musicon_then_volume.txt", nullptr,
         [](const ClientOptions& o) {
             EXPECT_EQ(o.midiVolume, 70);
             EXPECT_EQ(o.sfxVolume, 30);
         }},
        {"clamp_low.txt", nullptr,
         [](const ClientOptions& o) {
             EXPECT_EQ(o.microVolumeFactor, 1);
             EXPECT_EQ(o.defaultFontSize, 24);
         }},
        {"clamp_high.txt", nullptr,
         [](const ClientOptions& o) {
             // Out of range values are treated in two ways: the volume factor ends at a limit, 1
             // or 100, while the font size is back at its default of 24 in both clamp cases.
             EXPECT_EQ(o.microVolumeFactor, 100);
             EXPECT_EQ(o.defaultFontSize, 24);
         }},
        {"style_no_extension.txt", nullptr,
         [](const ClientOptions& o) { EXPECT_EQ(bytes(o.defaultGuiStyle), ""); }},
        {"style_extension.txt", nullptr,
         [](const ClientOptions& o) { EXPECT_EQ(bytes(o.defaultGuiStyle), "Blue.WBA"); }},
        {"key_case.txt", nullptr, [](const ClientOptions& o) { EXPECT_EQ(o.midiVolume, 100); }},
        {"flag_texts.txt", nullptr,
         [](const ClientOptions& o) {
             // Only "true" in any case and "1" count as set here; other text such as "yes" or "2"
             // clears the flag, and an empty value leaves it alone.
             EXPECT_TRUE(o.reverseStereo);        // "TRUE"
             EXPECT_TRUE(o.microOn);              // "1"
             EXPECT_FALSE(o.lockArrays);          // "yes"
             EXPECT_FALSE(o.noUdp);               // "2"
             EXPECT_TRUE(o.lightEffectsEnabled);  // empty: not set
         }},
        {"repeated_key.txt", nullptr, [](const ClientOptions& o) { EXPECT_EQ(o.sfxVolume, 10); }},
        {"crlf.txt", nullptr,
         [](const ClientOptions& o) {
             EXPECT_EQ(bytes(o.screenShotFormat), "JPG");
             EXPECT_EQ(bytes(o.windowMode), "1024x768");
         }},
        {"conversions.txt", nullptr,
         [](const ClientOptions& o) {
             EXPECT_EQ(o.midiVolume, 100);         // "abc": the default stays
             EXPECT_EQ(o.visibleDistance, -1.0f);  // "0.0"
             // Hexadecimal text is accepted for numbers: 0x3A is 58.
             EXPECT_EQ(o.fixedUdpPort, 0x3A);
             // Text values keep their outer spaces; the loader does not trim them.
             EXPECT_EQ(bytes(o.defaultFontName), " Sans ");
         }},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The options are shared by the whole program, so each case starts from the defaults
        // instead of what the case before left.
        resetClientOptions();
        if (c.before) c.before(clientOptions());
        writeUserFile("game_config.txt", fixture(c.fixture));
        readGameConfig();
        c.check(clientOptions());
    }
}

TEST_F(OptionsFile, BindingLinesReachTheKeyBindings) {
    // A binding line and an option line stand in one file to show that handling the first does not
    // stop the reading of the second. The arguments 0, 0 below are the action "up" and its slot 0,
    // taken from key0.
    writeUserFile("game_config.txt", "keyset_up_key0=W\nmidivolume=9\n");
    readGameConfig();
    ASSERT_NE(findControlBinding(0, 0), nullptr);
    EXPECT_EQ(findControlBinding(0, 0)->keycode, 'W');
    EXPECT_EQ(clientOptions().midiVolume, 9);
}

// A value that cannot be used keeps what the option or binding held and names key and value.
TEST_F(OptionsFile, BadValuesKeepTheDefaultAndSayWhichKey) {
    // One bad line, the complete log text it must cause, and the value that must survive. For
    // bindings the text depends on the slot: with a default it says that the default stays,
    // without one that the key stays unbound. The value is quoted without its outer spaces, as
    // with " Upp ".
    struct Row {
        std::string line;
        std::string logged;
        std::function<void(const ClientOptions&)> check;
    };
    // Longer than the log quotes: of these 200 characters the message shows the first 80 and then
    // "...".
    const std::string longValue(200, 'x');
    const Row rows[] = {
        {"keyset_right_key0=abc",
         "game_config.txt: keyset_right_key0 = \"abc\" is not a key name; the default binding stays",
         [](const ClientOptions&) {
             // Guards the dereference on the next line. A failure here leaves only this lambda,
             // and the loop goes on with the next row.
             ASSERT_NE(findControlBinding(3, 0), nullptr);
             EXPECT_EQ(findControlBinding(3, 0)->keycode, 39);
         }},
        {"keyset_up_key1= Upp ",
         "game_config.txt: keyset_up_key1 = \"Upp\" is not a key name; the key stays unbound",
         [](const ClientOptions&) { EXPECT_EQ(findControlBinding(0, 1), nullptr); }},
        {"midivolume=abc", "game_config.txt: midivolume = \"abc\" is not a number; the default stays",
         [](const ClientOptions& o) { EXPECT_EQ(o.midiVolume, 100); }},
        // Read even when missing ("always"): a bad value still keeps the default, not -1.
        {"fixedudpport=port", "game_config.txt: fixedudpport = \"port\" is not a number; the default stays",
         [](const ClientOptions& o) { EXPECT_EQ(o.fixedUdpPort, 14899); }},
        // No clamp runs on a value that was not taken.
        {"microvolumefactor=-",
         "game_config.txt: microvolumefactor = \"-\" is not a number; the default stays",
         [](const ClientOptions& o) { EXPECT_EQ(o.microVolumeFactor, 64); }},
        {"visibledistance3D=far",
         "game_config.txt: visibledistance3D = \"far\" is not a number; the default stays",
         [](const ClientOptions& o) { EXPECT_EQ(o.visibleDistance, 1000.0f); }},
        {"mousesensitivity=nan",
         "game_config.txt: mousesensitivity = \"nan\" is not a number; the default stays",
         [](const ClientOptions& o) { EXPECT_EQ(o.mouseSensitivity, 1.0f); }},
        {"fontsize=" + longValue,
         "game_config.txt: fontsize = \"" + std::string(80, 'x') + "...\" is not a number; the default stays",
         [](const ClientOptions& o) { EXPECT_EQ(o.defaultFontSize, 24); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        resetClientOptions();
        // Bindings are kept apart from the options, so resetting the options is not enough: each
        // row also needs the default bindings back before it loads.
        removeAllControlBindings();
        initDefaultControlBindings();
        writeUserFile("game_config.txt", row.line + "\n");
        log.clear();
        readGameConfig();
        row.check(clientOptions());
        // Comparing the whole list also proves that the bad line is reported once and that nothing
        // else is logged under "files".
        EXPECT_EQ(log.texts("files"), std::vector<std::string>{row.logged});
    }

    // The older file's lines name it.
    resetClientOptions();
    // With the newer file gone the loader turns to the older name, and the message has to follow
    // the file that was really read.
    std::remove(user.file("game_config.txt").c_str());
    writeUserFile("kelno4config.txt", "sfxvolume=loud\n");
    log.clear();
    readGameConfig();
    EXPECT_EQ(clientOptions().sfxVolume, 100);
    EXPECT_EQ(log.texts("files"),
              std::vector<std::string>{
                  "kelno4config.txt: sfxvolume = \"loud\" is not a number; the default stays"});
}

// Every number the reader takes goes through the same check: a file with each of them unreadable
// leaves every option at its default (as a save shows) and logs one line per key.
TEST_F(OptionsFile, EveryNumericKeyKeepsItsDefaultOnABadValue) {
    // The order matters: the file is built from this array and the log is compared with it index
    // by index. A numeric key added to the options is covered only once it is listed here too.
    const char* const numericKeys[] = {
        "midivolume",         "mp3volume",         "radiovolume",
        "voicevolume",        "sfxvolume",         "microactivationlevel",
        "microvolumefactor",  "microinputdevice",  "voicecodec",
        "fontsize",           "fixedudpport",      "nicknamelimit",
        "fullscreenbitdepth", "visibledistance3D", "fogdistance3D",
        "detailfactor3D",     "mousesensitivity",
    };
    TStringList defaults;
    // Taken before the load, as the text of every saved option. Comparing two such lists checks
    // all options at once without naming their fields.
    writeGameConfigLines(defaults);

    std::string file;
    for (const char* key : numericKeys) file += std::string(key) + "=?\n";
    writeUserFile("game_config.txt", file);
    log.clear();
    readGameConfig();
    TStringList loaded;
    writeGameConfigLines(loaded);
    // The counts must agree before the loop, which reads both lists with the same index.
    ASSERT_EQ(loaded.count(), defaults.count());
    for (int i = 0; i < loaded.count(); ++i) EXPECT_EQ(bytes(loaded.get(i)), bytes(defaults.get(i)));
    const auto lines = log.texts("files");
    // Exactly one message per key; this also keeps the index into numericKeys within its bounds
    // below.
    ASSERT_EQ(lines.size(), std::size(numericKeys));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], "game_config.txt: " + std::string(numericKeys[i]) +
                                " = \"?\" is not a number; the default stays");
    }
}

// What the conversions read stays as it was; only a zero they took for no number reads 0.
TEST_F(OptionsFile, NumbersInEveryWrittenFormStillRead) {
    // One text and what it gives as an integer and as a float, because the two kinds of option are
    // converted separately.
    struct Row {
        const char* value;
        int whole;
        float fraction;
    };
    // A number at the start is enough, so "12abc" reads 12. An integer option drops the fraction,
    // 2.75 giving 2, and gets -1 from ".5", where no digit precedes the point. "0x1F" is 31 for
    // both kinds, and the flag words read as 1 and 0.
    const Row rows[] = {
        {"12", 12, 12.0f},
        {" 12", 12, 12.0f},
        {"+7", 7, 7.0f},
        {"-5", -5, -5.0f},
        {"12abc", 12, 12.0f},
        {"2.75", 2, 2.75f},
        {"0x1F", 31, 31.0f},
        {"true", 1, 1.0f},
        {"false", 0, 0.0f},
        {"0", 0, 0.0f},
        {"-1", -1, -1.0f},
        {".5", -1, 0.5f},
        // A zero written another way than "0" or "0x0" reads -1, as the conversions have it.
        {"0.0", -1, -1.0f},
        {"00", -1, -1.0f},
        {"-0", -1, -1.0f},
        {"0x00", -1, -1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        resetClientOptions();
        // The same text goes to an integer key and a float key, so one load tests both
        // conversions.
        writeUserFile("game_config.txt",
                      std::string("radiovolume=") + row.value + "\ndetailfactor3D=" + row.value + "\n");
        log.clear();
        readGameConfig();
        EXPECT_EQ(clientOptions().radioVolume, row.whole);
        // Exact comparison works for these floats: the fractions used, 0.75 and 0.5, have exact
        // binary forms.
        EXPECT_EQ(clientOptions().detailFactor, row.fraction);
        // The rows that read -1 are silent as well: the loader treats them as numbers it took, not
        // as bad values.
        EXPECT_TRUE(log.texts("files").empty());
    }
}

TEST_F(OptionsFile, WithNeitherFileNothingChanges) {
    // No file differs from a file without the key. An existing file lacking these keys would make
    // fixedPort false and fixedUdpPort -1; here both keep what they held.
    clientOptions().fixedPort = true;
    readGameConfig();
    EXPECT_EQ(clientOptions().fixedUdpPort, 14899);
    EXPECT_TRUE(clientOptions().fixedPort);
}

TEST_F(OptionsFile, TheLoaderStoresWithoutRunningSetters) {
    // Makes the test fail if loading "microon=true" does more than store the flag.
    struct NoMicrophone final : SettingsSound {
        void startMicrophone() override { FAIL() << "the microphone was started"; }
    } microphone;
    // Declared after the microphone object, so the seam is gone before the object it refers to.
    ScopedSeam<SettingsSound> sound(microphone);
    writeUserFile("game_config.txt", "microon=true\nnoudp=true\nwindowmode=1024 x 768\n");
    readGameConfig();
    EXPECT_TRUE(clientOptions().microOn);
    EXPECT_TRUE(clientOptions().noUdp);
    EXPECT_EQ(bytes(clientOptions().windowMode), "1024 x 768");
}

TEST_F(OptionsFile, SavingTwiceGivesTheSameBytesAndKeepsUnknownLinesInPlace) {
    writeUserFile("game_config.txt", fixture("unknown_lines.txt"));
    readGameConfig();
    // The first save may change the file, because known keys get their current values. The second
    // one starts from that result and must not change it again.
    ASSERT_TRUE(writeGameConfig());
    const std::string first = saved();
    ASSERT_TRUE(writeGameConfig());
    EXPECT_EQ(saved(), first);

    TStringList lines;
    lines.loadText(str(first));
    // The positions are the point: lines with unknown keys, a line without "=", and an empty line
    // stay where they were, with the known keys between them.
    EXPECT_EQ(bytes(lines.get(0)), "first line");
    EXPECT_EQ(bytes(lines.get(1)), "waitvertical=true");
    EXPECT_EQ(bytes(lines.get(2)), "mystery=keep me");
    EXPECT_EQ(bytes(lines.get(3)), "midivolume=3");
    EXPECT_EQ(bytes(lines.get(4)), "");
    EXPECT_EQ(bytes(lines.get(5)), "last=1");
}

// Files anyone may edit: whatever they hold loads, and a second save writes what the first did.
TEST_F(OptionsFile, HostileFilesLoadAndSaveStably) {
    using namespace std::string_literals;
    // The s suffix keeps the full length of a literal. Without it the text with zero bytes would
    // end at its first "\0" and most of that case would never reach the file.
    const std::string files[] = {
        "x\r\r\nmystery=v\r\r\n\r\nfont=a\rb\n"s,
        "midivolume=\0\nkeyset_up_key0=\0\xff\n\0=\0\n"s,
        "=\n==\n=true\nfixedudpport=99999999999999999999\nvisibledistance3D=-1e400\nfontsize=-2147483648\n",
        "keyset_up_key0=\nkeyset_pause_key2=Up\nkeyset_nothing_key9=A\nwindowmode=\xe9x\xe9\n",
        "\n\n\n",
        "no line end at all",
        // A removed binding's repeated line must not surface at the next load.
        "keyset_map_key0=NoSuchKey\nmystery=1\nkeyset_map_key0=NoSuchKey\n",
        // Two unknown key names leave both actions as they were.
        "keyset_left_key0=Nothing\nkeyset_down_key1=Nothing either\n",
    };
    for (const std::string& file : files) {
        // Some of these texts hold control and zero bytes; PrintToString makes them readable in a
        // failure message.
        SCOPED_TRACE(testing::PrintToString(file));
        resetClientOptions();
        writeUserFile("game_config.txt", file);
        readGameConfig();
        ASSERT_TRUE(writeGameConfig());
        // The first save is not compared with the input, which it may tidy up. What must hold is
        // that loading this result and saving again gives the same bytes.
        const std::string first = saved();
        readGameConfig();
        ASSERT_TRUE(writeGameConfig());
        EXPECT_EQ(saved(), first);
    }
}

TEST_F(OptionsFile, AFreshSaveMatchesTheGoldenFile) {
    ASSERT_TRUE(writeGameConfig());
    // The comparison covers every byte, so a new option, a changed default or another line order
    // needs the golden file to be updated along with the code.
    EXPECT_EQ(saved(), fixture("golden_defaults.txt"));
}

TEST_F(OptionsFile, NumbersFlagsAndEmptyTextsAreWrittenByTheirRules) {
    ClientOptions& o = clientOptions();
    // Floats are written in their shortest form: 1000 without a decimal point, 0.25 with just its
    // two digits.
    o.visibleDistance = 1000;
    o.fogDistance = 0.25f;
    // Flags are written in two forms: this one as "0", microon as "false". The loader understands
    // both, as the reload at the end shows for this one.
    o.microActivateByVolume = false;
    // An empty text gets no line at all. The next load therefore finds nothing to apply, and the
    // default "PNG" is back instead of the empty value.
    o.screenShotFormat = TString();
    // The text is cut at its line break and only "Evil" is saved. Written whole, its second part
    // would be read as a font size of 1 at the next load.
    o.defaultFontName = "Evil\nfontsize=1";
    ASSERT_TRUE(writeGameConfig());
    EXPECT_EQ(savedValue("visibledistance3D"), "1000");
    EXPECT_EQ(savedValue("fogdistance3D"), "0.25");
    EXPECT_EQ(savedValue("microactivatebyvolume"), "0");
    EXPECT_EQ(savedValue("microon"), "false");
    EXPECT_EQ(savedValue("screenshotformat"), "<missing>");
    // A line break in a text cannot plant a line of its own.
    EXPECT_EQ(savedValue("font"), "Evil");
    EXPECT_EQ(savedValue("fontsize"), "24");

    resetClientOptions();
    readGameConfig();
    EXPECT_EQ(bytes(clientOptions().screenShotFormat), "PNG");
    EXPECT_EQ(clientOptions().fogDistance, 0.25f);
    EXPECT_FALSE(clientOptions().microActivateByVolume);
}

TEST_F(OptionsFile, OptionsOnlyTheWriterKnewSurviveARun) {
    // This reference is read again after the reset and the load, so it relies on clientOptions()
    // giving the same object throughout, with the reset changing it in place.
    ClientOptions& o = clientOptions();
    o.automapping = o.weatherEffectsEnabled = o.particleEffectsEnabled = o.dontLoadListHeads = true;
    o.mouseSensitivity = 2.5f;
    ASSERT_TRUE(writeGameConfig());
    // Clears the values from memory, so the checks below see what went through the file.
    resetClientOptions();
    readGameConfig();
    EXPECT_TRUE(o.automapping);
    EXPECT_TRUE(o.weatherEffectsEnabled);
    EXPECT_TRUE(o.particleEffectsEnabled);
    EXPECT_TRUE(o.dontLoadListHeads);
    EXPECT_EQ(o.mouseSensitivity, 2.5f);
}

TEST_F(OptionsFile, TheSetupProgramWritesNothing) {
    struct Setup : ProgramKind {
        bool setupProgram() override { return true; }
    } setup;
    ScopedSeam<ProgramKind> seam(setup);
    // The refusal is reported as false, the same result as a failed save, and no file is created.
    EXPECT_FALSE(writeGameConfig());
    EXPECT_FALSE(userFileExists("game_config.txt"));
}

TEST_F(OptionsFile, TheOlderFileLoadsAndIsDeletedOnlyAfterASuccessfulSave) {
    writeUserFile("kelno4config.txt", fixture("older_name.txt"));
    readGameConfig();
    EXPECT_EQ(clientOptions().midiVolume, 12);
    EXPECT_EQ(bytes(clientOptions().windowMode), "1280x720");

    // The older file goes only once its options are in the new one, so at each moment at least one
    // file holds them.
    ASSERT_TRUE(writeGameConfig());
    EXPECT_FALSE(userFileExists("kelno4config.txt"));
    EXPECT_EQ(savedValue("midivolume"), "12");
    EXPECT_EQ(savedValue("older"), "<missing>");
}

TEST_F(OptionsFile, AFailedSaveKeepsTheOlderFile) {
    writeUserFile("kelno4config.txt", fixture("older_name.txt"));
    // Writing a file below this path turns game_config.txt into a folder, so the save cannot put a
    // file there. This fails for every user, whereas a write-protected file would not stop one
    // with full rights.
    writeUserFile("game_config.txt/blocked", "a folder where the file should be");
    EXPECT_FALSE(writeGameConfig());
    EXPECT_TRUE(userFileExists("kelno4config.txt"));
}

// The main window's resize stores its size through graphics' settings seam and saves.
TEST_F(OptionsFile, TheWindowReachesTheWindowModeAndTheSaveThroughGraphicsSettings) {
    EXPECT_EQ(bytes(graphicsSettings().windowMode()), "800x600");
    graphicsSettings().setWindowMode("1024x768");
    EXPECT_EQ(bytes(clientOptions().windowMode), "1024x768");
    // Setting the window mode changes only the option in memory. The file appears with the
    // separate save call, so a caller that wants the size kept has to make both calls.
    EXPECT_FALSE(userFileExists("game_config.txt"));
    graphicsSettings().saveGameConfig();
    EXPECT_EQ(savedValue("windowmode"), "1024x768");
}

}  // namespace
