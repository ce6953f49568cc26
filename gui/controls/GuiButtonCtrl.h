// GuiButtonCtrl: the push, toggle or radio button with a caption and an optional icon; all of its
// behaviour is the button base's.
//
// Two looks. Under a skin, one frame of the skin section `stylesection` ("Buttons" while empty)
// as nine pieces: frame 0 normal, 1 held, 2 inactive, of 5 frames unless the skin gives a count
// (6 for sections whose name begins with "Taskbar.Button"); the caption in the section's state
// profiles, or in the control's own profile when that has `overridestylefont`. Without a skin,
// nine pieces of the profile's bitmap array: 0 to 8 normal, 18 to 26 held, 27 to 35 inactive,
// falling back to 0 to 8 when the array is too short for the state (9 to 17 are never used). In
// that look an empty caption reads "Start" when the section name contains "startbutton" in any
// case. `checked` is not drawn. While held, the caption and the icon sink one pixel right and
// down.
//
// The icon is a drawing panel named "icon" (at most 64 x 64) that scripts reach as the button's
// member "icon" and paint into; it lives in the button's dynamic variables, which own it.
// Scripts can clear or replace those variables, so the button holds the panel through a weak
// handle and never through a pointer that could dangle: once the panel is gone the button has
// no icon, and the next "setIconSize" makes a fresh one. The icon sits left of the caption, or
// centred when the caption is empty. The button keeps the change count of the panel it last
// drew, so an edit made at any time (an input handler, a script between frames) repaints it at
// the next frame pass. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "gui/controls/GuiButtonBaseCtrl.h"
#include "vm/TVarHandle.h"

class GuiControlProfile;
class TDrawingPanel;
class TGUIStyle;
class TProperties;

class GuiButtonCtrl : public GuiButtonBaseCtrl {
public:
    // The largest icon side.
    static constexpr int kMaxIconSize = 64;

    explicit GuiButtonCtrl(const TString& name = TString());
    // The icon goes with the dynamic variables, not here.
    ~GuiButtonCtrl() override;

    void onRender(Point2I offset) override;
    // Marks the button dirty when the icon changed since it was last seen.
    void onPreRender() override;
    // The base's answer, or true when the icon uses the file and painted itself again.
    bool onFileDownloaded(const TString& fileName) override;

    // Each side clamped to 0..64. A zero side deletes the icon; otherwise the icon is resized,
    // or made (named "icon", in the dynamic variables) when there is none. An icon that has left
    // the button's variables is only let go.
    void setIconSize(int width, int height);
    // The icon panel; null while there is none or after scripts dropped it.
    TDrawingPanel* getIcon() const;

    // The caption in the text box (position, extent), moved right past the icon when there is
    // one, placed by the text profile's `justify` and centred vertically, its "&" marking the
    // accelerator.
    void drawButtonText(const TString& caption, Point2I position, int indent, ColorI colour,
                        GuiControlProfile* textProfile);

    // The script table ("stylesection", "setIconSize"); made on first use, never destroyed.
    static TProperties* table();

    // The skin section drawn; "Buttons" while empty. Written without a repaint.
    TString stylesection;

private:
    // State index of both looks: 0 normal, 1 held, 2 inactive.
    int stateIndex() const { return !active ? 2 : pressed ? 1 : 0; }
    void renderSkinned(TGUIStyle* skin, Point2I offset);
    void renderWithProfile(GuiControlProfile* profile, Point2I offset);
    // fontColorHL while active under the pointer, fontColor while active, fontColorNA inactive.
    ColorI profileColour(const GuiControlProfile* profile) const;

    TVarHandle icon;
    // The icon's change count when the button last marked itself for it. A fresh icon starts
    // unseen, so the first frame after it is made draws it.
    uint64_t iconChangeSeen = kIconUnseen;
    static constexpr uint64_t kIconUnseen = UINT64_MAX;
};

// The creator of the type name "GuiButtonCtrl".
TKelnoVar* createGuiButtonCtrl(const TString& name);
// Registers the script class "GuiButtonCtrl" with its creator.
void registerGuiButtonCtrl();
