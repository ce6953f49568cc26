// The script class "GuiControl": 48 properties and 21 functions, and the creator.
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/TResourceObject.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIAnimation.h"
#include "gui/TGUIStyle.h"
#include "net/TClient.h"
#include "script/TKelnoVarProperties.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

// The position in the array is the value kept in horizSizing, so the order is part of the data: 3
// is "center" in both lists. sizingName and sizingIndex walk exactly five entries, so a list of
// another length needs both of them changed too.
const char* const kHorizNames[] = {"right", "width", "left", "center", "relative"};
const char* const kVertNames[] = {"bottom", "height", "top", "center", "relative"};

// Gives null for a null pointer as well as for an object of another class, so one test of the
// result covers both cases in the getters and setters below.
GuiControl* controlOf(TKelnoVar* obj) {
    return dynamic_cast<GuiControl*>(obj);
}

// Index 0 is the control the script function was called on; the script's own arguments start at 1.
// An argument that is absent gives null, just like one that is no control, so callers need no
// separate count check for objects.
GuiControl* controlArg(std::span<const TNativeValue> args, size_t index) {
    return index < args.size() ? controlOf(args[index].asObject()) : nullptr;
}

// Expands to two lambdas with a comma between them, filling the getter and the setter argument of
// addProperty in one go. The write is a plain store: dirty stays as it was and no method of the
// control runs, so use it only for fields that need no reaction.
#define CONTROL_BOOL_STORE(field)                           \
    [](TKelnoVar* o) -> bool {                              \
        GuiControl* c = controlOf(o);                       \
        return c && c->field;                               \
    },                                                      \
        [](TKelnoVar* o, bool v) {                          \
            if (GuiControl* c = controlOf(o)) c->field = v; \
        }
// The float form of the pair above, reading 0 when the object is no control. It stores without
// comparing and without touching dirty; CONTROL_FLOAT_DIRTY is the variant for values that must
// mark the control.
#define CONTROL_FLOAT_STORE(field)                          \
    [](TKelnoVar* o) -> float {                             \
        GuiControl* c = controlOf(o);                       \
        return c ? c->field : 0.0f;                         \
    },                                                      \
        [](TKelnoVar* o, float v) {                         \
            if (GuiControl* c = controlOf(o)) c->field = v; \
        }
// Stores a different value and marks the control dirty.
#define CONTROL_FLOAT_DIRTY(field)           \
    [](TKelnoVar* o) -> float {              \
        GuiControl* c = controlOf(o);        \
        return c ? c->field : 0.0f;          \
    },                                       \
        [](TKelnoVar* o, float v) {          \
            GuiControl* c = controlOf(o);    \
            if (!c || c->field == v) return; \
            c->field = v;                    \
            c->dirty = true;                 \
        }

uint8_t channelByte(float channel) {
    const double scaled = double(channel) * 255.0 + 0.5;
    return static_cast<uint8_t>(static_cast<uint32_t>(truncateToInt32(scaled)) & 0xFF);
}

// The file of the style in effect as scripts read it: the archive's name for a skin that lies in
// one; "" without a style or for a file the index does not know.
TString styleFileName(GuiControl* control) {
    // Asks getStyle() and does not read the guiStyle field, so a style taken over from the parent
    // is reported too. A control that was never given a style can therefore read as having one.
    TGUIStyle* style = control->getStyle();
    if (!style) return TString();
    TResourceObject* entry = findFileEntry(style->name, 1);
    if (!entry) return TString();
    // Scripts get the archive's name in place of the member's. setStyleName takes .zip and .wba
    // names, so such a value can be written back and leads to the first .uis member of that
    // archive.
    if (entry->archive) entry = entry->archive;
    return getFileName(entry->name);
}

// An index outside 0..4 reads as empty text, so a stray value in the field never reaches past the
// end of the array.
TString sizingName(int index, const char* const* names) {
    return index >= 0 && index < 5 ? TString(names[index]) : TString();
}

