// What the shell's script tables share (GuiTextListCtrlProperties.cpp, GuiTreeViewCtrlProperties.cpp):
// settings scripts write as a name or its number, profiles given as objects or references, and
// the read and write pair of a control's bool or named setting.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/TString.h"
#include "gui/GuiControlProfile.h"
#include "script/TKelnoVar.h"

namespace shell_tables {

// The index of the name or of its decimal text; -1 when the text is neither.
template <size_t N>
int settingIndex(const TString& text, const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (text == TString(int(i)) || text == names[i]) return int(i);
    }
    return -1;
}

template <size_t N>
TString settingName(int32_t index, const char* const (&names)[N]) {
    return index >= 0 && size_t(index) < N ? TString(names[index]) : TString();
}

// A profile object, or the profile a reference names; anything else gives null.
inline GuiControlProfile* profileOf(TKelnoVar* value) {
    if (!value) return nullptr;
    if (auto* profile = dynamic_cast<GuiControlProfile*>(value)) return profile;
    return dynamic_cast<GuiControlProfile*>(value->readObject());
}

}  // namespace shell_tables

// The reader and writer of a control's bool field, for TProperties::addProperty (letter 'b').
#define SHELL_CONTROL_BOOL(Control, field)                            \
    [](TKelnoVar* o) -> bool {                                        \
        Control* c = dynamic_cast<Control*>(o);                       \
        return c && c->field;                                         \
    },                                                                \
        [](TKelnoVar* o, bool v) {                                    \
            if (Control* c = dynamic_cast<Control*>(o)) c->field = v; \
        }

// The same for a setting stored as an index into names and written as a name or its number
// (letter 's'); an unknown text changes nothing.
#define SHELL_CONTROL_SETTING(Control, field, names)                       \
    [](TKelnoVar* o) -> TString {                                          \
        Control* c = dynamic_cast<Control*>(o);                            \
        return c ? shell_tables::settingName(c->field, names) : TString(); \
    },                                                                     \
        [](TKelnoVar* o, const TString& v) {                               \
            Control* c = dynamic_cast<Control*>(o);                        \
            const int index = shell_tables::settingIndex(v, names);        \
            if (c && index >= 0) c->field = index;                         \
        }
