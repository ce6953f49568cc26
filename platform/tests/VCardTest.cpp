// The contact reader: which fields of a ".vcf" card become the picker's entries, the card syntax
// it understands (folding, escapes, quoted-printable, charsets, groups), the lines it skips and
// the files it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/TStringList.h"
#include "platform/VCard.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"

namespace vcard_test {
namespace {

// The entries joined by line breaks, for readable failures.
std::string entriesOf(const std::string& card) {
    TStringList entries;
    // The byte count goes along with the pointer, so the card ends where the string does and not
    // at a terminator. The returned bool is dropped here: a text the reader refuses and a card
    // without a usable field both come out as an empty string, so tests of the refusal itself call
    // the reader directly.
    readVCardContact(TString(card.data(), static_cast<int>(card.size())), entries);
    std::string out;
    for (int i = 0; i < entries.count(); ++i) {
        if (i) out += '\n';
        out += std::string(entries.at(i).text(), static_cast<size_t>(entries.at(i).length()));
    }
    return out;
}

// With KELNO_VCARD_CORPUS set to a folder, every card read here is also written there: the seeds
// of fuzz/vcard.
void keepForCorpus(const std::string& name, const std::string& card) {
    const char* folder = std::getenv("KELNO_VCARD_CORPUS");
    if (!folder || !*folder) return;
    // Binary mode keeps the mix of "\r\n" and "\n" that the cards are written to test. The case's
    // name is the file's name, so it must be unique across all the tables, or a later card
    // overwrites an earlier seed.
    std::ofstream(std::string(folder) + "/" + name + ".vcf", std::ios::binary) << card;
}

// The expected entries are "key=value" lines in Latin-1 bytes, in the fixed order firstname,
// middlename, lastname, nick, email, whatever the order of the card's lines. A field without a
// value has no line at all.
struct CardCase {
    const char* name;
    std::string card;
    std::string entries;
};

// N holds the last name first, so "Berg;Anna;Maria;Dr.;" gives Anna, Maria, Berg and drops the
// title. FN counts only when N gives no name, even if it stands earlier: its first word is the
// first name, its last word the last name and all between the middle name, so "Anna Maria Lena
// Berg" has the middle name "Maria Lena". Of several nicknames or addresses the first is taken.
TEST(VCardFields, EachFieldOfThePickerComesFromItsCardProperty) {
    const CardCase cases[] = {
        {"full_card",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Anna;Maria;Dr.;\r\nFN:Dr. Anna Maria Berg\r\n"
         "NICKNAME:Annie,Bergie\r\nTEL:+46 8 123\r\nEMAIL;TYPE=INTERNET:anna@berg.se\r\n"
         "EMAIL:other@berg.se\r\nEND:VCARD\r\n",
         "firstname=Anna\nmiddlename=Maria\nlastname=Berg\nnick=Annie\nemail=anna@berg.se"},
        {"last_name_only", "BEGIN:VCARD\nVERSION:3.0\nN:Berg;;;;\nEND:VCARD\n", "lastname=Berg"},
        {"formatted_name_three_words", "BEGIN:VCARD\nFN:Anna Maria Lena Berg\nEND:VCARD\n",
         "firstname=Anna\nmiddlename=Maria Lena\nlastname=Berg"},
        {"formatted_name_one_word", "BEGIN:VCARD\nFN:  Anna  \nEND:VCARD\n", "firstname=Anna"},
        {"empty_name_falls_back_to_formatted", "BEGIN:VCARD\nN:;;;;\nFN:Anna Berg\nEND:VCARD\n",
         "firstname=Anna\nlastname=Berg"},
        {"name_wins_over_formatted", "BEGIN:VCARD\nFN:Someone Else\nN:Berg;Anna\nEND:VCARD\n",
         "firstname=Anna\nlastname=Berg"},
        {"no_field_of_the_five", "BEGIN:VCARD\nVERSION:3.0\nTEL:123\nORG:Kelno\nEND:VCARD\n", ""},
        {"grouped_email", "BEGIN:VCARD\nitem1.EMAIL;type=INTERNET;type=pref:a@b.c\nEND:VCARD\n",
         "email=a@b.c"},
        {"lower_case_names", "begin:vcard\nn:berg;anna\nemail:a@b.c\nend:vcard\n",
         "firstname=anna\nlastname=berg\nemail=a@b.c"},
    };
    for (const CardCase& c : cases) {
        // Written before the card is read, so a card that crashes the reader is already among the
        // seeds.
        keepForCorpus(c.name, c.card);
        EXPECT_EQ(entriesOf(c.card), c.entries) << c.name;
    }
}

TEST(VCardSyntax, FoldingEscapesEncodingsAndCharsetsAreUnderstood) {
    // In "J=C3=\n=BCrgen" the "=" at the line's end joins the lines, and only then do C3 and BC
    // meet as one UTF-8 character, which becomes the Latin-1 byte FC. Unescaping has to come after
    // splitting: "A\, B,C" splits at its second comma only and gives "A, B". The byte order mark
    // is a literal of its own because a \x escape would also swallow the hex digits B and E of
    // "BEGIN".
    const CardCase cases[] = {
        {"folded_lines", "BEGIN:VCARD\r\nN:Ber\r\n g;An\r\n\tna\r\nEND:VCARD\r\n",
         "firstname=Anna\nlastname=Berg"},
        {"escaped_separators", "BEGIN:VCARD\nN:O\\,Brien;Se\\;an\nNICKNAME:A\\, B,C\nEND:VCARD\n",
         "firstname=Se;an\nlastname=O,Brien\nnick=A, B"},
        {"utf8_to_latin1", "BEGIN:VCARD\nN:M\xC3\xBCller;J\xC3\xBCrgen\nEND:VCARD\n",
         "firstname=J\xFCrgen\nlastname=M\xFCller"},
        {"quoted_printable_utf8",
         "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=\n="
         "BCrgen\nEND:VCARD\n",
         "firstname=J\xFCrgen\nlastname=M\xFCller"},
        {"quoted_printable_latin1",
         "BEGIN:VCARD\nN;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:M=FCller\nEND:VCARD\n", "lastname=M\xFCller"},
        {"byte_order_mark",
         "\xEF\xBB\xBF"
         "BEGIN:VCARD\nFN:Anna\nEND:VCARD\n",
         "firstname=Anna"},
        {"quoted_parameter_with_colon", "BEGIN:VCARD\nEMAIL;X-LABEL=\"a:b\":a@b.c\nEND:VCARD\n",
         "email=a@b.c"},
    };
    for (const CardCase& c : cases) {
        keepForCorpus(c.name, c.card);
        EXPECT_EQ(entriesOf(c.card), c.entries) << c.name;
    }
}

TEST(VCardSyntax, UnreadableLinesAreSkippedAndTextsBeyondLatin1AddNothing) {
    // A bad line costs only itself: "=ZZ" is no hex pair, and C3 followed by "(" is broken UTF-8.
    // The "\n" escape in FN decodes to a line break, which counts as a control character, so that
    // name is dropped. A card cut off before END:VCARD still gives what it held, and a lone "=" at
    // the end of the text adds nothing to "Berg".
    const CardCase cases[] = {
        // The first EMAIL that can be read counts.
        {"skipped_lines",
         "BEGIN:VCARD\nno colon here\nEMAIL;ENCODING=QUOTED-PRINTABLE:a=ZZ@b.c\nEMAIL:bad\xC3(@b.c\n"
         "EMAIL:good@b.c\nEND:VCARD\n",
         "email=good@b.c"},
        // Valid text that Latin-1 cannot hold: that field alone is left out.
        {"beyond_latin1", "BEGIN:VCARD\nN:\xE7\x8E\x8B;Anna\nFN:\xE7\x8E\x8B Anna\nEMAIL:a@b.c\nEND:VCARD\n",
         "firstname=Anna\nemail=a@b.c"},
        {"control_characters", "BEGIN:VCARD\nFN:An\\nna\nNICKNAME:A\x01\nEMAIL:a@b.c\nEND:VCARD\n",
         "email=a@b.c"},
        {"picture_skipped", "BEGIN:VCARD\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\nFN:Anna\nEND:VCARD\n",
         "firstname=Anna"},
        {"first_card_only", "BEGIN:VCARD\nFN:Anna\nEND:VCARD\nBEGIN:VCARD\nEMAIL:x@y.z\nEND:VCARD\n",
         "firstname=Anna"},
        {"text_before_the_card", "FN:Nobody\nBEGIN:VCARD\nFN:Anna\nEND:VCARD\n", "firstname=Anna"},
        {"truncated_card", "BEGIN:VCARD\nFN:Anna Berg\nEMAIL:a@b",
         "firstname=Anna\nlastname=Berg\nemail=a@b"},
        {"trailing_escape_and_equals", "BEGIN:VCARD\nFN:Anna\\\nN;QUOTED-PRINTABLE:Berg=\n", "lastname=Berg"},
    };
    for (const CardCase& c : cases) {
        keepForCorpus(c.name, c.card);
        EXPECT_EQ(entriesOf(c.card), c.entries) << c.name;
    }
}

TEST(VCardSyntax, TextWithoutACardIsNoCard) {
    for (const std::string& text :
         {std::string(), std::string("FN:Anna\nEMAIL:a@b.c\n"), std::string("BEGIN:VCALENDAR\n")}) {
        TStringList entries;
        EXPECT_FALSE(readVCardContact(TString(text.data(), static_cast<int>(text.size())), entries)) << text;
        EXPECT_EQ(entries.count(), 0);
    }
}

TEST(VCardFile, RefusedFilesGiveOneLogLineAndNoEntries) {
    testing_support::TempDir folder;
    const std::string card = "BEGIN:VCARD\nFN:Anna\nEND:VCARD\n";
    // It starts with a valid card of 30 bytes and is 30 bytes over the limit, so its size alone
    // can be the reason for the refusal.
    const std::string large = card + std::string(kMaxVCardBytes, ' ');
    struct FileCase {
        const char* name;
        std::string path;
    };
    const FileCase cases[] = {
        {"missing", folder.file("missing.vcf")},
        {"folder", folder.path()},
        {"too large", folder.write("large.vcf", large)},
        {"no card", folder.write("notes.vcf", "just some text\n")},
    };
    for (const FileCase& c : cases) {
        // Log and list are new for each case, so one line and no entries are counted per file, not
        // over the whole table.
        testing_support::LogCapture log;
        TStringList entries;
        EXPECT_FALSE(readVCardFile(TString(c.path.c_str()), entries)) << c.name;
        EXPECT_EQ(entries.count(), 0) << c.name;
        EXPECT_EQ(log.texts("files").size(), 1u) << c.name;
    }

    testing_support::LogCapture log;
    TStringList entries;
    // The spaces fill the 30-byte card up to the limit itself; together with the "too large" case
    // this pins the comparison, as a reader that refused at the limit would fail here.
    const std::string exact =
        folder.write("exact.vcf", card + std::string(kMaxVCardBytes - card.size(), ' '));
    EXPECT_TRUE(readVCardFile(TString(exact.c_str()), entries)) << "a file of exactly 1 MiB is read";
    EXPECT_EQ(entries.joinTokens(), TString("firstname=Anna"));
    EXPECT_TRUE(log.texts().empty());
}

}  // namespace
}  // namespace vcard_test
