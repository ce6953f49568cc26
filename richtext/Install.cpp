#include "richtext/Install.h"

#include "richtext/GuiMLTextCtrl.h"
#include "richtext/GuiMLTextEditCtrl.h"
#include "richtext/MarkupColors.h"
#include "richtext/MarkupFilter.h"
#include "scriptlib/hooks.h"

namespace {

// The canvas's hint box: an unnamed view whose text is laid out at once and measured.
TKelnoVar* makeHintView() {
    return new GuiMLTextCtrl(TString());
}

void setHintViewText(TKelnoVar* control, const TString& text) {
    auto* view = dynamic_cast<GuiMLTextCtrl*>(control);
    if (!view) return;
    view->setText(text.text(), text.length());
    view->reflow();
}

Point2I hintViewExtent(TKelnoVar* control) {
    auto* view = dynamic_cast<GuiMLTextCtrl*>(control);
    return view ? view->getTextExtent() : Point2I{};
}

}  // namespace

void installRichText() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    RichTextHooks& richText = richTextHooks();
    // Every colour text of the script library takes the names; the text entry pastes through
    // the markup filter.
    richText.lookupColorName = richtext::lookupColorName;
    richText.sanitizeText = richtext::filterText;
    richText.newHintText = makeHintView;
    richText.setHintText = setHintViewText;
    richText.hintTextExtent = hintViewExtent;

    // The rich-text view and its editor
    registerGuiMLTextCtrl();
    registerGuiMLTextEditCtrl();
}
