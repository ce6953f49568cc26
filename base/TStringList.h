// TStringList: the engine's ordered list of strings, 0-based.
//
// Text files are read into it line by line and written from it; option values, token lists
// exchanged with scripts and the server, CSV rows and name=value settings all pass through it.
// It owns the three comma-joined text forms (token list, CSV, escaped list) and their parsers.
//
// Items are values: the list owns its strings, which share their buffers with the strings they
// were copied from (copy-on-write), so putting strings in and taking them out is cheap.
// Out-of-range indexes are ignored by the editors and read as the empty string. Nothing here
// is locked: a list belongs to one thread at a time.
#pragma once

#include <vector>

#include "base/TString.h"

class TByteBuffer;

class TStringList {
public:
    TStringList() = default;
    // An empty list, then loadTokens(tokenText).
    explicit TStringList(const TString& tokenText);
    TStringList(const TStringList& other) = default;
    TStringList(TStringList&& other) noexcept = default;
    TStringList& operator=(const TStringList& other) = default;
    TStringList& operator=(TStringList&& other) noexcept = default;
    virtual ~TStringList();

    // --- editing and lookup --------------------------------------------------------------
    int count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    // Copy of the item; empty outside 0..count-1.
    TString get(int index) const;
    // The item itself, without touching its reference count; an empty string outside the range.
    const TString& at(int index) const;
    // Replaces the item; index == count appends; other indexes are ignored.
    void set(int index, const TString& text);
    // Appends one item.
    void add(const TString& text) { items_.push_back(text); }
    // Inserts before index; 0..count accepted (count appends); other indexes ignored.
    void insert(int index, const TString& text);
    // Removes the item; indexes outside 0..count-1 are ignored.
    void remove(int index);
    // Removes every item equal to text (exact byte comparison).
    void removeAll(const TString& text);
    void clear() { items_.clear(); }
    // Index of the first item equal to text (exact), -1 when none.
    int indexOf(const TString& text) const;
    // Becomes a copy of other; null leaves the list empty.
    void assign(const TStringList* other);
    // Appends other's items from..to-1 (from below 0 counts as 0, to beyond other's count as
    // that count); nothing when from >= to or other is null.
    void appendRange(const TStringList* other, int from, int to);
    void appendList(const TStringList* other);
    // Ascending, ignoring ASCII case (compareStringsNoCase); equal items keep no particular order.
    void sort();
    // Sum of (length + 1) over the items: the size of the file saveToFile writes.
    int textSize() const;

    // --- name=value items ----------------------------------------------------------------
    // Text after "name=" of the first item beginning with it; empty when none.
    TString getValue(const TString& name) const;
    // First item beginning with "name=": an empty value removes it, any other replaces it.
    // Without such an item a non-empty value appends "name=value".
    void setValue(const TString& name, const TString& value);
    // Removes every item beginning with "name=". Only the first is ever read, so removing it
    // alone would let the next one take its place.
    void removeValues(const TString& name);
    // The item's text before / after its first '='; empty out of range or without '='.
    TString getNameAt(int index) const;
    TString getValueAt(int index) const;

    // --- joining: items separated by "," ; an empty list gives "" --------------------------
    // Each item as TString::quoteToken writes it.
    TString joinTokens() const;
    // Each item as TString::quoteCSV writes it.
    TString joinCSV() const;
    // Each item as TString::escapeString writes it, never quoted. Stops adding items once the
    // text passes 60000 bytes, and gives "" when the result would pass 65000 bytes.
    static constexpr int escapedSoftLimit = 60000;
    static constexpr int escapedHardLimit = 65000;
    TString joinEscaped() const;

    // --- parsing (each empties the list first, except tokenize) ---------------------------
    // The inverse of joinTokens.
    void loadTokens(const TString& text);
    // The inverse of joinCSV: inside quotes only a doubled double quote is special.
    void loadCSV(const TString& text);
    // Plain comma-separated text without quoting; items trimmed of blanks.
    void loadCommaSeparated(const TString& text);
    // Appends the tokens of text split at any byte of separators. Line feed, colon and comma
    // are significant: they give empty tokens between and after them; other separators
    // (blanks) do not.
    void tokenize(const TString& text, const TString& separators);
    // New list of the pieces between section-sign bytes (0xA7); the caller deletes it.
    static TStringList* splitSections(const TString& text);

    // --- lines and files (base/StringListFiles.cpp) ---------------------------------------
    // Empties the list, then one item per line from the buffer's position on: a CR ending a
    // line is dropped, and an empty line is kept unless it is the final one. Moves the
    // buffer's position to its end. A null buffer leaves the list empty.
    void loadLines(TByteBuffer* buffer);
    // loadLines over the bytes of text.
    void loadText(const TString& text);
    // Empties the list, then one item per line of the file; a missing file gives an empty
    // list and no message.
    void loadFromFile(const TString& path);
    // The lines of text (as loadText splits them) joined by joinTokens.
    static TString linesToTokenText(const TString& text);
    // Writes every item followed by one LF. Mode 0 replaces the file, mode 1 appends to an
    // existing file, any other mode overwrites from the start. Returns false (after logging
    // "Couldn't open <path> for writing!", except for ".log" files) when the file could not be
    // written completely; an empty path does nothing and returns false.
    bool saveToFile(const TString& path, int mode) const;

private:
    std::vector<TString> items_;
};

// New list of the space-separated words of text (only the space byte separates); the caller
// deletes it.
TStringList* splitWords(const TString& text);
