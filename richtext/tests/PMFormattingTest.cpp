// Private messages as markup: waiting messages (segments, codes, quotes), smileys, links and the
// history, as named-row tables; the fast smiley and link passes against the plain definitions on
// generated texts. The rows' texts seed fuzz/pm_format (PMSeeds.h).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "actors/tests/ChatTestWorld.h"
#include "base/TStringList.h"
#include "client/settings/LoginInfo.h"
#include "richtext/PMFormatting.h"
#include "richtext/tests/PMSeeds.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"

namespace pm_formatting_test {
namespace {

using richtext::SmileyTable;
using testing_support::bytes;
using testing_support::str;

// The waiting text of a player holding these lines, as the network client joins them.
TString waitingText(std::initializer_list<const char*> lines) {
    TStringList list;
    for (const char* line : lines) list.add(TString(line));
    return list.joinTokens();
}

// The smiley table is one for the whole process, so it is reset on both sides of each test:
// before, so that a table left by another suite cannot change the expected markup, and after, so
// that none loaded here reaches the next one. The chat world is a member and therefore new for
// each test.
class PMFormatting : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty smiley table for the process, so that the waiting rows see no smileys.
        richtext::resetSmileyTable();
        // This nick is what the code #n turns into in the rows below, hence "Me" in their results.
        world.local().nick = "Me";
    }
    void TearDown() override { richtext::resetSmileyTable(); }

    // Starts from an empty output, so the result is the formatter's text alone. The null player
    // case calls the formatter directly instead, because it needs an output that already holds
    // something.
    std::string formatted(TServerPlayer& player) {
        TString out;
        richtext::formatWaitingPMs(&player, out);
        return bytes(out);
    }

    actors_test::ChatWorld world;
};

TEST_F(PMFormatting, WaitingMessagesBecomeLines) {
    // The doubled sign rows show two rounds of expansion. Inside a segment "##n" becomes "#n" and
    // then "Me"; outside, only one round applies and "#n" remains. The empty line rows show that a
    // line feed joins a line to text already there: "" then "b" gives "b", while "a", "", "b"
    // gives "a\n\nb".
    const struct {
        const char* name;
        TString waiting;
        const char* markup;
    } rows[] = {
        {"two plain lines", waitingText({"first", "second"}), "first\nsecond"},
        {"quotes around a line are dropped", waitingText({"\"hi\""}), "hi"},
        {"a lone quote is empty", waitingText({"\""}), ""},
        {"an empty first line adds no line feed", waitingText({"", "b"}), "b"},
        {"an empty middle line is kept", waitingText({"a", "", "b"}), "a\n\nb"},
        {"a segment in any case", waitingText({"x <KelnoMsg>#n</kelnomsg> y"}), "x Me y"},
        {"an unclosed segment keeps the text before it", waitingText({"keep <kelnomsg>gone"}), "keep "},
        {"a doubled sign in a segment is expanded twice", waitingText({"<kelnomsg>##n</kelnomsg>"}), "Me"},
        {"a doubled sign outside a segment becomes one", waitingText({"##n"}), "#n"},
        {"codes of the user's own player", waitingText({"I am #n"}), "I am Me"},
    };
    TServerPlayer& sender = world.online(7, "ann", "Ann");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sender.pmText = row.waiting;
        EXPECT_EQ(formatted(sender), row.markup);
        // Formatting leaves the waiting text to the views.
        EXPECT_EQ(bytes(sender.pmText), bytes(row.waiting));
    }
    // The output is filled beforehand to prove that a null player leaves it as it was, which an
    // empty string could not tell from clearing it.
    TString untouched("kept");
    richtext::formatWaitingPMs(nullptr, untouched);
    EXPECT_EQ(bytes(untouched), "kept");
}

