#include "richtext/Install.h"

#include "richtext/GuiMLTextCtrl.h"
#include "richtext/GuiMLTextEditCtrl.h"
#include "richtext/MarkupColors.h"
#include "richtext/MarkupFilter.h"
#include "scriptlib/hooks.h"

void installRichText() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    RichTextHooks& richText = richTextHooks();
    // Every colour text of the script library takes the names; the text entry pastes through
    // the markup filter.
    richText.lookupColorName = richtext::lookupColorName;
    richText.sanitizeText = richtext::filterText;

    // The rich-text view and its editor
    registerGuiMLTextCtrl();
    registerGuiMLTextEditCtrl();
}