// The reverse of sizingName. The result -1 means an unknown word, and the setters then keep the
// old sizing; "center" gives 3 with either list.
int sizingIndex(const TString& value, const char* const* names) {
    for (int i = 0; i < 5; ++i) {
        if (value == names[i]) return i;
    }
    return -1;
}

void setProfileFromScript(TKelnoVar* o, TKelnoVar* value) {
    GuiControl* c = controlOf(o);
    // A null value is ignored, so a script cannot take the profile away through this setter, only
    // replace it with another one.
    if (!c || !value) return;
    auto* profile = dynamic_cast<GuiControlProfile*>(value);
    // The value may be the profile itself or something that leads to one, so the direct cast comes
    // first and readObject() is asked only when it fails. If neither gives a profile, the control
    // keeps the one it has.
    if (!profile) profile = dynamic_cast<GuiControlProfile*>(value->readObject());
    if (profile) c->setProfile(profile);
}

void resizeTo(GuiControl* c, int x, int y, int w, int h) {
    c->resize({x, y}, {w, h});
}

// --- functions ---------------------------------------------------------------------------------

TNativeValue addcontrolMethod(std::span<const TNativeValue> args) {
    GuiControl* c = controlArg(args, 0);
    GuiControl* child = controlArg(args, 1);
    // Both sides must be controls; otherwise the call does nothing and the script gets no error.
    if (c && child) c->addObject(child);
    return {};
}

TNativeValue bringToFrontMethod(std::span<const TNativeValue> args) {
    if (GuiControl* c = controlArg(args, 0)) c->bringToFront();
    return {};
}

TNativeValue clearControlsMethod(std::span<const TNativeValue> args) {
    if (GuiControl* c = controlArg(args, 0)) c->clearControls();
    return {};
}

TNativeValue createAnimationMethod(std::span<const TNativeValue> args) {
    GuiControl* c = controlArg(args, 0);
    return TNativeValue::ofObject(c ? c->createAnimation() : nullptr);
}

TNativeValue destroyMethod(std::span<const TNativeValue> args) {
    GuiControl* c = controlArg(args, 0);
    if (!c) return {};
    // A control attached to a tree is held by its parent: it leaves the tree first.
    c->removeFromParent();
    // Asked only after the control has left its parent, so the choice rests on the pins that
    // remain. A pinned control goes through destroy(), an unpinned one is handed to the machine's
    // releaseVar. Do not use c after either branch: it may no longer exist.
    if (c->pinCount() > 0) {
        c->destroy();
    } else {
        machineServices().releaseVar(c);
    }
    return {};
}

TNativeValue findControlMethod(std::span<const TNativeValue> args) {
    GuiControl* c = controlArg(args, 0);
    // Without a point there is nothing to search for, and the script gets a null object, the same
    // answer as for a call on something that is no control.
    if (!c || args.size() < 2) return TNativeValue::ofObject(nullptr);
    Point2I p;
    parsePoint2I(args[1].asText(), p);
    return TNativeValue::ofObject(c->findHitControl(p, -1, 0));
}

TNativeValue getParentMethod(std::span<const TNativeValue> args) {
    GuiControl* c = controlArg(args, 0);
    return TNativeValue::ofObject(c ? c->parentControl : nullptr);
}

TNativeValue globalToLocalMethod(std::span<const TNativeValue> args) {
    GuiControl* c = controlArg(args, 0);
    if (!c || args.size() < 2) return TNativeValue::ofText(TString());
    Point2F p;
    parsePoint2F(args[1].asText(), p);
    const Point2D r = c->globalToClient({p.x, p.y}, true);
    // The conversion returns doubles, but the text is made from floats, so very large coordinates
    // lose their last digits: above 16777216 a float can no longer hold every whole number.
    return TNativeValue::ofText(formatPoint2F({float(r.x), float(r.y)}));
}

TNativeValue localToGlobalMethod(std::span<const TNativeValue> args) {
    GuiControl* c = controlArg(args, 0);
    if (!c || args.size() < 2) return TNativeValue::ofText(TString());
    Point2F p;
    parsePoint2F(args[1].asText(), p);
    const Point2D r = c->clientToGlobal({p.x, p.y}, true, false);
    return TNativeValue::ofText(formatPoint2F({float(r.x), float(r.y)}));
}

