// What the GUI core answers the client about the named controls of the current universe (the
// start scripts' dialogs and the game GUI) and about the first GUI: the main canvas and its
// default cursor. They answer the client's GuiCore seam (gui/CanvasGuiCore.h). Game thread only.
#pragma once

#include "base/TString.h"
#include "scriptlib/Geometry.h"

class GuiCanvas;
class GuiControl;
class TKelnoVar;

// Whether the object's class is that class or derives from it (by the class tables' parents).
bool isOfScriptClass(TKelnoVar* object, const TString& className);
// The named object of the current universe when it is a control; null otherwise.
GuiControl* findGuiControl(const TString& name);

// The named object of the class gets the text through its "text" property (a window's title);
// whether it was found.
bool setGuiControlText(const TString& name, const TString& className, const TString& text);
bool pushGuiDialog(GuiCanvas* canvas, const TString& name, int layer);
void markCanvasQuitAfterDialog(GuiCanvas* canvas);
bool guiControlVisible(const TString& name);
void hideGuiControl(const TString& name);
// The script function addcontrol: the control (may be null) goes into the world view while the
// game runs (the 3D one in hosted mode), else onto the main canvas when it is an external window;
// a control that has a parent, or that places itself (`addableFlag` clear), stays where it is.
// A modal one takes the keyboard once placed.
void addControlToWorldView(GuiControl* control);
// addControlToWorldView of the named control; then it is shown and raised to the top of its
// parent.
void showGuiControlInWorldView(const TString& name);

// A canvas on the main window, pinned for the rest of the run (the first becomes the main canvas).
GuiCanvas* makeMainCanvas();
// The cursor of that name (made and registered with protection 2 when the universe has none of
// that name) gets the hot spot and image and becomes the canvas's cursor.
void giveCanvasCursor(GuiCanvas* canvas, const TString& name, Point2I hotSpot, const TString& image);
