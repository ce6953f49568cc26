// Skins: the registry, loading and reloading, the key lookup, the section readers and the part
// cache, over small skins written as text.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "gui/TGUIStyle.h"
#include "gui/tests/StyleTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace style_test {
namespace {

using style_testing::bytes;
using style_testing::str;

// A comparable copy of one title button. The defaulted equality covers all four fields, so a test
// can compare whole lists of buttons at once.
struct TitleRecord {
    std::string image;
    int frames;
    bool trans;
    std::vector<int> visibility;
    bool operator==(const TitleRecord&) const = default;
};

// Copies the style's title buttons in their stored order. Sections that gave no button leave no
// gap, so an index here is not the number in the section's name.
std::vector<TitleRecord> titleRecords(TGUIStyle* style) {
    std::vector<TitleRecord> out;
    for (int i = 0; i < style->info.titleButtons.count(); ++i) {
        auto* b = static_cast<TGUIStyleInfo::TitleButton*>(style->info.titleButtons.get(i));
        TitleRecord r{bytes(b->image), b->frameCount, b->trans, {}};
        // 255 ends a visibility list and is copied too, so the records show where it stands. A
        // full list of ten has no 255, so the loop needs its own limit.
        for (int j = 0; j < 10; ++j) {
            r.visibility.push_back(b->visibility[j]);
            if (b->visibility[j] == 255) break;
        }
        out.push_back(r);
    }
    return out;
}

// Joins the channels as "r,g,b,a", so that one comparison checks all four and a failure prints
// them as numbers.
std::string colour(ColorI c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
}

class Style : public style_testing::StyleFixture {};

// --- the registry ------------------------------------------------------------------------------------

TEST_F(Style, NamesThatShareTheirLowerCaseFilePartShareOneStyle) {
    // Styles outlive tests; a repeated run starts without this one.
    delete TGUIStyle::findStyle("blue.uis");
    addFile("skins/blue.uis", "[Colours]\nWindow=1 2 3\n");
    // Taken after the delete and used as a base, because styles made by other tests stay
    // registered and the absolute count depends on what ran before.
    const int before = TGUIStyle::registeredStyles();
    TGUIStyle* first = TGUIStyle::getStyle("Blue.UIS");
    EXPECT_EQ(TGUIStyle::getStyle("blue.uis"), first);
    EXPECT_EQ(TGUIStyle::getStyle("skins/blue.uis"), first);
    // The folder part is dropped even when no such folder holds the file: only "blue.uis" is left
    // to look up.
    EXPECT_EQ(TGUIStyle::getStyle("other/SKINS/Blue.uis"), first);
    EXPECT_EQ(TGUIStyle::registeredStyles(), before + 1);
    EXPECT_EQ(bytes(first->name), "blue.uis");
    EXPECT_EQ(colour(first->info.windowColor), "1,2,3,255");

    // A name no style was made from is neither made nor read.
    TGUIStyle::reloadStyle("nosuchskin.uis");
    EXPECT_EQ(TGUIStyle::findStyle("nosuchskin.uis"), nullptr);
    EXPECT_EQ(TGUIStyle::registeredStyles(), before + 1);
}

TEST_F(Style, AMissingFileGivesAStyleWithoutSectionsAndNoMessage) {
    TGUIStyle* style = TGUIStyle::getStyle("missing-skin.uis");
    ASSERT_NE(style, nullptr);
    // A style that read nothing may have no section list at all, so null and an empty list both
    // pass.
    EXPECT_EQ(style->variables ? style->variables->count() : 0, 0);
    EXPECT_EQ(bytes(style->getValue("Colours", "Window")), "");
    // Without a file the colours are opaque black, and the scroll width is -1, which tells "not
    // given" from a real width.
    EXPECT_EQ(colour(style->info.windowColor), "0,0,0,255");
    EXPECT_EQ(style->info.scrollWidth, -1);
    EXPECT_EQ(style->info.titleButtons.count(), 0);
    // An unknown section still gives a part, with an empty image. Null comes back only for a null
    // style, so callers that hold a style get an object to read from.
    TGUIStyleInfo::Button* part = TGUIStyle::getButton(style, "Buttons");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(bytes(part->image), "");
    EXPECT_EQ(TGUIStyle::getButton(nullptr, "Buttons"), nullptr);
    EXPECT_EQ(log.texts(), std::vector<std::string>{});
}

TEST_F(Style, AReloadEmptiesThePartCacheAndKeepsWhatTheReadersKeep) {
    TGUIStyle* style = skin("reload.uis",
                            "[Buttons]\nBitmap=b.png\n[Fonts]\nFontName=Serif\nFontHeight=12\n"
                            "[Text]\nUse3DText=1\nNoShadowInactiveText=1\n");
    TGUIStyleInfo::Button* before = TGUIStyle::getButton(style, "Buttons");
    EXPECT_EQ(bytes(before->image), "b.png");
    // Both spellings must give the same object, so a part is decoded once however its name is
    // written.
    EXPECT_EQ(TGUIStyle::getButton(style, "buttons"), before) << "the cache ignores case";
    EXPECT_EQ(bytes(style->info.activeCaptionProfile.fontType), "Serif");
    EXPECT_TRUE(style->info.activeCaptionProfile.textshadow);
    EXPECT_FALSE(style->info.inactiveCaptionProfile.textshadow);

    // Rewritten without the part section, the font keys and the inactive shadow rule.
    skin("reload.uis", "[Text]\nUse3DText=1\n");
    // The part has to be asked for again. "before" belongs to the cache that the reload emptied,
    // so it is not read past this point.
    TGUIStyleInfo::Button* after = TGUIStyle::getButton(style, "Buttons");
    EXPECT_EQ(style->info.parts.count(), 1);
    EXPECT_EQ(bytes(after->image), "");
    // Missing font keys leave the caption profiles as the last load set them: the new text has no
    // [Fonts] section, yet "Serif" and 12 remain.
    EXPECT_EQ(bytes(style->info.activeCaptionProfile.fontType), "Serif");
    EXPECT_EQ(style->info.activeCaptionProfile.fontSize, 12);
    // The shadow flags are worked out anew on each of these loads. Use3DText alone turns both on,
    // so the inactive caption gets back the shadow that NoShadowInactiveText had taken away.
    EXPECT_TRUE(style->info.inactiveCaptionProfile.textshadow);
}

// --- the key lookup and the value forms ----------------------------------------------------------------

TEST_F(Style, KeysReadIgnoringCaseAndAnEmptyValueReadsZero) {
    // Blanks count in names. In " Spaced = 1" the leading blank is dropped, the one before the
    // equals sign stays in the key and the one after it stays in the value, so "Spaced " reads "
    // 1". "[ Part ]" is likewise a section of its own.
    TGUIStyle* style = skin("lookup.uis",
                            "[Part]\nImage=p.png\nTrans=\nEmpty=\n Spaced = 1\n"
                            "[ Part ]\nImage=q.png\n[part]\nImage=r.png\nOther=1\n"
                            "[T1]\nTrans=1\n[T2]\nTrans=true\n[T3]\nTrans=01\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // The section is settled first, then the key within it. "PART" finds [Part], the first
    // spelling in the file, and "other" is not there, so the result is empty although [part] has
    // that key.
    for (const Case& c : std::vector<Case>{
             {"part", "IMAGE", "p.png"},  // the first of two spellings wins, all its lines
             {"PART", "other", ""},       // and only its lines
             {" Part ", "Image", "q.png"},
             {"Part", "Empty", "0"},
             {"Part", "Spaced", ""},
             {"Part", " Spaced ", ""},
             {"Part", "Spaced ", " 1"},
             {"Part", "Missing", ""},
             {"Nope", "Image", ""},
         }) {
        EXPECT_EQ(bytes(style->getValue(c.section, c.key)), c.value) << c.section << "/" << c.key;
    }
    struct TransCase {
        const char* section;
        bool trans;
    };
    // Only the exact text "1" turns the flag on: "true" and "01" do not, and neither does an empty
    // value, which reads "0".
    for (const TransCase& c : std::vector<TransCase>{
             {"Part", false}, {"Nope", false}, {"T1", true}, {"T2", false}, {"T3", false}}) {
        EXPECT_EQ(TGUIStyle::getButton(style, c.section)->trans, c.trans) << c.section;
    }
}

// --- fonts and captions --------------------------------------------------------------------------------

TEST_F(Style, CaptionFontsAndShadows) {
    struct Case {
        const char* name;
        const char* text;
        int fontSize;
        const char* fontStyle;
        int shadow;
    };
    // The sign of the height is dropped, and INT_MIN, which has no positive counterpart in an int,
    // becomes INT_MAX. Bold starts at weight 700, so 699 gives none. Underline=2 does not count as
    // on. The style letters come in the order b, u, i. A shadow offset of -1 gives 1, as does a
    // missing one, while -2 and 0 are taken as written.
    const std::vector<Case> cases = {
        {"cap-a.uis",
         "[Fonts]\nFontHeight=-12\nFontWeight=700\nUnderline=1\nItalics=1\n[Text]\nShadowOffset=-1\n", 12,
         "bui", 1},
        {"cap-b.uis", "[Fonts]\nFontHeight=9\nFontWeight=699\nItalics=1\n[Text]\nShadowOffset=-2\n", 9, "i",
         -2},
        {"cap-c.uis", "[Fonts]\nFontHeight=abc\nUnderline=2\n[Text]\nShadowOffset=0\n", -1, "", 0},
        {"cap-d.uis", "[Fonts]\nFontHeight=-2147483648\nFontWeight=700\n", INT_MAX, "b", 1},
    };
    for (const Case& c : cases) {
        TGUIStyle* style = skin(c.name, c.text);
        const GuiControlProfile& active = style->info.activeCaptionProfile;
        // -1: the profile keeps the size it had.
        const int expectedSize = c.fontSize == -1 ? GuiControlProfile().fontSize : c.fontSize;
        EXPECT_EQ(active.fontSize, expectedSize) << c.name;
        EXPECT_EQ(bytes(active.fontStyle), c.fontStyle) << c.name;
        EXPECT_EQ(active.shadowOffset.x, c.shadow) << c.name;
        EXPECT_EQ(active.shadowOffset.y, c.shadow) << c.name;
        // The [Fonts] section serves both captions, so the inactive one must get the same style
        // letters.
        EXPECT_EQ(bytes(style->info.inactiveCaptionProfile.fontStyle), c.fontStyle) << c.name;
    }
}

TEST_F(Style, CaptionColoursAndPersonality) {
    // Two inputs here test limits: ActiveTextG=256 is one more than a channel holds, and
    // TopFrame=0 is no usable frame count.
    TGUIStyle* style =
        skin("personality.uis",
             "[Personality]\nTextShift=4\nTextShiftVert=2\nTextRightClip=30\n"
             "ActiveTextR=255\nActiveTextG=256\nActiveTextB=17\nMenubar=menu.png\nMenuTextR=1\n"
             "NoShape=1\nTop=top.png\nTopFrame=0\nTopTopHeight=5\nTopBotHeight=6\nTopStretch=1\n"
             "Left=left.png\nLeftFrame=3\n"
             "[Text]\nShadowTextR=9\nShadowTextG=8\nShadowTextB=7\n");
    const TGUIStyleInfo& info = style->info;
    EXPECT_EQ(info.captionTextShift, 4);
    EXPECT_EQ(info.captionTextShiftVert, 2);
    EXPECT_EQ(info.captionTextRightClip, 30);
    // A channel keeps the low eight bits of its number, so 256 becomes 0 while 255 and 17 stay.
    EXPECT_EQ(colour(info.activeCaptionProfile.fontColors[0]), "255,0,17,255");
    // The skin names no inactive colour, so the inactive caption takes the active one.
    EXPECT_EQ(colour(info.inactiveCaptionProfile.fontColors[0]), "255,0,17,255");
    EXPECT_EQ(colour(info.activeCaptionProfile.shadowColor), "9,8,7,255");
    EXPECT_EQ(bytes(info.menubarImage), "menu.png");
    // Only the red key is given. The missing green and blue read 0.
    EXPECT_EQ(colour(info.menuTextColor), "1,0,0,255");
    EXPECT_FALSE(info.shapedFrame);
    EXPECT_EQ(bytes(info.frameParts[0].image), "top.png");
    // A frame count of 0 is replaced by 2, while the 3 given for the left part below is kept.
    EXPECT_EQ(info.frameParts[0].frameCount, 2);
    EXPECT_EQ(info.frameParts[0].topHeight, 5);
    EXPECT_EQ(info.frameParts[0].botHeight, 6);
    EXPECT_TRUE(info.frameParts[0].stretch);
    EXPECT_EQ(info.frameParts[1].frameCount, 3);
    EXPECT_EQ(bytes(info.frameParts[2].image), "");

    // A part whose image goes keeps its numbers from the last load.
    skin("personality.uis", "[Personality]\nLeft=left.png\n");
    // NoShape is not carried over: a load without the key turns the shaped frame on again.
    EXPECT_TRUE(style->info.shapedFrame);
    EXPECT_EQ(bytes(style->info.frameParts[0].image), "top.png");
    EXPECT_EQ(style->info.frameParts[0].topHeight, 5);
    // The left part still has its image, so its numbers are read afresh. With LeftFrame gone the
    // count is 2 and not the earlier 3.
    EXPECT_EQ(style->info.frameParts[1].frameCount, 2);
}

// --- title buttons ---------------------------------------------------------------------------------------

TEST_F(Style, TitleButtons) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<TitleRecord> records;
    };
    // In title-a, Button1 has no ButtonImage line and gives no record, while the empty one of
    // Button2 reads "0" and does. Without UsesTran even Trans=0 leaves the flag set; in title-b,
    // which has UsesTran=1, "true" does not set it. TripleImages=1 raises the frame count from 3
    // to 6, and the button with CombineOp=0 is left out. The ten visibility values fill the list,
    // so no 255 follows. The count in title-c does not fit an int and gives no buttons.
    const std::vector<Case> cases = {
        {"title-a.uis",
         "[Personality]\nButtonCount=3\n[Button0]\nButtonImage=close.png\nTrans=0\nVisibility=1\nVisibility1="
         "4\n"
         "[Button1]\nTrans=1\n[Button2]\nButtonImage=\nFrameCount=4\n",
         {{"close.png", 3, true, {1, 4, 255}}, {"0", 4, true, {255}}}},
        {"title-b.uis",
         "[Personality]\nButtonCount=3\nUsesTran=1\nTripleImages=1\n[Button0]\nButtonImage=a.png\nTrans=1\n"
         "CombineOp=0\n[Button1]\nButtonImage=b.png\nCombineOp=1\nTrans=true\n[Button2]\nButtonImage=c."
         "png\nTrans=1\n"
         "Visibility=1\nVisibility1=2\nVisibility2=3\nVisibility3=4\nVisibility4=5\nVisibility5="
         "6\nVisibility6=7\n"
         "Visibility7=8\nVisibility8=9\nVisibility9=10\n",
         {{"b.png", 6, false, {255}}, {"c.png", 6, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}},
        {"title-c.uis", "[Personality]\nButtonCount=4294967295\n[Button0]\nButtonImage=a.png\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titleRecords(skin(c.name, c.text)), c.records) << c.name;
    }
    // Index 1 is the record made from [Button2], because [Button1] gave none. Its section has no
    // position, and both coordinates read -1.
    auto* last = static_cast<TGUIStyleInfo::TitleButton*>(
        TGUIStyle::findStyle("title-a.uis")->info.titleButtons.get(1));
    EXPECT_EQ(last->x, -1);
    EXPECT_EQ(last->y, -1);
    // The oversized count of title-c is passed over without a message, unlike the count in the
    // next test.
    EXPECT_EQ(log.texts("gui"), std::vector<std::string>{});
}

TEST_F(Style, AHugeButtonCountReadsTheFirstTwoHundredFiftySixSections) {
    std::string text = "[Personality]\nButtonCount=100000\n";
    // 255 is the last section inside the limit and 256 the first outside it. The numbers between
    // have no section and are skipped without ending the read.
    for (int i : {0, 255, 256})
        text += "[Button" + std::to_string(i) + "]\nButtonImage=b" + std::to_string(i) + ".png\n";
    TGUIStyle* style = skin("title-many.uis", text);
    std::vector<std::string> images;
    for (const TitleRecord& r : titleRecords(style)) images.push_back(r.image);
    EXPECT_EQ(images, (std::vector<std::string>{"b0.png", "b255.png"}));
    // One message covers the whole count, not one for each section left out.
    EXPECT_EQ(log.texts("gui").size(), 1u);
}

// --- control sections -----------------------------------------------------------------------------------

TEST_F(Style, ControlSectionsAndTheirFallbacks) {
    // Colours may be separated by commas or blanks, and a fourth number is the alpha. Most
    // sections are paired with a field checked below, and some images are offered twice to show
    // which source wins.
    TGUIStyle* style =
        skin("controls.uis",
             "[Colours]\nWindow=10,20,30\nWindowText=1 2 3 4\nGrayText=1 2\nButtonFace=300 -1 7\n"
             "[Scrollbar]\nImage=sb.png\nTrans=1\n[Metrics]\nScrollWidth=17\n"
             "[VertScrollThumb]\nImage=vt.png\n[SunkEdge]\nLeftWidth=3\nRightWidth=0x10\n"
             "[ExtraImages]\nImage=extra.png\nTrans=1\n[Progress]\nLeftWidth=2\nRightWidth=5\n"
             "[Buttons]\nRadioButton=radio4.png\nCheckButton=check4.png\n"
             "[Button.Checkbox]\nImage=check12.png\n[Trackbar.Track]\nImage=track.png\n"
             "[Trackbar.ThumbDown]\nImage=down.png\nTrans=1\n[Trackbar.ThumbLeft]\nImage=left.png\n"
             "[Taskbar.RebarHorz]\nImage=rebar.png\n");
    const TGUIStyleInfo& info = style->info;
    EXPECT_EQ(colour(info.windowColor), "10,20,30,255");
    EXPECT_EQ(colour(info.windowTextColor), "1,2,3,4");
    // Two numbers do not make a colour, so the field is opaque black and does not take the 1 and 2
    // it was given.
    EXPECT_EQ(colour(info.grayTextColor), "0,0,0,255");
    // Out-of-range channels wrap to eight bits: 300 - 256 = 44, and -1 becomes 255.
    EXPECT_EQ(colour(info.buttonFaceColor), "44,255,7,255");
    EXPECT_EQ(bytes(info.scrollbarImage), "sb.png");
    EXPECT_EQ(info.scrollbarFrames, 23);
    EXPECT_TRUE(info.scrollbarTrans);
    EXPECT_EQ(info.scrollWidth, 17);
    EXPECT_EQ(bytes(info.vertScrollThumbImage), "vt.png");
    EXPECT_EQ(info.sunkEdgeLeftWidth, 3);
    // Numbers may be written in hexadecimal, so 0x10 reads 16.
    EXPECT_EQ(info.sunkEdgeRightWidth, 16);
    // There is no [ComboButton] section, so the glyph falls back to [ExtraImages]. The source also
    // sets the layout: five frames here, against four for a GlyphImage.
    EXPECT_EQ(bytes(info.comboGlyphImage), "extra.png");
    EXPECT_EQ(info.comboGlyphFrames, 5);
    EXPECT_TRUE(info.comboGlyphTrans);
    EXPECT_EQ(info.progressLeftWidth, 2);
    EXPECT_EQ(info.progressRightWidth, 5);
    // No section of its own gives the radio image, so it comes from the RadioButton key of
    // [Buttons], with four frames.
    EXPECT_EQ(bytes(info.radioImage), "radio4.png");
    EXPECT_EQ(info.radioFrames, 4);
    // Both forms are present for the check box. [Button.Checkbox] wins over CheckButton and brings
    // twelve frames in place of four.
    EXPECT_EQ(bytes(info.checkBoxImage), "check12.png");
    EXPECT_EQ(info.checkBoxFrames, 12);
    EXPECT_EQ(bytes(info.trackImage), "track.png");
    EXPECT_EQ(bytes(info.thumbDownImage), "down.png");
    EXPECT_TRUE(info.thumbDownTrans);
    EXPECT_EQ(bytes(info.thumbLeftImage), "left.png");
    EXPECT_FALSE(info.thumbLeftTrans);
    EXPECT_EQ(bytes(info.rebarImage), "rebar.png");

    // The same style is reloaded. With a GlyphImage the [ExtraImages] section is not consulted, so
    // its Trans=1 must not reach the glyph.
    skin("controls.uis", "[ComboButton]\nGlyphImage=glyph.png\n[ExtraImages]\nTrans=1\n");
    EXPECT_EQ(bytes(style->info.comboGlyphImage), "glyph.png");
    EXPECT_EQ(style->info.comboGlyphFrames, 4);
    EXPECT_FALSE(style->info.comboGlyphTrans);
    // Unlike the frame parts, the radio image does not outlive a load whose text lacks it, while
    // the frame count is still 4.
    EXPECT_EQ(bytes(style->info.radioImage), "");
    EXPECT_EQ(style->info.radioFrames, 4);
}

TEST_F(Style, StartPanelSizesMarginsAndListColours) {
    // The bitmap's size is used in the result: 300 pixels over three frames make a pane 100 wide.
    images.add("pane.png", testing_support::MemoryBitmaps::solid(300, 40, 0xff0000ffu));
    TGUIStyle* style =
        skin("start.uis",
             "[StartPanel.UserPane]\nPartWidth=0\nPartHeight=50\nImage=pane.png\nFrameCount=3\n"
             "ContentTop=1\nContentLeft=2\nContentBottom=3\nContentRight=4\n"
             "[StartPanel.BottomBar]\nPartWidth=90\nPartHeight=20\n"
             "[StartPanel.ProgList]\nPartWidth=70\nPartHeight=10\nFocusColour=2\nNormalColour=\n"
             "ContentTop=2147483647\nContentBottom=2147483647\n"
             "[StartPanel.PlacesList]\nPartWidth=60\nPartHeight=10\n"
             "[Colour2]\nR=1\nG=2\nB=3\n[Colour0]\nR=9\n");
    const TGUIStyleInfo& info = style->info;
    // PartWidth=0 hands both sizes over to the image. The height is therefore the bitmap's 40, and
    // PartHeight=50 is not used.
    EXPECT_EQ(info.userPaneSize.x, 100);
    EXPECT_EQ(info.userPaneSize.y, 40);
    EXPECT_EQ(info.bottomBarSize.x, 90);
    // The panel is as wide as its two lists together: 70 + 60 = 130. The bottom bar's 90 does not
    // count.
    EXPECT_EQ(info.startPanelWidth, 130);
    // The order is top, left, then top plus bottom and left plus right, so 1, 2, 3 and 4 are
    // stored as 1, 2, 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ((std::vector<int>(info.userPaneContent, info.userPaneContent + 4)),
              (std::vector<int>{1, 2, 4, 6}));
    EXPECT_EQ(info.progListContent[0], INT_MAX);
    EXPECT_EQ(info.progListContent[2], INT_MAX) << "the sum saturates";
    // The value is an index into the colour sections: 2 leads to [Colour2], and the empty
    // NormalColour to [Colour0], where the missing G and B read 0.
    EXPECT_TRUE(info.hasProgListFocusColor);
    EXPECT_EQ(colour(info.progListFocusColor), "1,2,3,255");
    EXPECT_TRUE(info.hasProgListNormalColor) << "an empty index reads 0";
    EXPECT_EQ(colour(info.progListNormalColor), "9,0,0,255");

    // Without the indexes the colours stay and only the flags turn off; huge sizes saturate.
    skin("start.uis",
         "[StartPanel.ProgList]\nPartWidth=2147483647\nPartHeight=1\n"
         "[StartPanel.PlacesList]\nPartWidth=2147483647\nPartHeight=1\n");
    EXPECT_FALSE(style->info.hasProgListFocusColor);
    EXPECT_FALSE(style->info.hasProgListNormalColor);
    EXPECT_EQ(colour(style->info.progListFocusColor), "1,2,3,255");
    // Adding the two widths would overflow an int, so the sum stops at INT_MAX.
    EXPECT_EQ(style->info.startPanelWidth, INT_MAX);
    // The pane's size goes back to 0 when its section is gone, while the list colours above are
    // kept.
    EXPECT_EQ(style->info.userPaneSize.x, 0);
}

// --- part sections ----------------------------------------------------------------------------------------

TEST_F(Style, PartSectionsDecodeOnTheirFirstRequest) {
    TGUIStyle* style = skin("parts.uis",
                            "[Progress]\nBitmap=bar.png\nImage=bar-image.png\nLeftWidth=2\nRightWidth=3\n"
                            "[Tabs]\nImage=tabs.png\nFrameCount=5\nTrans=1\nTopHeight=1\nLeftWidth=2\n"
                            "RightWidth=3\nBottomHeight=4\nTile=1\nTileTop=1\nTileLeft=0\nTileRight=1\n"
                            "[Untiled]\nTile=2\nTileTop=1\n");
    TGUIStyleInfo::Button* progress = TGUIStyle::getButton(style, "Progress");
    // Asked for as "Progress", the part takes its image from Bitmap, although the section has an
    // Image line as well.
    EXPECT_EQ(bytes(progress->image), "bar.png");
    EXPECT_EQ(progress->leftWidth, 2);
    // The section is read twice for different users: the load fills this field, and the request
    // above fills the part.
    EXPECT_EQ(style->info.progressLeftWidth, 2);
    TGUIStyleInfo::Button* tabs = TGUIStyle::getButton(style, "Tabs");
    EXPECT_EQ(bytes(tabs->image), "tabs.png");
    EXPECT_EQ(tabs->frameCount, 5);
    EXPECT_TRUE(tabs->trans);
    EXPECT_EQ((std::vector<int>{tabs->topHeight, tabs->leftWidth, tabs->rightWidth, tabs->bottomHeight}),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(tabs->tile);
    // The order is top, left, right, bottom. The skin has no TileBottom line, which reads as off.
    EXPECT_EQ((std::vector<bool>{tabs->tileTop, tabs->tileLeft, tabs->tileRight, tabs->tileBottom}),
              (std::vector<bool>{true, false, true, false}));
    TGUIStyleInfo::Button* untiled = TGUIStyle::getButton(style, "Untiled");
    EXPECT_FALSE(untiled->tile);
    // The side flags depend on Tile. Tile=2 does not turn tiling on, so TileTop=1 has no effect.
    EXPECT_FALSE(untiled->tileTop);

    // First asked in lower case, the same section reads "Image" and keeps it for both spellings.
    skin("parts.uis", "[Progress]\nBitmap=bar.png\nImage=bar-image.png\n");
    TGUIStyleInfo::Button* lower = TGUIStyle::getButton(style, "progress");
    EXPECT_EQ(bytes(lower->image), "bar-image.png");
    // The spelling of the first request decides which key is read. From then on the cached part
    // answers for both.
    EXPECT_EQ(TGUIStyle::getButton(style, "Progress"), lower);
}

TEST_F(Style, PartStatesTakeTheirColoursAndFonts) {
    TGUIStyle* style =
        skin("states.uis",
             "[Colours]\nButtonText=10 20 30\n"
             "[Buttons]\nNormalFont=2\nFocusColour=\n"
             "[Tabs]\nPressedFont=1\nDisabledColour=1\n"
             "[Font0]\nFontName=Zero\nShadowOffset=-1\n"
             "[Font1]\nFontName=One\nShadowOffset=0\n"
             "[Font2]\nFontName=Two\nFontHeight=-14\nShadowOffset=3\nShadowR=7\nShadowG=8\nShadowB=9\n"
             "[Colour0]\nR=4\n[Colour1]\nG=5\n");
    // Tabs is requested first, so its fallback to the NormalFont of [Buttons] is shown not to need
    // an earlier request for that part.
    TGUIStyleInfo::Button* tabs = TGUIStyle::getButton(style, "Tabs");
    TGUIStyleInfo::Button* buttons = TGUIStyle::getButton(style, "Buttons");
    // The state numbers follow the key prefixes: 0 Normal, 1 Pressed, 2 Disabled, 3 Focus.
    struct Case {
        TGUIStyleInfo::Button* part;
        int state;
        const char* font;
        const char* colour;
        int shadow;  // -1: the default profile's shadow settings stay
    };
    // A font index is looked up in the part's own section, then in [Buttons], and ends at [Font0].
    // Tabs has no NormalFont, so state 0 takes index 2 from [Buttons] and gets "Two". A colour
    // index has no such second step: without one the state uses ButtonText, and DisabledColour=1
    // leads to [Colour1], which is 0,5,0.
    const std::vector<Case> cases = {
        {tabs, 0, "Two", "10,20,30,255", 3},     // the state font of "Buttons"
        {tabs, 1, "One", "10,20,30,255", 0},     // its own
        {tabs, 2, "Zero", "0,5,0,255", -1},      // none anywhere: Font0
        {tabs, 3, "Zero", "10,20,30,255", -1},   // "Buttons"' colour index is not looked at
        {buttons, 0, "Two", "10,20,30,255", 3},  //
        {buttons, 3, "Zero", "4,0,0,255", -1},   // an empty colour index reads 0
    };
    // Font0 has a shadow offset of -1, which leaves the profile's shadow alone, so those rows are
    // compared with an untouched profile and not with fixed numbers.
    const GuiControlProfile plain;
    for (const Case& c : cases) {
        const GuiControlProfile& p = c.part->profiles[c.state];
        const std::string label = bytes(c.part->name) + " state " + std::to_string(c.state);
        EXPECT_EQ(bytes(p.fontType), c.font) << label;
        EXPECT_EQ(colour(p.fontColors[0]), c.colour) << label;
        if (c.shadow < 0) {
            EXPECT_EQ(p.shadowOffset.x, plain.shadowOffset.x) << label;
            EXPECT_EQ(p.textshadow, plain.textshadow) << label;
        } else {
            EXPECT_EQ(p.shadowOffset.x, c.shadow) << label;
            // An offset of 0 turns the shadow off; the other offset in these rows, 3, turns it on.
            EXPECT_EQ(p.textshadow, c.shadow != 0) << label;
        }
    }
    EXPECT_EQ(tabs->profiles[0].fontSize, 14);
    EXPECT_EQ(colour(tabs->profiles[0].shadowColor), "7,8,9,255");
}

// --- includes ---------------------------------------------------------------------------------------------

TEST_F(Style, IncludesAreReadOnceAndOnlyFromTheSkinsOwnFolder) {
    // This file names the skin that includes it. The loop has to end, and the skin's lines must
    // not be applied a second time.
    addFile("skins/inc-common.ini", "[Metrics]\nScrollWidth=12\nFile=inc-main.uis\n");
    addFile("skins/inc-theme.xps", "[Progress]\nLeftWidth=9\n");
    addFile("private/inc-secret.ini", "[Colours]\nWindow=1 1 1\n");
    // The skin's own lines are applied before its includes, so ScrollWidth is 3 first and then 12
    // from inc-common.ini. Reading the skin again would bring back the 3.
    TGUIStyle* style =
        skin("inc-main.uis",
             "[Colours]\nWindowText=5 5 5\nFile=inc-main.uis\nFile=inc-common.ini\n"
             "File=inc-theme.xps\nFile=inc-secret.ini\nFile=inc-secret.ini\nFile=inc-nowhere.ini\n"
             "[SunkEdge]\nLeftWidth=1\n[Metrics]\nScrollWidth=3\n");
    EXPECT_EQ(style->info.scrollWidth, 12) << "the include names the skin again, which is not read twice";
    // Sections that follow the File lines are still read.
    EXPECT_EQ(style->info.sunkEdgeLeftWidth, 1);
    // The .xps file lies in the right folder and is passed over all the same, without a message.
    EXPECT_EQ(style->info.progressLeftWidth, 0);
    EXPECT_EQ(colour(style->info.windowColor), "0,0,0,255");
    EXPECT_EQ(colour(style->info.windowTextColor), "5,5,5,255");
    const std::vector<std::string> lines = log.texts("gui");
    // Only the file outside the skin's folder is reported, and once although it is named twice.
    // The missing inc-nowhere.ini gives no message.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("inc-secret.ini"), std::string::npos) << lines[0];
}

// A skin of more sections and keys than any skin needs keeps the first maxSkinNames of them,
// over the skin and its includes; the lines past the bound that only name what exists still
// apply, and the skin is named once.
TEST_F(Style, NamesPastTheBoundAreRefusedOnce) {
    const int bound = TGUIStyle::maxSkinNames;
    addFile("skins/many-more.ini", "[Progress]\nLeftWidth=9\n");
    std::string text = "[Colours]\nWindow=1 2 3\nFile=many-more.ini\n";
    // A section and a key count as one name each, so every round offers two, and the loop runs
    // well past the bound.
    for (int i = 0; i < bound; ++i) text += "[S" + std::to_string(i) + "]\nk=1\n";
    // By now the bound is reached. Window exists, so its new value applies, whereas WindowText and
    // the [Metrics] section would be new names and are refused.
    text += "[Colours]\nWindowText=5 5 5\nWindow=7 7 7\n[Metrics]\nScrollWidth=3\n";
    TGUIStyle* style = skin("many.uis", text);
    int names = 0;
    // Counts the same way as the bound does: one for the section itself and one for each of its
    // keys. A section may have no key list.
    style->variables->forEachObject([&](THashListObject* object) {
        auto* section = static_cast<TKelnoVar*>(object);
        names += 1 + (section->variables ? section->variables->count() : 0);
    });
    EXPECT_EQ(names, bound);
    EXPECT_EQ(colour(style->info.windowColor), "7,7,7,255");
    EXPECT_EQ(colour(style->info.windowTextColor), "0,0,0,255");
    EXPECT_EQ(style->info.scrollWidth, -1);
    // The include shares the bound with the skin and is read after the skin's own lines have used
    // it up, so its [Progress] section is refused although its File line stands near the top.
    EXPECT_EQ(style->info.progressLeftWidth, 0);
    const std::vector<std::string> lines = log.texts("gui");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("many.uis"), std::string::npos) << lines[0];
}

TEST_F(Style, ASkinInAnArchiveReadsIncludesFromThatArchiveOnly) {
    // This file lies in the skins folder beside the archive, where a loose skin could include it.
    // Its colour would give it away if the archived skin read it.
    addFile("skins/arc-outside.ini", "[Colours]\nWindow=1 1 1\n");
    addZip("skins/arc-pack.zip", {{"arc-skin.uis",
                                   "[Colours]\nWindowText=2 2 2\nFile=arc-inner.ini\n"
                                   "File=arc-outside.ini\n"},
                                  {"arc-inner.ini", "[Metrics]\nScrollWidth=8\n"}});
    // The style is asked for by the member's name; the archive that holds it is not mentioned.
    TGUIStyle* style = TGUIStyle::getStyle("arc-skin.uis");
    EXPECT_EQ(colour(style->info.windowTextColor), "2,2,2,255");
    EXPECT_EQ(style->info.scrollWidth, 8);
    // The outside file is refused, so the window colour stays at its default, and the single
    // message below is for that refusal.
    EXPECT_EQ(colour(style->info.windowColor), "0,0,0,255");
    EXPECT_EQ(log.texts("gui").size(), 1u);
}

}  // namespace
}  // namespace style_test