TNativeValue hideMethod(std::span<const TNativeValue> args) {
    // Takes the same route as writing the "visible" property, so hide() and visible = false have
    // the same effect; show() does likewise with true.
    if (GuiControl* c = controlArg(args, 0)) c->setVisibleFromScript(false);
    return {};
}

TNativeValue showMethod(std::span<const TNativeValue> args) {
    if (GuiControl* c = controlArg(args, 0)) c->setVisibleFromScript(true);
    return {};
}

TNativeValue isActuallyVisibleMethod(std::span<const TNativeValue> args) {
    GuiControl* c = controlArg(args, 0);
    return TNativeValue::ofBool(c && c->isActuallyVisible());
}

TNativeValue isFirstResponderMethod(std::span<const TNativeValue> args) {
    GuiControl* c = controlArg(args, 0);
    return TNativeValue::ofBool(c && c->isFirstResponder());
}

TNativeValue makeFirstResponderMethod(std::span<const TNativeValue> args) {
    GuiControl* c = controlArg(args, 0);
    if (!c) return {};
    // One function serves both directions. A call without an argument counts as false and gives up
    // the first responder role instead of taking it.
    if (args.size() >= 2 && args[1].asBool()) {
        c->makeFirstResponder();
    } else {
        c->clearFirstResponder();
    }
    return {};
}

TNativeValue pushToBackMethod(std::span<const TNativeValue> args) {
    if (GuiControl* c = controlArg(args, 0)) c->pushToBack();
    return {};
}

TNativeValue resizeMethod(std::span<const TNativeValue> args) {
    GuiControl* c = controlArg(args, 0);
    // Five entries are the control and its four numbers. With fewer, the control is left alone; no
    // missing number is filled in from the current bounds.
    if (!c || args.size() < 5) return {};
    // The numbers go to resize() as they are. The floor of 1 that the "width" and "height" setters
    // apply is not applied on this path.
    resizeTo(c, args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt());
    return {};
}

TNativeValue repaintMethod(std::span<const TNativeValue> args) {
    if (GuiControl* c = controlArg(args, 0)) c->repaint(false);
    return {};
}

TNativeValue showtopMethod(std::span<const TNativeValue> args) {
    if (GuiControl* c = controlArg(args, 0)) c->showTop();
    return {};
}

TNativeValue startDragMethod(std::span<const TNativeValue> args) {
    if (GuiControl* c = controlArg(args, 0)) c->startDrag();
    return {};
}

TNativeValue stopAnimationsMethod(std::span<const TNativeValue> args) {
    if (GuiControl* c = controlArg(args, 0)) c->stopAnimations();
    return {};
}

TNativeValue tabfirstMethod(std::span<const TNativeValue> args) {
    GuiControl* c = controlArg(args, 0);
    if (!c) return TNativeValue::ofObject(nullptr);
    GuiControl* found = c->findFirstTabControl();
    // Without a tab control below c no responder is changed, and the script sees that from the
    // null object it gets back.
    if (found) found->makeFirstResponder();
    return TNativeValue::ofObject(found);
}

