// TGUIStyle: one loaded skin, a desktop-style description file (".ini" or ".uis", also inside
// ".zip" and ".wba" archives) that gives the GUI its look.
//
// A style keeps the file twice: the raw sections and keys as loaded (child objects among its
// variables, one per section, each key a text variable), so any key can be asked for later, and
// the decoded description TGUIStyleInfo that fixed readers fill after every load. Named image
// parts (TGUIStyleInfo::Button) are decoded on their first request and kept until the next load.
//
// Styles are made on demand by file name, registered in one process-wide registry, shared by
// every control naming the same file and never deleted while the process runs; a file that
// changes on disk or arrives from the server is read again into the same style. Game thread only.
#pragma once

#include <cstdint>

#include "base/THashList.h"
#include "base/THashListObject.h"
#include "base/TList.h"
#include "base/TString.h"
#include "gui/GuiControlProfile.h"
#include "script/TKelnoVar.h"
#include "scriptlib/Geometry.h"

struct FileRefresh;

struct TGUIStyleInfo {
    // One decoded image part of a skin section, named after its section.
    class Button : public THashListObject {
    public:
        explicit Button(const TString& section);
        ~Button() override;

        TString image;
        int32_t frameCount = 0;
        bool trans = false;
        // The nine-piece margins.
        int32_t leftWidth = 0;
        int32_t rightWidth = 0;
        int32_t topHeight = 0;
        int32_t bottomHeight = 0;
        bool tile = false;
        bool tileLeft = false;
        bool tileRight = false;
        bool tileTop = false;
        bool tileBottom = false;
        // The text looks of the states Normal, Pressed, Disabled and Focus, in that order.
        GuiControlProfile profiles[4];
    };

    struct TitleButton {
        TString image;
        int32_t frameCount = 0;
        bool trans = false;
        int32_t x = 0;
        int32_t y = 0;
        uint32_t align = 0;
        uint32_t action = 0;
        TString command;
        // The states the button shows in; the first 255 ends the list.
        uint8_t visibility[10] = {};
    };

    struct FramePart {
        TString image;
        // Stacked top to bottom in the Top and Bottom images, side by side in Left and Right.
        int32_t frameCount = 0;
        // The fixed ends along the part's long side; the middle is stretched or tiled.
        int32_t topHeight = 0;
        int32_t botHeight = 0;
        bool stretch = false;
    };

    ColorI windowColor{0, 0, 0, 255};
    ColorI windowTextColor{0, 0, 0, 255};
    ColorI grayTextColor{0, 0, 0, 255};
    ColorI buttonFaceColor{0, 0, 0, 255};
    Point2I userPaneSize{0, 0};
    Point2I bottomBarSize{0, 0};
    Point2I moreProgramsSize{0, 0};
    Point2I progListSize{0, 0};
    Point2I placesListSize{0, 0};
    int32_t startPanelWidth = 0;
    // Content insets: top, left, top + bottom, left + right.
    int32_t userPaneContent[4] = {};
    int32_t progListContent[4] = {};
    bool hasProgListFocusColor = false;
    ColorI progListFocusColor{0, 0, 0, 255};
    bool hasProgListNormalColor = false;
    ColorI progListNormalColor{0, 0, 0, 255};
    TString scrollbarImage;
    int32_t scrollbarFrames = 23;
    bool scrollbarTrans = false;
    int32_t scrollWidth = 0;
    TString vertScrollThumbImage;
    int32_t sunkEdgeLeftWidth = 0;
    int32_t sunkEdgeRightWidth = 0;
    TString comboGlyphImage;
    int32_t comboGlyphFrames = 4;
    bool comboGlyphTrans = false;
    int32_t captionTextShift = 0;
    int32_t captionTextShiftVert = 0;
    int32_t captionTextRightClip = 0;
    GuiControlProfile activeCaptionProfile;
    GuiControlProfile inactiveCaptionProfile;
    // TitleButton records, owned.
    TList titleButtons;
    bool shapedFrame = true;
    // Top, Left, Bottom, Right.
    FramePart frameParts[4];
    int32_t progressLeftWidth = 0;
    int32_t progressRightWidth = 0;
    TString radioImage;
    int32_t radioFrames = 8;
    TString checkBoxImage;
    int32_t checkBoxFrames = 12;
    TString trackImage;
    int32_t trackFrames = 5;
    TString thumbDownImage;
    int32_t thumbDownFrames = 5;
    bool thumbDownTrans = false;
    TString thumbLeftImage;
    int32_t thumbLeftFrames = 5;
    bool thumbLeftTrans = false;
    TString rebarImage;
    // The part cache: Buttons keyed by section name, owned.
    THashList parts;
    TString menubarImage;
    ColorI menuTextColor{0, 0, 0, 255};
};

