// GuiMLTextEditCtrl: the editable rich-text field. Tags are not interpreted (the raw text is laid
// out) and links are inert; it adds a drawn cursor that does not blink, keyboard editing with word
// moves, Shift selection, clipboard keys, tab insertion and automatic indentation. Everything else
// (buffer, layout, touches, scrolling, script surface) is GuiMLTextCtrl's. Game thread only.
//
// Keys: one modifier group decides, tested in the order Control, neither Control nor Shift (the
// fourth pair, Alt, none), Shift. Words are separated by base's wordDelimiters() and the line
// feed (a tab joins words). Vertical moves aim at goalX, kept while they pass shorter lines and
// forgotten by horizontal moves, typing and touches. The keys work on the last reflow's lines,
// reflowing a layout that an edit earlier in the same frame left dirty.
#pragma once

#include <cstdint>

#include "richtext/GuiMLTextCtrl.h"

class THTMLLine;

class GuiMLTextEditCtrl : public GuiMLTextCtrl {
public:
    explicit GuiMLTextEditCtrl(const TString& name = TString());
    ~GuiMLTextEditCtrl() override;

    void onRender(Point2I offset) override;
    bool onKeyDown(const GuiEvent& event) override;

    // The script table "GuiMLTextEditCtrl" on "GuiMLTextCtrl"; made on first use, never destroyed.
    static TProperties* table();

    static constexpr int32_t kMaxTabSpaces = 1024;

    int32_t tabSpaces = 0;  // 0..kMaxTabSpaces; 0 lets Tab pass on
    bool autoIndent = false;
    bool showCursor = true;

protected:
    // The word around a position: where the word before `position` starts (after the separators
    // directly before it), and where the next word after `position` starts (bufferLength when
    // none).
    int32_t wordStartBefore(int32_t position) const;
    int32_t wordEndAfter(int32_t position) const;
    // The laid-out line holding a position (the first whose end lies past it, else the last; null
    // without lines), its index, and the first and last text positions of a line's items.
    THTMLLine* lineOfPosition(int32_t position, int32_t* index = nullptr) const;
    static int32_t lineStart(const THTMLLine* line);
    static int32_t lineEnd(const THTMLLine* line);

    // The selection goes (no refusal inside it) and the cursor stands at its start.
    void deleteSelection();
    // Starts a selection at the cursor when none exists and spans it to `target`, where the
    // cursor goes.
    void extendSelection(int32_t target);
    // Copies the selection; a cut also deletes it. The cursor ends at the selection's start (cut)
    // or end (copy). Nothing without a selection.
    void copyOrCut(bool cut);
    void paste();
    void selectAll();
    // Inserts `count` blanks at the cursor.
    void insertBlanks(int32_t count);

    bool typedText(const GuiEvent& event);
    void deleteKey(int32_t keyCode, bool control);
    void enterKey();
    // Keys 33 to 40. Reflows a dirty layout first: the lines are those of the text as it is now.
    void navigate(int32_t keyCode, bool shift, bool control);
    void navigateVertically(int32_t keyCode, bool shift);

private:
    bool controlKey(const GuiEvent& event, bool shift);
    bool plainKey(const GuiEvent& event);
    bool shiftKey(const GuiEvent& event);
};

// The creator of the type name "GuiMLTextEditCtrl".
TKelnoVar* createGuiMLTextEditCtrl(const TString& name);
// Registers "GuiMLTextEditCtrl" with its creator (after "GuiMLTextCtrl").
void registerGuiMLTextEditCtrl();