// Builds the table that scripts use to reach a control. A property is a name, a type letter, a
// getter and a setter, and the letter has to agree with the lambdas: 'b' bool, 'i' int, 'f' float,
// 's' text, 'o' object. The parent class is given by name only; registerGuiControl() has it
// resolved.
TProperties* makeGuiControlTable() {
    auto* t = new TProperties("GuiControl", "TKelnoVar");
    t->writesAllowed = 1;
    t->addProperty("acceptdropfiles", 'b', CONTROL_BOOL_STORE(acceptdropfiles));
    t->addProperty(
        "active", 'b',
        [](TKelnoVar* o) -> bool {
            GuiControl* c = controlOf(o);
            return c && c->active;
        },
        [](TKelnoVar* o, bool v) {
            // Written through setActive() and not by a plain store, so the control can react to
            // the change. "bitmapcache", "visible" and "useownprofile" follow the same pattern:
            // the getter reads the field, the setter calls a method.
            if (GuiControl* c = controlOf(o)) c->setActive(v);
        });
    t->addProperty("alpha", 'f', CONTROL_FLOAT_DIRTY(alpha));
    t->addProperty(
        "areaclickpriority", 'i',
        [](TKelnoVar* o) -> int {
            GuiControl* c = controlOf(o);
            return c ? c->areaclickpriority : 0;
        },
        [](TKelnoVar* o, int v) {
            // Held to 0..2 on the way in: -3 is stored as 0 and 7 as 2. Code that reads the field
            // can count on that range for values set by scripts.
            if (GuiControl* c = controlOf(o)) c->areaclickpriority = v < 0 ? 0 : (v > 2 ? 2 : v);
        });
    // The null in the setter's place leaves scripts with a getter only. "layer" and "parent" are
    // registered the same way; a script changes the tree with functions such as addcontrol
    // instead.
    t->addProperty(
        "awake", 'b',
        [](TKelnoVar* o) -> bool {
            GuiControl* c = controlOf(o);
            return c && c->awake;
        },
        nullptr);
    t->addProperty(
        "bitmapcache", 'b',
        [](TKelnoVar* o) -> bool {
            GuiControl* c = controlOf(o);
            return c && c->bitmapcache;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiControl* c = controlOf(o)) c->setBitmapCache(v);
        });
    t->addProperty("blue", 'f', CONTROL_FLOAT_DIRTY(blue));
    t->addProperty("canMove", 'b', CONTROL_BOOL_STORE(canMove));
    t->addProperty("canResize", 'b', CONTROL_BOOL_STORE(canResize));
    t->addProperty(
        "clientextent", 's',
        [](TKelnoVar* o) -> TString {
            GuiControl* c = controlOf(o);
            return c ? formatPoint2I(c->getClientExtent()) : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            GuiControl* c = controlOf(o);
            if (!c) return;
            Point2I p;
            parsePoint2I(v, p);
            // The script names the client size, but resize() takes the outer one, so the present
            // difference between the two is added. With bounds 200 x 100 and a client area of 190
            // x 70, "300 200" asks for 310 x 230. The cast on the first operand makes the whole
            // sum 64-bit, and saturateInt32 brings it back into range, so huge values cannot
            // overflow.
            c->resize(c->getPosition(),
                      {saturateInt32(int64_t(c->bounds.width) - c->clientBounds.width + p.x),
                       saturateInt32(int64_t(c->bounds.height) - c->clientBounds.height + p.y)});
        });
    t->addProperty(
        "clientheight", 'i',
        [](TKelnoVar* o) -> int {
            GuiControl* c = controlOf(o);
            return c ? c->clientBounds.height : 0;
        },
        [](TKelnoVar* o, int v) {
            GuiControl* c = controlOf(o);
            if (!c) return;
            // The same sum as for "clientextent", for the height alone: outer height 100, client
            // height 70 and a value of 50 ask for 80. The outer width is passed on unchanged.
            c->resize(c->getPosition(), {c->bounds.width, saturateInt32(int64_t(c->bounds.height) -
                                                                        c->clientBounds.height + v)});
        });
    t->addProperty(
        "clientwidth", 'i',
        [](TKelnoVar* o) -> int {
            GuiControl* c = controlOf(o);
            return c ? c->clientBounds.width : 0;
        },
        [](TKelnoVar* o, int v) {
            GuiControl* c = controlOf(o);
            if (!c) return;
            // Reads both widths at the time of the write, so a script that first changes something
            // that alters the frame should set the client width afterwards.
            c->resize(c->getPosition(), {saturateInt32(int64_t(c->bounds.width) - c->clientBounds.width + v),
                                         c->bounds.height});
        });
    t->addProperty("clipchildren", 'b', CONTROL_BOOL_STORE(clipchildren));
    t->addProperty("clipMove", 'b', CONTROL_BOOL_STORE(clipMove));
    t->addProperty("cliptobounds", 'b', CONTROL_BOOL_STORE(cliptobounds));
    t->addProperty(
        "color", 's',
        [](TKelnoVar* o) -> TString {
            GuiControl* c = controlOf(o);
            if (!c) return TString();
            // The fields are floats where 1 is full strength, and the text holds bytes in the
            // order red, green, blue, alpha. The rounding in channelByte makes a written colour
            // read back unchanged: 128 is stored as about 0.502 and returns as 128.
            return formatColorI(
                {channelByte(c->red), channelByte(c->green), channelByte(c->blue), channelByte(c->alpha)});
        },
        [](TKelnoVar* o, const TString& v) {
            GuiControl* c = controlOf(o);
            if (!c) return;
            ColorI colour;
            parseColorI(v, colour);
            c->red = colour.r / 255.0f;
            c->green = colour.g / 255.0f;
            c->blue = colour.b / 255.0f;
            c->alpha = colour.a / 255.0f;
            // Set without comparing, unlike the single-channel properties: writing the same colour
            // again still marks the control.
            c->dirty = true;
        });
    t->addProperty("editing", 'b', CONTROL_BOOL_STORE(editing));
    t->addProperty(
        "mode", 'i',
        [](TKelnoVar* o) -> int {
            GuiControl* c = controlOf(o);
            return c ? c->mode : 0;
        },
        [](TKelnoVar* o, int v) {
            GuiControl* c = controlOf(o);
            // An equal value ends here, so a script that writes the same mode again and again does
            // not keep marking the control dirty.
            if (!c || c->mode == v) return;
            c->mode = v;
            c->dirty = true;
        });
    t->addProperty(
        "extent", 's',
        [](TKelnoVar* o) -> TString {
            GuiControl* c = controlOf(o);
            return c ? formatPoint2I(c->getExtent()) : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            GuiControl* c = controlOf(o);
            if (!c) return;
            Point2I p;
            parsePoint2I(v, p);
            // Only the size changes; the position is passed back as it is. Limits on the size are
            // left to resize(), since this setter applies none of its own.
            c->resize(c->getPosition(), p);
        });
    t->addProperty(
        "firstresponder", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            GuiControl* c = controlOf(o);
            return c ? c->firstresponder : nullptr;
        },
        [](TKelnoVar* o, TKelnoVar* v) {
            GuiControl* c = controlOf(o);
            if (!c) return;
            GuiControl* target = v ? controlOf(v) : nullptr;
            // As with a profile, the value may be the control itself or lead to one through
            // readObject(). Unlike there, a null or unsuitable value is not ignored:
            // setFirstResponder receives null.
            if (!target && v) target = controlOf(v->readObject());
            c->setFirstResponder(target);
        });
    t->addProperty(
        "flickering", 'b',
        [](TKelnoVar* o) -> bool {
            GuiControl* c = controlOf(o);
            return c && c->flickering;
        },
        [](TKelnoVar* o, bool v) {
            GuiControl* c = controlOf(o);
            // Only a real change marks the control. The two flicker times below are plain stores,
            // so changing them alone leaves dirty as it was.
            if (!c || c->flickering == v) return;
            c->flickering = v;
            c->dirty = true;
        });
    t->addProperty("flickerbasetime", 'f', CONTROL_FLOAT_STORE(flickerbasetime));
    t->addProperty("flickertime", 'f', CONTROL_FLOAT_STORE(flickertime));
    t->addProperty("green", 'f', CONTROL_FLOAT_DIRTY(green));
    t->addProperty(
        "height", 'i',
        [](TKelnoVar* o) -> int {
            GuiControl* c = controlOf(o);
            return c ? c->bounds.height : 0;
        },
        [](TKelnoVar* o, int v) {
            GuiControl* c = controlOf(o);
            if (!c) return;
            // The floor comes before the comparison: a control of height 1 that is given -5 sees 1
            // against 1 and is not resized at all.
            if (v < 1) v = 1;
            if (v != c->bounds.height) c->resize(c->getPosition(), {c->bounds.width, v});
        });
    t->addProperty(
        "hint", 's',
        [](TKelnoVar* o) -> TString {
            GuiControl* c = controlOf(o);
            return c ? c->hint : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiControl* c = controlOf(o)) c->hint = v;
        });
    t->addProperty("hinttime", 'f', CONTROL_FLOAT_STORE(hinttime));
    t->addProperty(
        "horizSizing", 's',
        [](TKelnoVar* o) -> TString {
            GuiControl* c = controlOf(o);
            return c ? sizingName(c->horizSizing, kHorizNames) : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            GuiControl* c = controlOf(o);
            const int index = sizingIndex(v, kHorizNames);
            // An unknown word gives -1 and leaves the old sizing in place. The stored number is
            // the word's position in kHorizNames, which the getter turns back into text.
            if (c && index >= 0) c->horizSizing = index;
        });
    t->addProperty(
        "isinanimation", 'b',
        [](TKelnoVar* o) -> bool {
            GuiControl* c = controlOf(o);
            return c && c->isInAnimation();
        },
        [](TKelnoVar* o, bool v) {
            GuiControl* c = controlOf(o);
            // Works in one direction only: false stops the animations, true does nothing, since an
            // animation is started by way of createAnimation().
            if (c && !v) c->stopAnimations();
        });
    t->addProperty(
        "layer", 'i',
        [](TKelnoVar* o) -> int {
            GuiControl* c = controlOf(o);
            return c ? c->layer : 0;
        },
        nullptr);
    const auto minExtentGetter = [](TKelnoVar* o) -> TString {
        GuiControl* c = controlOf(o);
        return c ? formatPoint2I(c->minExtent) : TString();
    };
    const auto minExtentSetter = [](TKelnoVar* o, const TString& v) {
        GuiControl* c = controlOf(o);
        if (!c) return;
        Point2I p;
        parsePoint2I(v, p);
        c->setMinExtent(p);
    };
    // Two names for one setting. Sharing the pair of lambdas keeps them in step, and the unary
    // plus turns each lambda into an ordinary function pointer, which is possible because they
    // capture nothing.
    t->addProperty("minExtent", 's', +minExtentGetter, +minExtentSetter);
    t->addProperty("minSize", 's', +minExtentGetter, +minExtentSetter);
    t->addProperty(
        "parent", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            GuiControl* c = controlOf(o);
            return c ? c->parentControl : nullptr;
        },
        nullptr);
    t->addProperty(
        "position", 's',
        [](TKelnoVar* o) -> TString {
            GuiControl* c = controlOf(o);
            return c ? formatPoint2I(c->getPosition()) : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            GuiControl* c = controlOf(o);
            if (!c) return;
            Point2I p;
            parsePoint2I(v, p);
            // Moves both coordinates in one resize(). Writing "x" and then "y" calls it twice when
            // both differ, with an in-between position after the first.
            c->resize(p, c->getExtent());
        });
    t->addAcceptStringProperty(
        "profile", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            GuiControl* c = controlOf(o);
            return c ? c->getProfile() : nullptr;
        },
        setProfileFromScript);
    t->addProperty("red", 'f', CONTROL_FLOAT_DIRTY(red));
    t->addProperty(
        "resizeWidth", 'b',
        [](TKelnoVar* o) -> bool {
            GuiControl* c = controlOf(o);
            return c && c->resizeWidth;
        },
        [](TKelnoVar* o, bool v) {
            GuiControl* c = controlOf(o);
            if (!c) return;
            c->resizeWidth = v;
            // The link runs one way. Turning resizeWidth on also turns canResize on, but turning
            // it off again leaves canResize set; likewise, writing canResize = false afterwards
            // does not clear resizeWidth. "resizeHeight" behaves the same.
            if (v) c->canResize = true;
        });
    t->addProperty(
        "resizeHeight", 'b',
        [](TKelnoVar* o) -> bool {
            GuiControl* c = controlOf(o);
            return c && c->resizeHeight;
        },
        [](TKelnoVar* o, bool v) {
            GuiControl* c = controlOf(o);
            if (!c) return;
            c->resizeHeight = v;
            if (v) c->canResize = true;
        });
    t->addProperty(
        "scrolllinex", 'i',
        [](TKelnoVar* o) -> int {
            GuiControl* c = controlOf(o);
            return c ? c->scrolllinex : 0;
        },
        [](TKelnoVar* o, int v) {
            // Negative values are stored as 0; there is no upper limit. "scrollliney" follows the
            // same rule.
            if (GuiControl* c = controlOf(o)) c->scrolllinex = v < 0 ? 0 : v;
        });
    t->addProperty(
        "scrollliney", 'i',
        [](TKelnoVar* o) -> int {
            GuiControl* c = controlOf(o);
            return c ? c->scrollliney : 0;
        },
        [](TKelnoVar* o, int v) {
            if (GuiControl* c = controlOf(o)) c->scrollliney = v < 0 ? 0 : v;
        });
    t->addProperty("showHint", 'b', CONTROL_BOOL_STORE(showHint));
    // What is read need not be what was written. The getter reports the file of the style in
    // effect, perhaps the parent's or the archive around it, and gives empty text while a named
    // style has no object and none is inherited.
    t->addProperty(
        "style", 's',
        [](TKelnoVar* o) -> TString {
            GuiControl* c = controlOf(o);
            return c ? styleFileName(c) : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiControl* c = controlOf(o)) c->setStyleName(v);
        });
    t->addProperty(
        "useownprofile", 'b',
        [](TKelnoVar* o) -> bool {
            GuiControl* c = controlOf(o);
            return c && c->ownProfile;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiControl* c = controlOf(o)) c->setUseOwnProfile(v);
        });
    t->addProperty(
        "vertSizing", 's',
        [](TKelnoVar* o) -> TString {
            GuiControl* c = controlOf(o);
            return c ? sizingName(c->vertSizing, kVertNames) : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            GuiControl* c = controlOf(o);
            const int index = sizingIndex(v, kVertNames);
            if (c && index >= 0) c->vertSizing = index;
        });
    t->addProperty(
        "visible", 'b',
        [](TKelnoVar* o) -> bool {
            GuiControl* c = controlOf(o);
            return c && c->visible;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiControl* c = controlOf(o)) c->setVisibleFromScript(v);
        });
    t->addProperty(
        "width", 'i',
        [](TKelnoVar* o) -> int {
            GuiControl* c = controlOf(o);
            return c ? c->bounds.width : 0;
        },
        [](TKelnoVar* o, int v) {
            GuiControl* c = controlOf(o);
            if (!c) return;
            if (v < 1) v = 1;
            if (v != c->bounds.width) c->resize(c->getPosition(), {v, c->bounds.height});
        });
    t->addProperty(
        "x", 'i',
        [](TKelnoVar* o) -> int {
            GuiControl* c = controlOf(o);
            return c ? c->bounds.x : 0;
        },
        [](TKelnoVar* o, int v) {
            GuiControl* c = controlOf(o);
            // The unchanged coordinate and size are passed along, and an equal value causes no
            // resize(). Negative positions are allowed, unlike sizes below 1 in "width".
            if (c && v != c->bounds.x) c->resize({v, c->bounds.y}, c->getExtent());
        });
    t->addProperty(
        "y", 'i',
        [](TKelnoVar* o) -> int {
            GuiControl* c = controlOf(o);
            return c ? c->bounds.y : 0;
        },
        [](TKelnoVar* o, int v) {
            GuiControl* c = controlOf(o);
            if (c && v != c->bounds.y) c->resize({c->bounds.x, v}, c->getExtent());
        });

    // The letter after the name is the return type, 'v' for nothing, and the text holds one letter
    // per script argument. The control itself is not counted: "iiii" for resize arrives as five
    // entries in args.
    t->addMethod("addcontrol", 'v', "o", addcontrolMethod);
    t->addMethod("bringToFront", 'v', "", bringToFrontMethod);
    t->addMethod("clearControls", 'v', "", clearControlsMethod);
    t->addMethod("createAnimation", 'o', "", createAnimationMethod);
    t->addMethod("destroy", 'v', "", destroyMethod);
    t->addMethod("findControl", 'o', "s", findControlMethod);
    t->addMethod("getParent", 'o', "", getParentMethod);
    t->addMethod("globaltolocalcoord", 's', "s", globalToLocalMethod);
    t->addMethod("hide", 'v', "", hideMethod);
    t->addMethod("isActuallyVisible", 'b', "", isActuallyVisibleMethod);
    t->addMethod("isFirstResponder", 'b', "", isFirstResponderMethod);
    t->addMethod("localtoglobalcoord", 's', "s", localToGlobalMethod);
    t->addMethod("makeFirstResponder", 'v', "b", makeFirstResponderMethod);
    t->addMethod("pushToBack", 'v', "", pushToBackMethod);
    t->addMethod("resize", 'v', "iiii", resizeMethod);
    t->addMethod("repaint", 'v', "", repaintMethod);
    t->addMethod("show", 'v', "", showMethod);
    t->addMethod("showtop", 'v', "", showtopMethod);
    t->addMethod("startDrag", 'v', "", startDragMethod);
    t->addMethod("stopAnimations", 'v', "", stopAnimationsMethod);
    t->addMethod("tabfirst", 'o', "", tabfirstMethod);
    return t;
}

}  // namespace

