// THTMLTag: the text between "<" and ">" split into the tag's name, its written form (a kind of
// MarkupTags.h) and its parameters. Whether it is a tag at all is the tag table's answer
// (richtext::findAcceptedTag), asked by the caller.
//
// The first blank or colon decides the form: "name" is bare, "name:v1:v2" the colon form (each
// colon separates two values, so "a::b" has an empty first value and "a:b:" only "b"), "name
// k=v k2="v 2"" the attribute form. Attribute text before a name that has no "=" becomes part of
// the next name ("td nowrap width=5" gives "nowrap width"), names are trimmed of blanks, only the
// double quote quotes and an unterminated quote runs to the end. Letter case is kept everywhere.
//
// The tag owns its parameter list and records; pointers from findParam and paramAt live until the
// tag is cleared, parsed again or destroyed. A tag parsed again reuses its name, list and records
// (and their strings' buffers), so one tag kept for many parses allocates only as it grows. Never
// fails; game thread.
#pragma once

#include <cstdint>

#include "base/TList.h"
#include "base/TString.h"

struct THTMLTagParam {
    // The attribute name; empty in the colon form.
    TString name;
    // Without its quotes.
    TString value;
    // 1-based position in the tag text of the value's first byte (after an opening quote).
    int32_t position = 0;
};

class THTMLTag {
public:
    THTMLTag() = default;
    THTMLTag(const THTMLTag&) = delete;
    THTMLTag& operator=(const THTMLTag&) = delete;
    ~THTMLTag();

    // Kind back to TagKindNone, no parameters; the name stays.
    void clear();
    // Clears, then reads the tag text.
    void parse(const TString& text);

    // The first parameter named exactly so (case-sensitive); null when none.
    THTMLTagParam* findParam(const TString& name) const;
    THTMLTagParam* findParam(const char* name) const;
    // The parameter at a 0-based index; null outside the list or without one.
    THTMLTagParam* paramAt(int32_t index) const;
    int paramCount() const;

    // As written; a closing tag keeps its "/".
    TString name;
    int32_t kind = 0;  // TagKindNone
    // THTMLTagParam records; null when the tag has none (a bare tag, or nothing after the blank
    // or colon). A blank followed by text always makes a list, empty when no value was given.
    TList* params = nullptr;

private:
    // A record named by text's [nameStart, nameEnd) with the value [start, end).
    void addParam(const TString& text, int nameStart, int nameEnd, int start, int end);
    // What `params` points at when the tag has a list.
    TList list_;
    // Every record made so far, owned; the first list_.count() are in use.
    TList records_;
    void parseColonForm(const TString& text, int separator);
    void parseAttributeForm(const TString& text, int separator);
};
