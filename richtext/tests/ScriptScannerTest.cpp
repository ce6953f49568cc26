// The script-source scanner as a table of sources and the tokens they give, and the colouring
// driver as a table of sources and their class bytes. The sources seed fuzz/script_scanner
// (ScannerSeeds.h).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "richtext/ScriptHighlighter.h"
#include "richtext/ScriptScanner.h"
#include "richtext/ScriptWords.h"
#include "richtext/tests/ScannerSeeds.h"

namespace {

using richtext::TScriptScanner;

// "id" for a token, "id'text'" where the row names the covered text.
struct Token {
    // Ids below 256 are the character itself, such as 59 for ";" and 40 for "(". Words, numbers
    // and text runs have larger ids.
    int id;
    // Null means that the row checks the id alone.
    const char* text = nullptr;
};

// Runs the scanner over the source and collects each token's id with the text it covers. The
// scanner gets a pointer into `source`, which lives until the function returns.
std::vector<std::pair<int, std::string>> scan(const std::string& source) {
    TScriptScanner scanner(source.data(), static_cast<int32_t>(source.size()));
    std::vector<std::pair<int, std::string>> tokens;
    // The bound ends the loop even if the scanner stops moving forward and keeps returning tokens.
    // The row then fails on its token count instead of hanging the test.
    for (int guard = 0; guard < 10000; ++guard) {
        const int id = scanner.nextToken();
        // An id of 0 is the end and is not stored, so a source with only a comment gives an empty
        // list. endAfterWord also ends the scan, but it is stored as the last token.
        if (id == 0) break;
        tokens.emplace_back(id, source.substr(scanner.tokenStart(), scanner.tokenLength()));
        if (id == richtext::token::endAfterWord) break;
    }
    return tokens;
}

// Each row scans its source afresh, so rows do not depend on their order. Covered text is exact,
// blanks included: "setimg door.png;" gives "setimg", then " door.png" with its leading blank,
// then ";". A token may also be empty, like the 59 that comes before the "}" closing a block whose
// last command has no ";".
TEST(ScriptScanner, SourcesGiveTheirTokens) {
    const struct {
        const char* name;
        const char* source;
        // Tokens need not match whole words: "elseif" gives 266 for "else" and 271 for "if", and
        // "strlen(" is one token that includes its bracket.
        std::vector<Token> tokens;
    } rows[] = {
        {"a command's file argument starts at the blank",
         "setimg door.png;",
         {{510, "setimg"}, {725, " door.png"}, {59}}},
        {"a command word declines before (", "setimg(x);", {{724, "setimg"}, {40}, {724}, {41}, {59}}},
        {"a command word declines before .", "setimg.x", {{724, "setimg"}, {46}, {724}}},
        {"the last S argument keeps its comma",
         "if (a) message Hello, world;",
         {{271}, {40}, {724}, {41}, {412}, {725, " Hello"}, {725, ","}, {725, " world"}, {59}}},
        {"letters move on at commas",
         "putnpc a.png, b.txt, 1, 2;",
         {{459}, {725}, {44}, {725}, {44}, {723}, {44}, {723}, {59}}},
        {"codes in a W argument",
         "setcharprop #c, Hello #c #P1;",
         {{495}, {725, " "}, {623}, {44}, {725, " Hello "}, {622}, {725, " "}, {675}, {59}}},
        {"a code call returns to the text",
         "message #v(a+1) coins;",
         {{412}, {725}, {718, "#v("}, {724}, {43}, {723}, {41}, {725, " coins"}, {59}}},
        {"a look-ahead code followed by (", "sendpm #c(1);", {{483}, {725}, {624, "#c"}, {723}, {41}, {59}}},
        {"braces in raw text",
         "say2 a{b,c}d;",
         {{481}, {725, " a"}, {725, "{"}, {725, "b,c"}, {725, "}"}, {725, "d"}, {59}}},
        {"elseif is else and if", "elseif (x) {", {{266, "else"}, {271, "if"}, {40}, {724}, {41}, {123}}},
        {"numbers", "x = .5 + 0x1F;", {{724}, {61}, {727, ".5"}, {43}, {723, "0x1F"}, {59}}},
        {"a function word takes its (",
         "strlen(abc) + 1",
         {{606, "strlen("}, {725, "abc"}, {41}, {43}, {723}}},
        {"no function word before a blank", "strlen (x)", {{724, "strlen"}, {40}, {724}, {41}}},
        {"a command word at the end", "hide", {{259}}},
        {"a command without arguments", "hide;", {{365}, {59}}},
        {"only a comment", "// all of it", {}},
        {"empty", "", {}},
        {"a ) in a command's text", "message a) b;", {{412}, {725, " a"}, {725, ")"}, {725, " b"}, {59}}},
        {"an unknown escape is no string",
         "\"a\\q\" x",
         {{34}, {724, "a"}, {92}, {724, "q"}, {34}, {724, "x"}}},
        {"a string with escapes and a line feed", "\"a\\\"\nb\"", {{725, "\"a\\\"\nb\""}}},
        {"// in a block comment hides */ on its line", "/* a // b */ c\n d */ e", {{724, "e"}}},
        {"a comment ends in the statement condition",
         "x /* c */ setimg a.png;",
         {{724}, {510}, {725, " a.png"}, {59}}},
        {"a comment inside raw text is text", "message a /* b;", {{412}, {725, " a /* b"}, {59}}},
        {"a } ends a command and is code again",
         "if (a) { message hi }",
         {{271}, {40}, {724}, {41}, {123}, {412}, {725, " hi "}, {59, ""}, {125, "}"}}},
        {"a function call's ; is misplaced", "strlen(a;", {{606}, {725, "a"}, {258}}},
        {"keywords, constants and operators",
         "while TAB xor VK_A VK_AB ifx <<= =<",
         {{285}, {311}, {296}, {723, "VK_A"}, {724, "VK_AB"}, {724, "ifx"}, {309}, {292}}},
        {"number forms",
         "08 08.5 1e 1e+ 1e+5f 7L 3d",
         {{723, "0"},
          {723, "8"},
          {723, "08.5"},
          {723, "1e"},
          {723, "1e"},
          {43},
          {723, "1e+5f"},
          {723, "7L"},
          {723, "3d"}}},
        {"character literals", "c = 'a' '\\n' ''", {{724}, {61}, {726, "'a'"}, {726, "'\\n'"}, {39}, {39}}},
        {"a look-ahead code at the end", "message #c", {{412}, {725, " "}, {259}}},
        {"codes in code",
         "x = #n + #P(1, 2) ## #",
         {{724}, {61}, {665}, {43}, {702}, {723}, {44}, {723}, {41}, {725, "##"}, {35}}},
        {"#P( in a W argument", "setcharprop #P(1,2)", {{495}, {725}, {703}, {723}, {44}, {723}, {41}}},
        {"a misplaced comma in raw text", "setimg a, b;", {{510}, {725, " a"}, {258}, {725, " b"}, {59}}},
        {"bytes above 127 are characters in code and text in strings", "\xe4 \"\xe4\"", {{0xe4}, {725}}},
        {"$ starts an identifier only", "$a a$", {{724, "$a"}, {724, "a"}, {724, "$"}}},
    };
    for (const auto& row : rows) {
        // Names the row in the message of a failure below, since all rows share the same checks.
        SCOPED_TRACE(row.name);
        const auto got = scan(row.source);
        // Must stop the row on a mismatch: the loop indexes row.tokens by the positions of the
        // scanned list and would otherwise read past its end.
        ASSERT_EQ(got.size(), row.tokens.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, row.tokens[i].id) << "token " << i << " '" << got[i].second << "'";
            // A null text must not reach the comparison, which would read it as a C string.
            if (row.tokens[i].text) {
                EXPECT_EQ(got[i].second, row.tokens[i].text) << "token " << i;
            }
        }
    }
}

