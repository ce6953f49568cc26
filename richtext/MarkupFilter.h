// Plain text from marked-up text, for the clipboard and for one-line entry fields (the text
// entry's paste filter: installRichText() hands it to the script library as RichText::sanitizeText).
#pragma once

#include "base/TString.h"

namespace richtext {

// The bytes up to `length` or the first zero byte, without the control bytes below 32: tab and
// line feed stay unless singleLine; carriage return always goes. With stripTags, every tag the
// tag table accepts (whatever a control's allowed tags) is removed with its brackets, other
// bracketed text stays, and a "<" without a later ">" ends the text before it. Bytes 128 to 255
// pass unchanged; entities stay as written. A null pointer or a length below 1 gives "". Keeps
// no state.
TString filterText(const char* bytes, int length, bool singleLine, bool stripTags);

}  // namespace richtext
