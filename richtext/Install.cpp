#include "richtext/Install.h"

#include "richtext/GuiMLTextCtrl.h"
#include "richtext/GuiMLTextEditCtrl.h"
#include "richtext/GuiPMCtrl.h"
#include "richtext/MarkupColors.h"
#include "richtext/MarkupFilter.h"
#include "scriptlib/hooks.h"

namespace {

// Every colour text of the script library takes the names; the text entry pastes through the
// markup filter; the canvas's hint box is an unnamed view whose text is laid out at once and
// measured.
class MarkupRichText final : public RichText {
public:
    bool lookupColorName(const TString& name, ColorI& colour) override {
        return richtext::lookupColorName(name, colour);
    }
    GuiControl* newHintText() override { return new GuiMLTextCtrl(TString()); }
    void setHintText(GuiControl* control, const TString& text) override {
        auto* view = dynamic_cast<GuiMLTextCtrl*>(control);
        if (!view) return;
        view->setText(text.text(), text.length());
        view->reflow();
    }
    Point2I hintTextExtent(GuiControl* control) override {
        auto* view = dynamic_cast<GuiMLTextCtrl*>(control);
        return view ? view->getTextExtent() : Point2I{};
    }
    TString sanitizeText(const char* bytes, int length, bool dropNewlineAndTab, bool handleTags) override {
        return richtext::filterText(bytes, length, dropNewlineAndTab, handleTags);
    }
};

}  // namespace

void installRichText() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    static MarkupRichText richText;
    Seam<RichText>::install(&richText);

    // The rich-text view and its editor
    registerGuiMLTextCtrl();
    registerGuiMLTextEditCtrl();
    // The private-message views and input, on the two above
    registerGuiPMControls();
}