// Checks the tables against themselves and through findWord(), so adding or removing a word means
// changing the counts and id limits here too.
TEST(ScriptScanner, WordTablesHoldEveryWordOnce) {
    const auto commands = richtext::script_words::commandWords();
    EXPECT_EQ(commands.size(), 263u);
    std::set<int> ids;
    std::set<std::string> names;
    for (const auto& word : commands) {
        ids.insert(word.id);
        names.insert(word.word);
        const auto* found =
            richtext::script_words::findWord(word.word, static_cast<int32_t>(strlen(word.word)));
        // Stops the test before the pointer is used. The lookup must then give back the same id
        // and signature as the table row, which would fail if two rows with different ids shared a
        // word.
        ASSERT_NE(found, nullptr) << word.word;
        EXPECT_EQ(found->command, word.id) << word.word;
        EXPECT_STREQ(found->commandSignature, word.signature) << word.word;
        // Every letter of a signature must be one of these six. An empty signature passes, as the
        // loop does not run.
        for (const char* letter = word.signature; *letter; ++letter)
            EXPECT_NE(std::string("SMFQWR").find(*letter), std::string::npos) << word.word;
    }
    // The set drops duplicates, so a size equal to the table's shows that no word is listed twice.
    EXPECT_EQ(names.size(), 263u);
    // Three ids are shared: 260 ids for 263 words, every id of 314 to 573.
    EXPECT_EQ(ids.size(), 260u);
    // With 260 different ids, a lowest of 314 and a highest of 573 leave no gap, since 573 - 314 +
    // 1 = 260.
    EXPECT_EQ(*ids.begin(), 314);
    EXPECT_EQ(*ids.rbegin(), 573);

    const auto functions = richtext::script_words::functionWords();
    EXPECT_EQ(functions.size(), 36u);
    std::set<int> functionIds;
    for (const auto& word : functions) functionIds.insert(word.id);
    // Unlike the command ids, no function id is shared. 574 to 609 is exactly 36 values and starts
    // right after the last command id, so the two ranges do not overlap.
    EXPECT_EQ(functionIds.size(), 36u);
    EXPECT_EQ(*functionIds.begin(), 574);
    EXPECT_EQ(*functionIds.rbegin(), 609);

    const auto keys = richtext::script_words::keyConstants();
    EXPECT_EQ(keys.size(), 152u);
    // The set holds std::string so that names are compared by content; a set of the pointers would
    // not notice the same name stored twice.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 152u);
    // The whole scan must be one token covering the full name. Key constants give 723, the id that
    // numbers such as 7 also give, while a name that only starts like one, such as VK_AB, is an
    // identifier.
    for (const char* key : keys) EXPECT_EQ(scan(key), (std::vector<std::pair<int, std::string>>{{723, key}}));

    // A few rows checked against their signatures through the scanner.
    EXPECT_EQ(scan("mudaddspellbook 1;").front().first, 416);
    // front() needs at least one token; these sources start with a known word, so there is one.
    EXPECT_EQ(scan("setgifpart a;").front().first, 511);
    EXPECT_EQ(scan("textwidth(1, a, b, c)").front().first, 608);
}

