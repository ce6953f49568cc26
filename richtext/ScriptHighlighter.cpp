#include "richtext/ScriptHighlighter.h"

ScriptHighlighterSlot& scriptHighlighterSlot() {
    static ScriptHighlighterSlot slot;
    return slot;
}

TString highlightScriptSource(const TString& source) {
    if (scriptHighlighterSlot().highlight) return scriptHighlighterSlot().highlight(source);
    return TString();
}
