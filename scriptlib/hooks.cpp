/*
 * Passes rich-text calls on to one shared set of callbacks, which richTextHooks() hands out by
 * reference so that a provider can fill it. Each function tests its callback first, so an unset
 * one gives a plain fallback: no colour, null, 0 x 0 or a simple byte filter.
 */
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

TString sanitizeText(const char* bytes, int length, bool dropNewlineAndTab, bool handleTags) {
    if (richText.sanitizeText) return richText.sanitizeText(bytes, length, dropNewlineAndTab, handleTags);
    TString kept;
    if (!bytes) return kept;
    for (int i = 0; i < length && bytes[i] != 0; ++i) {
        // Unsigned, so that bytes from 128 up stay; as a negative char they would fail the test
        // against 32.
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool keptControl = !dropNewlineAndTab && (c == '\n' || c == '\t');
        if (c >= 32 || keptControl) kept += static_cast<char>(c);
    }
    return kept;
}
