// The drawing panel "icon" that buttons, list rows, menus, tabs and tree nodes keep among their
// variables while their owner gives them an icon size; the holder keeps it through a handle, so
// a script that deletes the panel leaves no stale pointer. Game thread only.
#pragma once

class TDrawingPanel;
class TKelnoVar;
class TVarHandle;

// What sizeIconPanel did.
enum class IconPanelChange { resized, made, removed, none };

// Gives holder's icon (the panel `icon` holds) the size: a panel no longer among holder's
// variables belongs to whoever took it and is forgotten (neither deleted nor resized); a side of
// 0 or less deletes the panel (removed; none when there was none); else the panel is made at the
// first call (made; nothing when the holder takes no variables any more) and sized.
IconPanelChange sizeIconPanel(TKelnoVar* holder, TVarHandle& icon, int width, int height);

// The panel the handle holds (only ever one sizeIconPanel made).
TDrawingPanel* iconPanelOf(const TVarHandle& icon);
