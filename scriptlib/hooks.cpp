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

TKelnoVar* newHintText() {
    return richText.newHintText ? richText.newHintText() : nullptr;
}

void setHintText(TKelnoVar* control, const TString& text) {
    if (control && richText.setHintText) richText.setHintText(control, text);
}

Point2I hintTextExtent(TKelnoVar* control) {
    return control && richText.hintTextExtent ? richText.hintTextExtent(control) : Point2I();
}
