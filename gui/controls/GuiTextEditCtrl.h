// GuiTextEditCtrl: the single-line text entry (account names, passwords, chat lines).
//
// It extends the label with a caret, a selection, insert and overwrite typing, a one-step undo,
// a history of committed lines, word moves, the clipboard, tab completion by script, a denied
// sound and an input type ("password" masks the text and refuses copy and cut; the others pick
// the kind of on-screen keyboard). Text is bytes: one byte one character, positions count bytes.
//
// Three units: the editing model (GuiTextEditCtrl.cpp), the key handling
// (GuiTextEditCtrlKeys.cpp), and the pointer, the on-screen keyboard and the drawing
// (GuiTextEditCtrlView.cpp); the script class in GuiTextEditCtrlProperties.cpp.
//
// Every edit writes the text through the virtual storeText, which the password entry overrides
// to keep its text scrambled. Operations take the selection and the caret cut to the current
// length (a script's setText may leave them beyond it), so no outside input reads outside the
// text. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "gui/controls/GuiTextCtrl.h"

class TProperties;
class TStringList;

class GuiTextEditCtrl : public GuiTextCtrl {
public:
    explicit GuiTextEditCtrl(const TString& name = TString());
    ~GuiTextEditCtrl() override;

    // --- added virtual operation ------------------------------------------------------------------
    // Replaces the text without touching caret or selection: here GuiTextCtrl::setText (cut to
    // maxLength, "onTextChanged" when different, autoSize, repaint).
    virtual void storeText(const TString& value);
    // The text "onAction" gives scripts: here the text. The password entry gives none, as
    // scripts (server-sent ones too) must never see a password.
    virtual TString actionText();
    // The form in which the undo copy keeps a text, and the text back from it: the text itself
    // here; the password entry keeps its undo copy scrambled like its text.
    virtual TString heldForm(const TString& text);
    virtual TString plainForm(const TString& held);

    // --- GuiTextCtrl / GuiControl overrides -------------------------------------------------------
    // storeText, then the caret to the end; the selection is left as it was.
    void setText(const TString& value) override;
    Point2I getRequiredParentExtent(Point2I parentClientExtent) override;
    void parentResized(Point2I oldExtent, Point2I newExtent) override;
    void onRender(Point2I offset) override;
    void onPreRender() override;
    void onMouseUp(const GuiEvent& event) override;
    void onMouseDown(const GuiEvent& event) override;
    void onMouseDragged(const GuiEvent& event) override;
    // Commits the text (history, index reset), repaints, closes the on-screen keyboard.
    void onLoseFirstResponder() override;
    bool onKeyDown(const GuiEvent& event) override;
    // A line from the on-screen keyboard: setText, history, textModified cleared, "onAction".
    void onVirtualKeyboardText(const TString& text) override;

    // --- the editing model (GuiTextEditCtrl.cpp) -----------------------------------------------
    // Raises "onAction" with actionText(): Enter and a line from the on-screen keyboard.
    void raiseAction();
    // Keeps the current text (through heldForm), selection and caret for undo.
    void saveUndo();
    // Swaps the current text, selection and caret with the saved ones: a second undo redoes.
    void undo();
    void setSelection(int start, int end);
    void setCursorPos(int pos);
    bool hasText();
    bool isPassword() const;
    void setPassword(bool value);
    void setInputType(const TString& value);
    void setHistorySize(int size);
    // Virtual: the password entry keeps no history (its index is still reset when asked).
    virtual void addToHistory(const TString& value, bool resetIndex);
    // History browsing for the Up and Down keys (only with historySize > 0).
    void historyBack();
    void historyForward();
    int wordLeft();
    int wordRight();
    void copySelection(bool cut);
    void paste();
    // Removes the selected text, puts the caret at its start and clears the selection.
    void deleteSelection();
    bool hasSelection() const { return selEnd > 0; }
    // Cuts the selection and the caret to the current length (a selection left inverted or
    // beyond the text is cleared). Every operation that reads them calls it first.
    void fitToText();
    void clearSelection() { selStart = selEnd = 0; }

    // --- the key handling (GuiTextEditCtrlKeys.cpp) ---------------------------------------------
    // The denied sound on the root canvas, panned by the key event.
    void playDeniedSound(const GuiEvent& event);

    // --- pointer, keyboard and drawing (GuiTextEditCtrlView.cpp) ---------------------------------
    // The caret position for a canvas point; -1 left of the control, -2 at or beyond its right
    // edge. Marks the control dirty.
    int charPosAt(Point2I point);
    void drawEditText(RectI area, bool focused, ColorI textColour, ColorI selectedTextColour,
                      ColorI selectionColour, ColorI caretColour);
    void renderPlain(Point2I offset);
    void renderStyled(RectI rect);

    // The script table ("GuiTextEditCtrl" on "GuiTextCtrl"); made on first use, never destroyed.
    static TProperties* table();

    // textOffset's value that makes the next draw start the text again from the area's left edge.
    static constexpr int kTextOffsetReset = 65535;

    // --- fields, in their order -------------------------------------------------------------------
    int32_t blinkFrameCount = 0;
    uint32_t lastBlinkTime = 0;
    bool cursorOn = false;
    bool insertMode = true;
    int32_t dragAnchor = 0;
    int32_t textOffset = kTextOffsetReset;
    int32_t textOffsetY = 0;
    bool selecting = false;
    int32_t autoScroll = 0;
    bool textFits = true;
    TString inputType;
    TString undoText;
    int32_t undoSelStart = 0;
    int32_t undoSelEnd = 0;
    int32_t undoCursorPos = 0;
    int32_t selStart = 0;
    int32_t selEnd = 0;
    int32_t cursorPos = 0;
    bool textModified = false;
    int32_t historyIndex = 0;
    // Committed texts, oldest first; owned.
    TStringList* history = nullptr;
    TString deniedSound;
    int32_t historySize = 0;
    bool tabComplete = false;
    bool showCursor = true;
};

// The creator of the type name "GuiTextEditCtrl".
TKelnoVar* createGuiTextEditCtrl(const TString& name);
// Registers the script class "GuiTextEditCtrl" with its creator.
void registerGuiTextEditCtrl();
