// GuiMLTextCtrl: the control that shows a multi-line marked-up text (message views, the client's
// message dialogs, the canvas's hint box). It owns the raw text (a growable byte buffer, always
// followed by a zero byte), a cursor, a selection and one THTMLLayout that points into the buffer
// and parses, lays out, draws and hit-tests it. The control decides when the layout is rebuilt
// (at most once a frame, in onPreRender), sizes itself to the laid-out text, scrolls a parent
// GuiScrollCtrl, turns touches into cursor moves, selections and link presses, raises "onURL",
// "onSelectTag", "onRightSelectTag", "onCursorLineChanged" and "onReflow", and shows it all to
// scripts. Positions are 0-based byte offsets into the buffer (tags included).
//
// GuiMLTextEditCtrl (richtext/GuiMLTextEditCtrl.h) derives from it and edits the raw text.
// Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "gui/GuiControl.h"
#include "scriptlib/Geometry.h"

class GuiControlProfile;
class GuiScrollCtrl;
class THTMLLayout;
class THTMLLine;
class THTMLLink;
class TProperties;
class TStringList;

class GuiMLTextCtrl : public GuiControl {
public:
    explicit GuiMLTextCtrl(const TString& name = TString());
    ~GuiMLTextCtrl() override;

    GuiMLTextCtrl(const GuiMLTextCtrl&) = delete;
    GuiMLTextCtrl& operator=(const GuiMLTextCtrl&) = delete;

    // --- GuiControl overrides --------------------------------------------------------------------
    void getScrollLineSizes(int& vertical, int& horizontal) override;
    void resize(Point2I position, Point2I extent) override;
    void parentResized(Point2I oldExtent, Point2I newExtent) override;
    void onRender(Point2I offset) override;
    bool onWake() override;
    void onSleep() override;
    void onPreRender() override;
    void onMouseUp(const GuiEvent& event) override;
    void onMouseDown(const GuiEvent& event) override;
    void onMouseMove(const GuiEvent& event) override;
    void onMouseDragged(const GuiEvent& event) override;
    void onRightMouseDown(const GuiEvent& event) override;
    bool onFileDownloaded(const TString& fileName) override;
    bool onKeyDown(const GuiEvent& event) override;
    void setProfile(GuiControlProfile* profile) override;
    void onStyleChanges() override;

    // Parses and lays the text out again and sizes the control to it; nothing while asleep or
    // without a profile (the layout then stays dirty).
    virtual void reflow();

    // --- native operations -----------------------------------------------------------------------
    // Replaces the text (cut to maxChars - 1 bytes under a limit); the same text changes nothing.
    void setText(const char* characters, int32_t count);
    // Inserts at a position; refused while a selection exists (except at the end: appendText),
    // at a position past the end, and when the text is full (the denied sound plays).
    void insertText(const char* characters, int32_t count, int32_t position, bool reflowAfter);
    // Inserts at the end whatever the selection, then puts the cursor at the end.
    void appendText(const char* characters, int32_t count, bool reflowAfter);
    // Removes [start, end); refused while a selection exists or out of range.
    void deleteText(int32_t start, int32_t end);
    // Puts the range on the main window's clipboard: raw in an editor or a highlighted view, else
    // without tags and with line breaks kept. Nothing without a main window.
    void copySelection(int32_t start, int32_t end);
    // Clamped to 0..bufferLength; true when it had to clamp.
    bool setCursorPosition(int32_t position);
    void setCursorColumnAndLine(int32_t column, int32_t line);
    int32_t getCursorLine();
    void updateCursorLine();
    void scrollToTop();
    void scrollToBottom();
    void scrollToTag(const TString& name);
    void scrollToCursor();
    // The cursor's top and bottom points in the control's coordinates and its colour.
    void getCursorRect(Point2I& top, Point2I& bottom, ColorI& colour);
    // The layout's content width and height.
    Point2I getTextExtent() const;

    // The text as scripts read it (escaped) and write it (unescaped first).
    TString getScriptText() const;
    void setScriptText(const TString& escaped);

    // Replaces the allowed tags with every known tag name the list does not hold ("disallowedtags"),
    // or with the known names it holds ("allowedtags"); both in the tag table's order.
    void setDisallowedTags(const TString& tokenList);
    void setAllowedTags(const TString& tokenList);
    TString getDisallowedTags() const;
    TString getAllowedTags() const;

    // The resolved profile, else the profile script value's object when that is a profile.
    GuiControlProfile* textProfile();
    // The parent when it is a scroll control; null otherwise.
    GuiScrollCtrl* scrollParent() const;

    THTMLLayout* getLayout() const { return layout; }
    const char* getBuffer() const { return buffer ? buffer : ""; }
    int32_t getBufferLength() const { return bufferLength; }

    // The script table "GuiMLTextCtrl" on "GuiControl"; made on first use, never destroyed.
    static TProperties* table();

    // --- state (fields in the order the control keeps them) -------------------------------------
    int32_t cursorPos = 0;
    int32_t cursorLine = 0;
    // Set by every cursor placement and by every reflow; the per-frame pass looks the cursor's
    // line up again only then, and clears it.
    bool cursorMoved = false;
    int64_t bufferSize = 0;
    bool hasSelection = false;
    int32_t selStart = 0;
    int32_t selEnd = 0;
    int32_t selAnchor = 0;
    Point2I pressPoint;
    int32_t goalX = 0;
    bool goalXValid = false;
    int32_t maxChars = -1;
    bool editable = false;
    bool htmlLinks = false;
    TStringList* allowedTags = nullptr;  // owned
    bool tagParsing = true;
    char* buffer = nullptr;  // owned; bufferLength bytes and a zero byte once allocated
    int32_t bufferLength = 0;
    THTMLLayout* layout = nullptr;  // owned
    TString deniedSound;

protected:
    // Room for `length` text bytes and the zero byte, in 1024-byte steps (shrinking only when
    // asked); false, with the text as it was and one "gui" log line, when the length passes what
    // an int32 position addresses or the memory cannot be had.
    bool resizeBuffer(int64_t length, bool mayShrink);
    // insertText's work; `atEndWithSelection` lets appendText insert at the end while a selection
    // exists. True when bytes went in.
    bool insertBytes(const char* characters, int32_t count, int32_t position, bool reflowAfter,
                     bool atEndWithSelection);
    // The index of the laid-out line holding the cursor (the last line when it lies beyond them,
    // 0 without lines), and that line (null without lines).
    int32_t lineIndexOfCursor() const;
    const THTMLLine* lineOfCursor() const;
    // The layout point of an event's canvas point.
    Point2I layoutPoint(const GuiEvent& event);
    // The link under a layout point: a box's link before the item's.
    THTMLLink* linkAt(Point2I point);

    // The copy keys (Control + Insert or C, the 0xC0 pair + C): consumed, copying a selection.
    // Every other key goes to GuiControl (the parent). The editor falls back to this.
    bool viewKeyDown(const GuiEvent& event);
};

// The creator of the type name "GuiMLTextCtrl".
TKelnoVar* createGuiMLTextCtrl(const TString& name);
// Registers "GuiMLTextCtrl" with its creator.
void registerGuiMLTextCtrl();
