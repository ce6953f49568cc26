#include "scriptlib/hooks.h"

namespace {

RichTextHooks richText;

}  // namespace

RichTextHooks& richTextHooks() {
    return richText;
}

bool lookupColorName(const TString& name, ColorI& colour) {
    return richText.lookupColorName && richText.lookupColorName(name, colour);
}
