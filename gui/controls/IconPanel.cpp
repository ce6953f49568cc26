/*
 * Settles first whether the holder still owns the panel in the handle, then deletes, makes or
 * resizes it, so the later steps touch only an owned panel.
 */
#include "gui/controls/IconPanel.h"

#include "base/THashList.h"
#include "display/TDrawingPanel.h"
#include "script/TKelnoVar.h"
#include "vm/TVarHandle.h"

TDrawingPanel* iconPanelOf(const TVarHandle& icon) {
    return static_cast<TDrawingPanel*>(icon.get());
}

IconPanelChange sizeIconPanel(TKelnoVar* holder, TVarHandle& icon, int width, int height) {
    TDrawingPanel* panel = iconPanelOf(icon);
    const THashList* own = holder->ownVariablesIfMade();
    if (panel && !(own && own->contains(panel))) {
        icon.reset();
        // With null here, a call for 16 by 16 goes on to make a new panel and returns made, not
        // resized.
        panel = nullptr;
    }
    if (width <= 0 || height <= 0) {
        icon.reset();
        if (!panel) return IconPanelChange::none;
        // The list exists, since the panel was found in it above; removing first leaves no pointer
        // to a freed panel there.
        holder->ownVariablesIfMade()->remove(panel);
        delete panel;
        return IconPanelChange::removed;
    }
    IconPanelChange change = IconPanelChange::resized;
    if (!panel) {
        THashList* table = holder->ownVariables();
        // An object being deleted takes no variables, so nothing would own the panel.
        if (!table) return IconPanelChange::none;
        panel = new TDrawingPanel(TString("icon"), false);
        table->add(panel);
        icon.set(panel);
        change = IconPanelChange::made;
    }
    panel->setSize(width, height);
    return change;
}