TEST_F(PMFormatting, SmileysTakeTheEarliestMatchAndTheFirstEntryOnATie) {
    const SmileyTable shortFirst{{":", "colon.png"}, {":)", "smile.png"}};
    const SmileyTable longFirst{{":)", "smile.png"}, {":", "colon.png"}};
    const SmileyTable withEmpty{{"", "never.png"}, {";)", "wink.png"}};
    const SmileyTable slash{{":/", "meh.png"}};
    const struct {
        const char* name;
        // A reference, so the row that builds its table in place depends on brace initialization
        // of a plain aggregate, which keeps that temporary alive as long as the rows. With a
        // constructor in this struct the reference would dangle.
        const SmileyTable& table;
        const char* text;
        const char* result;
    } rows[] = {
        {"a code", longFirst, "hi :)", "hi <img src=smile.png>"},
        {"the shorter code listed first wins", shortFirst, ":)", "<img src=colon.png>)"},
        {"the longer code listed first wins", longFirst, ":)", "<img src=smile.png>"},
        {"the earliest match wins over the table order", longFirst, "a: b:)",
         "a<img src=colon.png> b<img src=smile.png>"},
        {"an empty code never matches", withEmpty, "x;)y", "x<img src=wink.png>y"},
        {"codes inside addresses are replaced too", slash, "http://a.b", "http<img src=meh.png>/a.b"},
        {"a replaced code is not scanned again", SmileyTable{{"ab", "b"}, {"b", "x"}}, "abb",
         "<img src=b><img src=x>"},
        {"no codes", longFirst, "plain", "plain"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(bytes(richtext::insertSmileys(TString(row.text), row.table)), row.result) << row.name;
    }
}

TEST_F(PMFormatting, TheSmileyFileIsReadOnceAndAskedForWhenMissing) {
    struct Requests final : public GameServer {
        void requestFile(const TString& name) override { asked.push_back(bytes(name)); }
        std::vector<std::string> asked;
    } requests;
    // Declared after the recorder so that it is destroyed first, and installed before the reset,
    // so that the load below asks this server.
    ScopedSeam<GameServer> server{requests};
    richtext::resetSmileyTable();
    EXPECT_TRUE(richtext::loadSmileys().empty());
    // Without a table argument the process's own table is used. This second use must not ask
    // again: the list below holds a single request.
    EXPECT_EQ(bytes(richtext::insertSmileys(TString(":)"))), ":)");
    EXPECT_EQ(requests.asked, (std::vector<std::string>{"smiliesdef.txt"}));

    // Lines: split at the first comma, trimmed of blanks and 0xA0; a line without one skipped.
    TStringList lines;
    // Five lines give three entries, as "no comma" and ";)" have no comma. Only the first comma
    // splits, so the third line's image is "sad,png". A line starting with a comma still yields an
    // entry, with an empty code that the replacing pass has to skip.
    for (const char* line : {" :) , smile.png ", "no comma", "\xa0:(\xa0,sad,png", ",empty.png", ";)"})
        lines.add(TString(line));
    const SmileyTable table = richtext::parseSmileys(lines);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(bytes(table[0].code), ":)");
    EXPECT_EQ(bytes(table[0].image), "smile.png");
    EXPECT_EQ(bytes(table[1].code), ":(");
    EXPECT_EQ(bytes(table[1].image), "sad,png");
    EXPECT_EQ(bytes(table[2].code), "");
    // Server data: at most kMaxSmileys entries.
    TStringList many;
    // Each line is valid by itself, so only the limit can drop the last five.
    for (int i = 0; i < richtext::kMaxSmileys + 5; ++i) many.add(TString(":") + TString(i) + ",x.png");
    EXPECT_EQ(richtext::parseSmileys(many).size(), static_cast<size_t>(richtext::kMaxSmileys));
}

TEST_F(PMFormatting, AddressesOutsideTagsBecomeLinks) {
    const struct {
        const char* text;
        const char* result;
    } rows[] = {
        {"see www.a.org.", "see <a href=\"http://www.a.org.\" target=_blank>www.a.org.</a>"},
        {"http://b.c", "<a href=\"http://b.c\" target=_blank>b.c</a>"},
        {"http:// x", "<a href=\"http://\" target=_blank></a> x"},
        {"<img src=http://x.png> www.y",
         "<img src=http://x.png> <a href=\"http://www.y\" target=_blank>www.y</a>"},
        {"<a>www.in</a>", "<a><a href=\"http://www.in\" target=_blank>www.in</a></a>"},
        {"<b www.x", "<b www.x"},
        {"www.a <b http://c", "<a href=\"http://www.a\" target=_blank>www.a</a> <b http://c"},
        {"https://www.x", "https://<a href=\"http://www.x\" target=_blank>www.x</a>"},
        {"HTTP://x WWW.y", "HTTP://x WWW.y"},
        {"(www.a,www.b)",
         "(<a href=\"http://www.a\" target=_blank>www.a</a>,<a href=\"http://www.b\" "
         "target=_blank>www.b</a>)"},
        {"x>www.a", "x><a href=\"http://www.a\" target=_blank>www.a</a>"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(bytes(richtext::insertLinks(TString(row.text))), row.result) << row.text;

    // Positions count from 1 and 0 means not found. In "<ab>ab" the match inside the tag is passed
    // over and the next starts at 5; an unclosed "<" hides everything after it.
    const struct {
        const char* searched;
        const char* text;
        int position;
    } positions[] = {
        {"ab", "xab", 2},   {"ab", "<ab>ab", 5}, {"ab", "<ab", 0}, {"ab", "ab<", 1},
        {"ab", "x<y>z", 0}, {"", "abc", 0},      {"ab", "", 0},
    };
    for (const auto& row : positions) {
        EXPECT_EQ(richtext::findOutsideTags(TString(row.searched), TString(row.text)), row.position)
            << row.searched << " in " << row.text;
    }
}

// The plain definitions: each pass searches the rest of the text again for every entry.
std::string plainSmileys(std::string rest, const SmileyTable& table) {
    std::string out;
    for (;;) {
        size_t best = std::string::npos;
        const richtext::TSmiley* chosen = nullptr;
        for (const auto& entry : table) {
            // An empty code would match at 0 each time without shortening the rest, and the loop
            // would not end.
            if (entry.code.isEmpty()) continue;
            const size_t at = rest.find(bytes(entry.code));
            // Strictly less keeps the first entry on a tie, and a code that is not found gives
            // npos, which is never less.
            if (at < best) {
                best = at;
                chosen = &entry;
            }
        }
        if (!chosen) return out + rest;
        out += rest.substr(0, best) + "<img src=" + bytes(chosen->image) + ">";
        // Only the text after the code is searched again, so an inserted image name is never taken
        // for a code: "abb" with ab to b and b to x leaves "b", not the "b" of the tag.
        rest = rest.substr(best + chosen->code.length());
    }
}

std::string plainLinks(std::string rest) {
    std::string out;
    for (;;) {
        int start = 0;
        for (const char* prefix : {"http://", "www."}) {
            const int at = richtext::findOutsideTags(TString(prefix), str(rest));
            // Zero stands for none here, so it must not count as the smallest position.
            if (at > 0 && (start == 0 || at < start)) start = at;
        }
        if (start == 0) return out + rest;
        out += rest.substr(0, start - 1);
        rest = rest.substr(start - 1);
        if (rest.compare(0, 7, "http://") != 0) rest = "http://" + rest;
        // The length 14 counts the separators, the line feed and the blank included. Without any
        // separator the search gives npos, and the minimum turns that into the end of the text.
        const size_t end = std::min(rest.find_first_of(std::string(",;!\"(){[]}<>\n ", 14)), rest.size());
        const std::string address = rest.substr(0, end);
        rest = rest.substr(end);
        out += "<a href=\"" + address + "\" target=_blank>" + address.substr(7) + "</a>";
    }
}

TEST_F(PMFormatting, FastPassesGiveThePlainDefinitionsResults) {
    // The fixed seed and the plain remainder, in place of a library distribution, give the same
    // texts on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    const char* pieces[] = {":", ")", ":)", "<", ">", "www.", "http://", " ", ".", ",", "a", "x:", "\n", "/"};
    // Listing ":" first makes it win each tie with ":)", while "x:" wins by starting one character
    // earlier. The image of "a" is an address, so the link pass meets one inside a tag and must
    // leave it alone.
    const SmileyTable table{
        {":", "c.png"}, {":)", "s.png"}, {"x:", "x.png"}, {"", "e.png"}, {"a", "http://a"}};
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
        const TString smileys = richtext::insertSmileys(str(text), table);
        ASSERT_EQ(bytes(smileys), plainSmileys(text, table)) << text;
        // The link pass gets the smiley pass's output, not the raw text, so its input also holds
        // generated tags.
        ASSERT_EQ(bytes(richtext::insertLinks(smileys)), plainLinks(bytes(smileys))) << bytes(smileys);
    }
}

TEST_F(PMFormatting, HistoryHeadersNameBothSides) {
    resetLoginInfo();
    setLoginAccountName("me");
    TServerPlayer& ann = world.online(7, "ann", "Ann");
    EXPECT_EQ(bytes(richtext::formatPMHistory(&ann)), "");
    EXPECT_EQ(bytes(richtext::formatPMHistory(nullptr)), "");

    // The first argument picks the header: "You" gives the login account in pink, "Opposite" the
    // player's nick in red, and another word "unknown" in red.
    ann.savePMToHistory("You", waitingText({"hello www.x :)", "two"}));
    ann.savePMToHistory("Opposite", waitingText({"back"}));
    ann.savePMToHistory("Staff", waitingText({"odd"}));
    const std::string history = bytes(richtext::formatPMHistory(&ann));
    // Newest first; the stored time stays in the header.
    const std::string unknown = "<font color=#ff0000>unknown:</font>\n\todd\n";
    ASSERT_EQ(history.substr(0, unknown.size()), unknown);
    // The search stops at the bracket because the time that follows varies; the checks below pick
    // up again at "):" from the header's position, so a body is matched after its own header.
    const size_t opposite = history.find("<font color=#ff0000>Ann (");
    const size_t own = history.find("<font color=#ff00ff>me (");
    ASSERT_NE(opposite, std::string::npos) << history;
    ASSERT_NE(own, std::string::npos) << history;
    EXPECT_LT(opposite, own);
    EXPECT_NE(history.find("):</font>\n\tback\n", opposite), std::string::npos) << history;
    // No codes, smileys or links in the history.
    EXPECT_NE(history.find("):</font>\n\thello www.x :)\n\ttwo\n", own), std::string::npos) << history;
    resetLoginInfo();
}

}  // namespace
}  // namespace pm_formatting_test
