// kmarkup's parts: the command line, the record listing on the fixed-metrics font of the layout
// suites (exact positions), and the sampler in a real font drawn on the software panel and on the
// headless GLES screen (the two agree within one 5-6-5 step per channel, glyph edges excepted on
// at most 0.1 % of the pixels, and the heading, the three bullets and the link colour stand where
// the listing puts them). Both pictures go under $KELNO_TEST_PNG_DIR as kmarkup_sampler_software.png
// and kmarkup_sampler_gl.png.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/FolderScan.h"
#include "graphics/tests/ScreenTestSupport.h"
#include "richtext/tests/LayoutTestSupport.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "testing/InstallEnvironment.h"
#include "testing/ScopedSeam.h"
#include "testing/TempDir.h"
#include "tools/kmarkup/MarkupTool.h"

namespace {

[[maybe_unused]] const auto* const installed = installForTests<installEngine>();

// --- the command line -----------------------------------------------------------------------

struct ArgumentCase {
    std::vector<const char*> arguments;
    bool accepted;
    const char* errorPart;
};

TEST(KmarkupArguments, AcceptsTheFormsAndNamesWhatIsWrong) {
    const ArgumentCase cases[] = {
        {{"a.txt", "--dump"}, true, ""},
        {{"--width", "200", "a.txt", "-o", "out.png"}, true, ""},
        {{"a.txt", "--font", "Liberation Serif,30", "--dump"}, true, ""},
        {{"--dump"}, false, "no markup file"},
        {{"a.txt"}, false, "nothing to do"},
        {{"a.txt", "b.txt", "--dump"}, false, "one markup file"},
        {{"a.txt", "--dump", "--height", "3"}, false, "unknown option --height"},
        {{"a.txt", "--dump", "--width"}, false, "--width takes"},
        {{"a.txt", "--dump", "--width", "0"}, false, "--width takes"},
        {{"a.txt", "--dump", "--width", "16385"}, false, "--width takes"},
        {{"a.txt", "--dump", "--width", "-5"}, false, "--width takes"},
        {{"a.txt", "--dump", "--font", "Sans"}, false, "--font takes"},
        {{"a.txt", "--dump", "--font", ",12"}, false, "--font takes"},
        {{"a.txt", "--dump", "--font", "Sans,31"}, false, "--font takes"},
        {{"a.txt", "--dump", "--font", "Sans,x"}, false, "--font takes"},
        {{"a.txt", "-o"}, false, "-o takes"},
        {{"a.txt", "-o", ""}, false, "-o takes"},
        {{"a.txt", "--syntax"}, true, ""},
    };
    for (const ArgumentCase& c : cases) {
        std::vector<const char*> argv{"kmarkup"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string joined;
        for (const char* argument : c.arguments) joined += std::string(argument) + " ";
        SCOPED_TRACE(joined);
        kmarkup::Options options;
        std::string error;
        EXPECT_EQ(kmarkup::parseArguments(int(argv.size()), argv.data(), options, error), c.accepted);
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    kmarkup::Options options;
    std::string error;
    const char* argv[] = {"kmarkup", "doc.txt", "--font", "Liberation Serif,30",
                          "--width", "200",     "-o",     "x.png"};
    ASSERT_TRUE(kmarkup::parseArguments(8, argv, options, error));
    EXPECT_EQ(options.file, "doc.txt");
    EXPECT_EQ(options.face, "Liberation Serif");
    EXPECT_EQ(options.size, 30);
    EXPECT_EQ(options.width, 200);
    EXPECT_EQ(options.output, "x.png");
    EXPECT_FALSE(options.dump);
}

// --- the listing ------------------------------------------------------------------------------

// The layout suites' fixed font (size 10: 5 px a byte, ascent 7, descent 2, lines 9 high and 2
// apart) and image table.
class KmarkupDump : public ::testing::Test {
protected:
    void SetUp() override {
        layout_test::imageSizes() = {
            {"a.png", {20, 8}}, {"gui_htmllist_disc.png", {9, 9}}, {"gui_htmllist_circle.png", {9, 9}}};
    }
    void TearDown() override { layout_test::imageSizes().clear(); }

    layout_test::FixedMetrics metrics_;
    ScopedSeam<RichTextLayoutServices> services_{metrics_};
    kmarkup::Document document;
};

TEST_F(KmarkupDump, ListsEachLineItemAndBoxWithTheirPlaces) {
    document.layOut(
        "<b>Hi</b> &amp; \"x\"\n<ul><li>one<ul><li>two</ul></ul><hr>"
        "<img src=a.png>z<div style=\"width:40px;float:right\"><i>in</i></div>",
        200, "Fixed", 10);
    // Each list opens and closes on an empty line of the text height (10); the bullets stand at
    // 50 px per depth with the items right of them; the entity is an item of its own; the image
    // (20 + 2 × 5 wide) and the sub-page (at the right edge) share the last line with "z", the
    // sub-page's own line listed in its own coordinates under its box.
    EXPECT_EQ(kmarkup::dump(document.layout()),
              "line 0 9 0 20\n"
              "item 0 10 \"Hi\" b\n"
              "item 10 5 \" \"\n"
              "item 15 5 \"&\"\n"
              "item 20 20 \" \\\"x\\\"\"\n"
              "line 11 10 20 0\n"
              "line 23 9 20 11\n"
              "item 59 15 \"one\"\n"
              "line 34 10 31 0\n"
              "line 46 9 31 11\n"
              "item 109 15 \"two\"\n"
              "line 57 10 42 0\n"
              "line 69 10 42 5\n"
              "line 81 10 47 5\n"
              "line 93 10 52 0 rule\n"
              "line 105 9 52 71\n"
              "item 30 5 \"z\"\n"
              "box 50 23 9 9 bullet disc\n"
              "box 100 46 9 9 bullet circle\n"
              "box 0 105 30 8 image a.png\n"
              "box 160 105 40 10 subpage\n"
              "  line 0 9 0 9\n"
              "  item 0 10 \"in\" i\n");
}

TEST_F(KmarkupDump, QuotesBytesThatWouldBreakTheLine) {
    document.layOut("a\\b&#9;\tc\xe9", 400, "Fixed", 10);
    const std::string listing = kmarkup::dump(document.layout());
    EXPECT_NE(listing.find("\"a\\\\b\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("\"&#9;\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("c\\xe9\""), std::string::npos) << listing;
    EXPECT_EQ(listing.find('\t'), std::string::npos) << listing;
}

TEST_F(KmarkupDump, PictureHeightFollowsTheContentWithinItsLimits) {
    document.layOut("a<br>b", 200, "Fixed", 10);
    EXPECT_GT(document.layout().contentHeight, 11);
    EXPECT_EQ(document.pictureHeight(200), document.layout().contentHeight);
    std::string tall;
    for (int i = 0; i < 3000; ++i) tall += "x<br>";
    document.layOut(tall, 200, "Fixed", 10);
    ASSERT_GT(document.layout().contentHeight, kmarkup::kMaxPictureHeight);
    EXPECT_EQ(document.pictureHeight(200), kmarkup::kMaxPictureHeight);
    EXPECT_EQ(document.pictureHeight(kmarkup::kMaxWidth), kmarkup::kMaxPicturePixels / kmarkup::kMaxWidth);
}

// --- the sampler on both panels -------------------------------------------------------------

using namespace screen_test;

std::string readSampler() {
    return testing_support::readFileBytes(std::string(KMARKUP_TEST_DIR) + "/sampler.txt");
}

struct Record {
    std::string kind;
    std::vector<int> numbers;
    std::string rest;
};

// The listing's top-level records (sub-pages' indented ones left out).
std::vector<Record> topRecords(const std::string& listing) {
    std::vector<Record> records;
    std::istringstream lines(listing);
    std::string line;
    const std::regex form("(line|item|box)((?: -?[0-9]+)+) ?(.*)");
    while (std::getline(lines, line)) {
        std::smatch match;
        if (line.empty() || line[0] == ' ' || !std::regex_match(line, match, form)) continue;
        Record record{match[1], {}, match[3]};
        std::istringstream numbers(match[2].str());
        for (int n; numbers >> n;) record.numbers.push_back(n);
        records.push_back(record);
    }
    return records;
}

class KmarkupSampler : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        setupDataDirectories(TString(KELNO_BUILD_DATA_DIR), TString(user_.path().c_str()));
        scanFolderStructure();
        source_ = readSampler();
        ASSERT_FALSE(source_.empty());
        document.layOut(source_, kGameWidth, kmarkup::kDefaultFace, kmarkup::kDefaultSize);
    }
    void TearDown() override {
        clearFileIndex();
        ScreenTest::TearDown();
    }
    void renderOn(TPanelInterface* panel) {
        setCurrentDrawingPanel(panel);
        document.render(kGameWidth, kGameHeight);
        setCurrentDrawingPanel(nullptr);
    }
    static uint16_t at(const Frame565& frame, int x, int y) { return frame[size_t(y) * kGameWidth + x]; }
    // Pixels of the rectangle (clipped to the picture) that `test` accepts.
    template <class Test>
    static int countIn(const Frame565& frame, int left, int top, int width, int height, Test test) {
        int count = 0;
        for (int y = std::max(top, 0); y < std::min(top + height, kGameHeight); ++y) {
            for (int x = std::max(left, 0); x < std::min(left + width, kGameWidth); ++x)
                count += test(at(frame, x, y));
        }
        return count;
    }
    void writeFrame(const std::string& name, const Frame565& frame) {
        const std::vector<uint8_t> rgba = expand565(frame);
        testing_support::writePng(name, rgba.data(), kGameWidth, kGameHeight, 4);
    }

    testing_support::TempDir user_;
    std::string source_;
    kmarkup::Document document;
};

TEST_F(KmarkupSampler, BothPanelsAgreeAndShowTheHeadingBulletsAndLinkWhereTheListingPutsThem) {
    const std::vector<Record> records = topRecords(kmarkup::dump(document.layout()));
    // The heading's item is the first; its line is the first record.
    ASSERT_GE(records.size(), 2u);
    ASSERT_EQ(records[0].kind, "line");
    ASSERT_EQ(records[1].kind, "item");
    ASSERT_EQ(records[1].rest, "\"Rich text sampler\" b");
    const int headingY = records[0].numbers[0], headingHeight = records[0].numbers[1];
    const int headingX = records[1].numbers[0], headingWidth = records[1].numbers[1];
    std::vector<const Record*> bullets;
    std::vector<std::string> bulletKinds;
    const Record* linkLine = nullptr;
    const Record* link = nullptr;
    const Record* line = nullptr;
    for (const Record& record : records) {
        if (record.kind == "line") line = &record;
        if (record.kind == "box" && record.rest.rfind("bullet ", 0) == 0) {
            bullets.push_back(&record);
            bulletKinds.push_back(record.rest.substr(7));
        }
        if (record.kind == "item" && record.rest == "\"a web page\"") {
            link = &record;
            linkLine = line;
        }
    }
    EXPECT_EQ(bulletKinds, (std::vector<std::string>{"disc", "circle", "square", "circle", "disc"}));
    ASSERT_NE(link, nullptr);
    ASSERT_LT(linkLine->numbers[0] + linkLine->numbers[1], kGameHeight) << "the sampler outgrew the picture";

    TDrawingPanelPixelBuffer software(nullptr, kGameWidth, kGameHeight, 2, 0);
    renderOn(&software);
    const Frame565 expected = reduceTo565(software);
    renderOn(screen);
    const Frame565 frame = readGameFrame();
    writeFrame("kmarkup_sampler_software", expected);
    writeFrame("kmarkup_sampler_gl", frame);

    expectFramesAgree(frame, expected);

    const uint16_t white = 0xFFFF, black = 0;
    const auto dark = [](uint16_t p) { return red5(p) < 8 && green6(p) < 16 && blue5(p) < 8; };
    const auto linkBlue = [](uint16_t p) { return red5(p) < 4 && green6(p) < 8 && blue5(p) > 22; };
    const Frame565* pictures[] = {&expected, &frame};
    for (const Frame565* picture : pictures) {
        SCOPED_TRACE(picture == &frame ? "GL" : "software");
        EXPECT_FALSE(differs(at(*picture, kGameWidth - 1, 1), white));
        // The heading's ink inside its item and none right of it on its line.
        EXPECT_GT(countIn(*picture, headingX, headingY, headingWidth, headingHeight, dark), 80);
        EXPECT_EQ(countIn(*picture, headingX + headingWidth + 2, headingY, 60, headingHeight, dark), 0);
        // Each bullet's ink within its box, none in the 9 pixels left of it.
        for (const Record* bullet : bullets) {
            const int x = bullet->numbers[0], y = bullet->numbers[1], w = bullet->numbers[2],
                      h = bullet->numbers[3];
            SCOPED_TRACE(bullet->rest + " at " + std::to_string(x) + "," + std::to_string(y));
            EXPECT_GT(countIn(*picture, x, y, w, h, [&](uint16_t p) { return differs(p, white); }), 8);
            EXPECT_EQ(countIn(*picture, x - 9, y, 9, h, [&](uint16_t p) { return differs(p, white); }), 0);
        }
        // The link's blue within its item, on its line (its underline included).
        EXPECT_GT(countIn(*picture, link->numbers[0], linkLine->numbers[0], link->numbers[1],
                          linkLine->numbers[1], linkBlue),
                  30);
        EXPECT_EQ(countIn(*picture, 0, 0, kGameWidth, linkLine->numbers[0], linkBlue), 0);
        (void)black;
    }
}

TEST(KmarkupSyntax, ListsOneDigitPerByteAndOneLinePerSourceLine) {
    EXPECT_EQ(kmarkup::syntaxListing(""), "");
    EXPECT_EQ(kmarkup::syntaxListing("setimg door.png;\nif (a)"), "4111112111111110\n510040\n");
    EXPECT_EQ(kmarkup::syntaxListing("\n\n"), "\n\n");
}

}  // namespace