// Tries both sides of the limit, then an unclosed string, for which the scan has to read far
// ahead. Lengths are built from kMaxTokenRead, so the test follows a change of the limit.
TEST(ScriptScanner, ReadingPastTheLimitEndsTheScan) {
    const int limit = TScriptScanner::kMaxTokenRead;
    // An identifier that reads one byte less than the limit, with the ";" after it, is a token.
    std::string fits(static_cast<size_t>(limit - 1), 'a');
    // limit - 1 letters and the ";" that ends them are exactly `limit` bytes read, which still
    // gives both tokens.
    EXPECT_EQ(scan(fits + ";").size(), 2u);
    std::string over(static_cast<size_t>(limit), 'a');
    // One letter more and the scan ends without giving even the identifier.
    EXPECT_TRUE(scan(over + ";").empty());
    // Tokens before the long string are kept: "x" and ";" are returned, and nothing from the quote
    // on.
    EXPECT_TRUE(scan("x; \"" + std::string(limit + 10, 'b')).size() == 2u);
    // An unclosed string looks ahead to the end: far enough, the scan ends at its quote.
    const TString classes =
        richtext::getSyntaxClasses(TString(("x \"" + std::string(limit + 10, 'b')).c_str()));
    // "x", the blank and the quote are 3 bytes, plus limit + 10 letters. The result still has one
    // class for each byte, although the scan stopped at the quote.
    EXPECT_EQ(classes.length(), limit + 13);
    EXPECT_EQ(classes.charAt(0), 4);
    // Bytes that the scan never turned into a token keep class 0. The assertion ends the loop at
    // the first wrong one, so a failure does not print thousands of lines.
    for (int i = 1; i < classes.length(); ++i) ASSERT_EQ(classes.charAt(i), 0) << i;
}