class TGUIStyle : public TKelnoVar {
public:
    // The registry key of a file name: its lower-case name part (a URL whole). Styles are named
    // and found by it, so "Blue.UIS", "blue.uis" and "skins/blue.uis" share one style.
    static TString styleKey(const TString& fileName);
    // The style for a skin file, made and loaded when none is registered under its key yet;
    // never null.
    static TGUIStyle* getStyle(const TString& fileName);
    // Reads a registered style's file again; nothing for a name no style was made from.
    static void reloadStyle(const TString& fileName);
    // The registered style of a file name, or null; nothing is made or loaded.
    static TGUIStyle* findStyle(const TString& fileName);
    // How many styles the registry holds.
    static int registeredStyles();

    // Makes, registers and loads; the style is named by the file name's key.
    explicit TGUIStyle(const TString& fileName);
    ~TGUIStyle() override;

    // The sections and keys one load makes, over the skin and its included files. A real skin
    // has a few dozen sections of a few dozen keys (the demo skin 27 and 120); each name costs
    // about 340 bytes, so a skin of a million one-key sections took 670 MB. The lines past the
    // bound are dropped and told in one "gui" line naming the file.
    static constexpr int32_t maxSkinNames = 10000;
    // Reads the file, empties the part cache and runs the section readers. A skin reads an
    // included file ("File=") only from its own folder or archive; sections and keys are found
    // ignoring case, the first of two spellings winning.
    void load();
    // A key's text: empty when the section or the key is missing, "0" for an empty value.
    TString getValue(const TString& section, const TString& key);
    // The decoded part of a section (made on first request, empty when the file lacks the
    // section); null only for a null style.
    static TGUIStyleInfo::Button* getButton(TGUIStyle* style, const TString& section);

    // --- the section readers (TGUIStyleReaders.cpp) ------------------------------------------
    // load() runs the first fourteen in this order; the others serve them and getButton.
    void readColours();
    void readStartPanel();
    void readScrollbar();
    void readSunkEdge();
    void readComboButton();
    void readCaption();
    void readTitleButtons();
    void readFrame();
    void readProgress();
    void readRadioButton();
    void readCheckBox();
    void readTrackbar();
    void readRebar();
    void readMenubar();
    // The font keys of a section into a profile.
    void readFont(GuiControlProfile& profile, const TString& section);
    // The R, G, B bytes of "Colour" + index, alpha 255.
    ColorI readColour(int32_t index);
    // {top, left, top + bottom, left + right} of a section's content keys (sums saturate).
    void readContentMargins(const TString& section, int32_t out[4]);
    // The size of one frame of a part.
    Point2I readPartSize(const TString& section);
    // The state keys of a part section into one state's profile.
    void readButtonProfile(GuiControlProfile& profile, const TString& section, const TString& state);
    // The part keys and the four state profiles of a section into a Button.
    void decodeButton(TGUIStyleInfo::Button& button);

    // At most this many "Button" + i title-button sections are read; a larger "ButtonCount" is
    // cut with one "gui" line (each section costs several lookups).
    static constexpr int32_t maxTitleButtons = 256;

    TGUIStyleInfo info;

private:
    // Value forms of the skin file.
    uint32_t unsignedValue(const TString& section, const char* key);
    int32_t signedValue(const TString& section, const char* key);
    bool flagValue(const TString& section, const char* key);
    uint8_t byteValue(const TString& section, const char* key);
    ColorI colourValue(const TString& section, const char* key);
    // Three byte keys named prefix + "R", "G", "B", alpha 255.
    ColorI byteColour(const TString& section, const char* prefix);
    void clearTitleButtons();
};

// The skins step of the file refresh: a written or received file reloads the style made from it
// (every file, whatever its extension), before the controls' own step redraws those naming it.
bool refreshSkinFile(const FileRefresh& file);