// The first call builds the table and later calls return the same one. It can be asked for before
// registerGuiControl() has run, but the link to the parent class is only resolved there.
TProperties* GuiControl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiControlTable();
    return instance;
}

void registerGuiControl() {
    // Merged with the object model's table now: the script start-up may have merged every table
    // before this one existed.
    TKelnoVarProperties::get();
    // Has to come after the get() above, because the table names TKelnoVar as its parent and that
    // table must exist to be found.
    GuiControl::table()->resolveParent();
    // The pointer is dropped because constructing the object is what matters here; nothing in this
    // function keeps or frees it.
    new TObjectCreator("GuiControl", createGuiControl);
}

// --- skins -----------------------------------------------------------------------------------------

void GuiControl::setStyleName(const TString& value) {
    // Compared with the stored name before any lower-casing or lookup, and an equal one ends the
    // call without onStyleChanges(). After an archive was chosen, the stored name is that of its
    // .uis member, so writing the archive's name again does repeat the lookup.
    if (value == style) return;
    const TString extension = getFileExtension(value);
    // These name a style directly. Should getStyle find none, setStyle receives null and clears
    // the name along with the object.
    if (extension == ".ini" || extension == ".uis") {
        setStyle(TGUIStyle::getStyle(value));
        return;
    }
    if (extension == ".zip" || extension == ".wba") {
        TResourceObject* archive = findFileEntry(value, 1);
        // The archive has to be known to the index, readable, and have its member list before it
        // can be searched; if one of these fails, the file is requested below instead.
        if (archive && isFileEntryReadable(archive) && archive->members) {
            // Sent even though a usable copy is here, and only when there is a client. It must
            // stand before the loop, which returns at the first match; the present copy is used
            // without waiting for an answer.
            if (TClient* client = currentClient()) client->requestFileUpdate(archive->name);
            for (int i = 0; i < archive->memberCount(); ++i) {
                TResourceObject* member = archive->getMember(i);
                // The first .uis member in archive order wins, and .ini members are passed over.
                // If there is none, the code runs on to the end and keeps just the archive's name
                // without a style object.
                if (member && getFileExtension(member->name) == ".uis") {
                    setStyle(TGUIStyle::getStyle(member->name));
                    return;
                }
            }
        } else {
            // Asked for its download-on-miss: the skin follows when the archive arrives.
            getFullFilePath(value, true);
        }
    }
    // A name with an extension and no style object takes the parent's style until its file can
    // be loaded; a name without one means "no style" and stops that inheritance (getStyle).
    style = getLowerFileNameOrUrl(value);
    // The old object has to go together with the old name, or the control would keep drawing on a
    // style that its name no longer matches. Both are set before onStyleChanges(), so whatever
    // that does sees the new state.
    guiStyle = nullptr;
    onStyleChanges();
}

void GuiControl::setStyle(TGUIStyle* value) {
    // The name is taken from the object, so the two fields agree, and null empties both. There is
    // no check for an equal style: setting the same one again still runs onStyleChanges().
    style = value ? value->name : TString();
    guiStyle = value;
    onStyleChanges();
}