// Writes the class bytes as digits with blanks between them, so that a failing row can be read.
// This works for classes 0 to 9 only. The source is passed with its length, so a zero byte inside
// does not cut it short.
std::string classesOf(const std::string& source) {
    const TString classes =
        richtext::getSyntaxClasses(TString(source.data(), static_cast<int>(source.size())));
    std::string out;
    for (int i = 0; i < classes.length(); ++i) {
        if (i) out += ' ';
        out += static_cast<char>('0' + classes.charAt(i));
    }
    return out;
}

// A coloured token has its class on its first byte and 1 on the rest: "if (a)" gives 5 1 for "if",
// 0 for the blank and brackets, and 4 for "a". Neighbouring tokens of one class therefore stay
// apart, as in "say2 a{b,c}d;", where each piece of text starts with a new 2.
TEST(SyntaxClasses, SourcesGiveTheirClasses) {
    const struct {
        const char* source;
        const char* classes;
    } rows[] = {
        {"", ""},
        {"/* all */", "0 0 0 0 0 0 0 0 0"},
        {"setimg door.png;", "4 1 1 1 1 1 2 1 1 1 1 1 1 1 1 0"},
        {"if (a)", "5 1 0 0 4 0"},
        {"x = .5 + 0x1F;", "4 0 0 0 3 1 0 0 0 3 1 1 1 0"},
        {"c = 'a';", "4 0 0 0 2 1 1 0"},
        {"TAB xor 1", "0 0 0 0 0 0 0 0 3"},
        {"sendpm #c(1);", "4 1 1 1 1 1 2 4 1 0 3 0 0"},
        {"addguildmember a, b, c;", "4 1 1 1 1 1 1 1 1 1 1 1 1 1 2 1 0 2 1 0 2 1 0"},
        {"hide", "0 0 0 0"},
        {"elseif (x)", "5 1 1 1 5 1 0 0 4 0"},
        {"say2 a{b,c}d;", "4 1 1 1 2 1 2 2 1 1 2 2 0"},
        {"x /* y", "4 0 0 0 0 0"},
        {"a\0b", "4 0 0"},
    };
    for (const auto& row : rows) {
        // A literal held as const char* ends at its first zero byte, so the row "a\0b" arrives
        // here as "a" and is rebuilt with its length of 3. A row for a plain "a" would be replaced
        // too. The expected "4 0 0" shows that the zero byte ends the scan but not the result.
        const std::string source = std::string(row.source) == "a" ? std::string("a\0b", 3) : row.source;
        EXPECT_EQ(classesOf(source), row.classes) << row.source;
    }
    // The highlighter's own body is the colouring.
    ScriptHighlighter defaults;
    const TString classes = defaults.highlight(TString("if (a)"));
    EXPECT_EQ(classes.length(), 6);
    EXPECT_EQ(classes.charAt(0), 5);
}

// Steps one scanner by hand and runs a complete colouring between two of its tokens. The inner
// call has to stay in the middle: before the first token or after the last it would prove nothing
// about state kept between calls.
TEST(SyntaxClasses, ScansDoNotShareState) {
    // A scan inside another (a reflow during a reflow) leaves the outer one as it was.
    const std::string outer = "message a, b #v(1";
    TScriptScanner first(outer.data(), static_cast<int32_t>(outer.size()));
    EXPECT_EQ(first.nextToken(), 412);
    EXPECT_EQ(classesOf("if (a)"), "5 1 0 0 4 0");
    // The outer scan goes on with " a", "," and " b ", then the code "#v(", just as if nothing had
    // run in between.
    EXPECT_EQ(first.nextToken(), 725);
    EXPECT_EQ(first.nextToken(), 725);
    EXPECT_EQ(first.nextToken(), 725);
    EXPECT_EQ(first.nextToken(), 718);
    // The call opened by "#v(" is not closed, so its context is still open on top of the one below
    // it. The inner scan must not have changed this count.
    EXPECT_EQ(first.contextCount(), 2);
}

// Holds for the sources with comments and several lines as well. A seed added for the fuzzer is
// checked here without further change.
TEST(SyntaxClasses, ClassesAreAsLongAsTheSeedTexts) {
    for (const char* source : scanner_seeds::kSources) {
        const std::string text(source);
        EXPECT_EQ(richtext::getSyntaxClasses(TString(source)).length(), static_cast<int>(text.size()))
            << source;
    }
}

}  // namespace
