// The script classes of show-images: "TShowImg" on "TLevelObject", and the values tables
// "TShowImg_Values" with its kinds. None has a creator: show-images are made by their owners.
#include "base/FileSystem.h"
#include "base/TList.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"

namespace {

// Gives null both for a null object and for one of another class, which is why each accessor below
// tests the result: a read then falls back to a default and a write does nothing. A cast to
// TShowImg_Values also succeeds for objects of classes derived from it, so one accessor serves
// them all.
template <class Kind>
Kind* as(TKelnoVar* o) {
    return dynamic_cast<Kind*>(o);
}

// Expands to two lambdas separated by a comma, which fill the getter and setter arguments of
// addProperty. The setter argument is a statement pasted into the second lambda, so it must use
// the names v and value exactly as they are declared here.
#define VALUES_FLOAT(field, setter)                       \
    [](TKelnoVar* o) -> float {                           \
        const auto* v = as<TShowImg_Values>(o);           \
        return v ? v->field : 0.0f;                       \
    },                                                    \
        [](TKelnoVar* o, float value) {                   \
            if (auto* v = as<TShowImg_Values>(o)) setter; \
        }

// The same getter and setter pair for one whole-number field of the part rectangle. Writes pass
// through clampPart, so a number from a script does not reach the field unchecked. Kind must have
// a member named part.
#define PART_INT(Kind, field)                                                             \
    [](TKelnoVar* o) -> int {                                                             \
        const auto* v = as<Kind>(o);                                                      \
        return v ? v->part.field : 0;                                                     \
    },                                                                                    \
        [](TKelnoVar* o, int value) {                                                     \
            if (auto* v = as<Kind>(o)) v->part.field = TShowImg_Values::clampPart(value); \
        }

// A template because the accessors cast to the concrete kind to reach its part member. It is used
// for the image, polygon and text kinds, the same three whose rectangle TShowImg::encodeAttribute
// looks for under kAttrPartRect.
template <class Kind>
void addPartProperties(TProperties* t) {
    t->addProperty("parth", 'i', PART_INT(Kind, parth));
    t->addProperty("partw", 'i', PART_INT(Kind, partw));
    t->addProperty("partx", 'i', PART_INT(Kind, partx));
    t->addProperty("party", 'i', PART_INT(Kind, party));
}

// Holds the entries common to the values kinds; the kinds' tables name this one as their parent,
// so an entry belonging to a single kind goes into that kind's table instead.
TProperties* makeValuesTable() {
    auto* t = new TProperties("TShowImg_Values", "TKelnoVar");
    // The colour channels are written through their setters, not straight into the fields. When
    // sent, encodeAttribute scales a channel by 200: an alpha of 0.5 becomes 100 and travels as
    // byte 132.
    t->addProperty("alpha", 'f', VALUES_FLOAT(alpha, v->setAlpha(value)));
    t->addProperty("blue", 'f', VALUES_FLOAT(blue, v->setBlue(value)));
    t->addProperty("green", 'f', VALUES_FLOAT(green, v->setGreen(value)));
    // Written out in full because VALUES_FLOAT handles float entries and mode is a whole number.
    // encodeAttribute clamps it again to 0..223 on sending.
    t->addProperty(
        "mode", 'i',
        [](TKelnoVar* o) -> int {
            const auto* v = as<TShowImg_Values>(o);
            return v ? v->mode : 0;
        },
        [](TKelnoVar* o, int value) {
            if (auto* v = as<TShowImg_Values>(o)) v->setMode(value);
        });
    t->addProperty("stretchx", 'f', VALUES_FLOAT(stretchx, v->setStretchX(value)));
    t->addProperty("stretchy", 'f', VALUES_FLOAT(stretchy, v->setStretchY(value)));
    t->addProperty("red", 'f', VALUES_FLOAT(red, v->setRed(value)));
    // Rotation, spin and zoom are stored exactly as given, without a range check, so code that
    // reads them must cope with odd numbers. A zoom of -3 stays -3 here; encodeAttribute turns it
    // into -30, clamps that to 0 and sends byte 32, while a zoom of 1.5 gives 15 and byte 47.
    t->addProperty("rotation", 'f', VALUES_FLOAT(rotation, v->rotation = value));
    t->addProperty("spin", 'f', VALUES_FLOAT(spin, v->spin = value));
    t->addProperty("zoom", 'f', VALUES_FLOAT(zoom, v->zoom = value));
    return t;
}

// Colours and directions are plain structures in the object but text to scripts, so each getter
// formats and each setter parses. An object that is not a shape reads as an empty text.
TProperties* makeShapeTable() {
    auto* t = new TProperties("TShowImg_Shape", "TShowImg_Values");
    t->addProperty(
        "lightcolor", 's',
        [](TKelnoVar* o) -> TString {
            const auto* v = as<TShowImg_Shape>(o);
            return v ? formatColorF(v->lightcolor) : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            // parseColorF is handed the live field and writes into it directly, unlike the two
            // directions below, which are replaced whole by the result of parseDirection.
            if (auto* v = as<TShowImg_Shape>(o)) parseColorF(value, v->lightcolor);
        });
    t->addProperty(
        "lightdirection", 's',
        [](TKelnoVar* o) -> TString {
            const auto* v = as<TShowImg_Shape>(o);
            return v ? formatPoint3F(v->lightdirection) : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (auto* v = as<TShowImg_Shape>(o)) v->lightdirection = TShowImg_Shape::parseDirection(value);
        });
    t->addProperty(
        "shadowdirection", 's',
        [](TKelnoVar* o) -> TString {
            const auto* v = as<TShowImg_Shape>(o);
            return v ? formatPoint3F(v->shadowdirection) : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (auto* v = as<TShowImg_Shape>(o)) v->shadowdirection = TShowImg_Shape::parseDirection(value);
        });
    return t;
}

TProperties* makeImageTable() {
    auto* t = new TProperties("TShowImg_Image", "TShowImg_Values");
    // Height and width are views in tiles of the same fields that parth and partw show in pixels,
    // at 16 to a tile: a parth of 40 reads as height 2.5. There is no second copy, so a write to
    // either name changes what both return.
    t->addProperty(
        "height", 'd',
        [](TKelnoVar* o) -> double {
            const auto* v = as<TShowImg_Image>(o);
            // Dividing by 16.0 rather than 16 keeps the fraction; whole-number division would turn
            // 40 into 2.
            return v ? v->part.parth / 16.0 : 0.0;
        },
        [](TKelnoVar* o, double value) {
            if (auto* v = as<TShowImg_Image>(o)) v->part.parth = TShowImg_Values::tilesToPart(value);
        });
    addPartProperties<TShowImg_Image>(t);
    t->addProperty(
        "width", 'd',
        [](TKelnoVar* o) -> double {
            const auto* v = as<TShowImg_Image>(o);
            return v ? v->part.partw / 16.0 : 0.0;
        },
        [](TKelnoVar* o, double value) {
            if (auto* v = as<TShowImg_Image>(o)) v->part.partw = TShowImg_Values::tilesToPart(value);
        });
    return t;
}

// Only the part rectangle is listed here. The points and the polygon type are reached through the
// show-image itself, as its entries polygon and dimension.
TProperties* makePolyTable() {
    auto* t = new TProperties("TShowImg_Poly", "TShowImg_Values");
    addPartProperties<TShowImg_Poly>(t);
    return t;
}

TProperties* makeKaniTable() {
    auto* t = new TProperties("TShowImg_Kani", "TShowImg_Values");
    // The setter passed is empty, so this entry supplies a way to read the actor and none to
    // replace it.
    t->addProperty(
        "actor", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            const auto* v = as<TShowImg_Kani>(o);
            return v ? v->actor : nullptr;
        },
        TPropertySetter{});
    return t;
}

TProperties* makeTextTable() {
    auto* t = new TProperties("TShowImg_Text", "TShowImg_Values");
    addPartProperties<TShowImg_Text>(t);
    // The shadow's offset and colour are handed to the object as text, and its own setters do the
    // parsing; the getters format the stored numbers back.
    t->addProperty(
        "shadowoffset", 's',
        [](TKelnoVar* o) -> TString {
            const auto* v = as<TShowImg_Text>(o);
            return v ? formatPoint2I(v->shadowoffset) : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (auto* v = as<TShowImg_Text>(o)) v->setShadowOffset(value);
        });
    t->addProperty(
        "shadowcolor", 's',
        [](TKelnoVar* o) -> TString {
            const auto* v = as<TShowImg_Text>(o);
            return v ? formatColorI(v->shadowcolor) : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (auto* v = as<TShowImg_Text>(o)) v->setShadowColor(value);
        });
    t->addProperty(
        "textshadow", 'b',
        [](TKelnoVar* o) -> bool {
            const auto* v = as<TShowImg_Text>(o);
            return v && v->textshadow;
        },
        [](TKelnoVar* o, bool value) {
            if (auto* v = as<TShowImg_Text>(o)) v->textshadow = value;
        });
    return t;
}

// "TShowImg" lists its own entries and, for scripts that enumerate them, the values' entries.
class ShowImgTable final : public TProperties {
public:
    using TProperties::TProperties;
    // Each list obtained here belongs to the caller: shared is deleted once its entries have been
    // added to own, and own passes on to whoever called this. The entries of the single kinds,
    // such as parth or actor, are not added, since they are not in the TShowImg_Values table.
    TList* getOwnProperties() override {
        TList* own = TProperties::getOwnProperties();
        TList* shared = TShowImg_Values::table()->getOwnProperties();
        own->addAll(shared);
        delete shared;
        return own;
    }
};

// Null for a null object or one that is no show-image; the entries below rely on that test before
// they touch anything.
TShowImg* showImgOf(TKelnoVar* o) {
    return dynamic_cast<TShowImg*>(o);
}

// Entries that concern one kind of values follow a pattern. The getter usually asks valuesAs and
// returns a default if the show-image holds another kind, while the setter goes through poly(),
// shape() or text(), whose result is used without a null test.
TProperties* makeShowImgTable() {
    auto* t = new ShowImgTable("TShowImg", "TLevelObject");
    // A text assigned to a show-image is its image string.
    t->writesAllowed = 1;
    t->addProperty(
        "ani", 's',
        [](TKelnoVar* o) -> TString {
            TShowImg* s = showImgOf(o);
            return s ? s->getKaniAni() : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (TShowImg* s = showImgOf(o)) s->setKaniAni(value);
        });
    // The fallback direction is 2, not 0, so an object that is no show-image still reads as 2.
    t->addProperty(
        "dir", 'i',
        [](TKelnoVar* o) -> int {
            TShowImg* s = showImgOf(o);
            return s ? s->getKaniDir() : 2;
        },
        [](TKelnoVar* o, int value) {
            if (TShowImg* s = showImgOf(o)) s->setKaniDir(value);
        });
    t->addProperty(
        "playerlook", 'b',
        [](TKelnoVar* o) -> bool {
            TShowImg* s = showImgOf(o);
            return s && s->getPlayerLook();
        },
        [](TKelnoVar* o, bool value) {
            if (TShowImg* s = showImgOf(o)) s->setPlayerLook(value);
        });
    t->addProperty(
        "image", 's',
        [](TKelnoVar* o) -> TString {
            TShowImg* s = showImgOf(o);
            return s ? s->getImageName() : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (TShowImg* s = showImgOf(o)) s->setImageName(value);
        });
    t->addProperty(
        "polygon", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TShowImg* s = showImgOf(o);
            auto* polygon = s ? s->valuesAs<TShowImg_Poly>() : nullptr;
            return polygon ? polygon->pointArray() : nullptr;
        },
        [](TKelnoVar* o, TKelnoVar* value) {
            if (TShowImg* s = showImgOf(o)) s->poly().setPoints(value);
        });
    // Reads as 2 when the show-image has no polygon values, the same answer as for an object that
    // is no show-image.
    t->addProperty(
        "dimension", 'i',
        [](TKelnoVar* o) -> int {
            TShowImg* s = showImgOf(o);
            auto* polygon = s ? s->valuesAs<TShowImg_Poly>() : nullptr;
            return polygon ? polygon->polygonType : 2;
        },
        [](TKelnoVar* o, int value) {
            if (TShowImg* s = showImgOf(o)) s->poly().setPolygonType(value);
        });
    t->addProperty(
        "shape", 's',
        [](TKelnoVar* o) -> TString {
            TShowImg* s = showImgOf(o);
            auto* shape = s ? s->valuesAs<TShowImg_Shape>() : nullptr;
            return shape ? shape->getShapeName() : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (TShowImg* s = showImgOf(o)) s->shape().setShapeName(value);
        });
    // This getter goes through shape(), as the shape setters do, and not through valuesAs like its
    // neighbours. The null given here is for an object that is no show-image.
    t->addProperty(
        "shapeobject", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TShowImg* s = showImgOf(o);
            return s ? s->shape().getShapeObject() : nullptr;
        },
        TPropertySetter{});
    t->addProperty(
        "eulerrotation", 's',
        [](TKelnoVar* o) -> TString {
            TShowImg* s = showImgOf(o);
            auto* shape = s ? s->valuesAs<TShowImg_Shape>() : nullptr;
            // With no shape present this formats a default Point3F, so scripts get a point in text
            // form here, where the shape entry would give an empty text.
            return formatPoint3F(shape ? shape->eulerrotation : Point3F{});
        },
        [](TKelnoVar* o, const TString& value) {
            TShowImg* s = showImgOf(o);
            if (!s) return;
            // The text is parsed into a local point that then replaces the whole rotation, so the
            // previous rotation has no influence on the result.
            Point3F rotation;
            parsePoint3F(value, rotation);
            s->shape().eulerrotation = rotation;
        });
    t->addProperty(
        "font", 's',
        [](TKelnoVar* o) -> TString {
            TShowImg* s = showImgOf(o);
            auto* words = s ? s->valuesAs<TShowImg_Text>() : nullptr;
            return words ? words->font : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (TShowImg* s = showImgOf(o)) s->text().setFont(value);
        });
    t->addProperty(
        "style", 's',
        [](TKelnoVar* o) -> TString {
            TShowImg* s = showImgOf(o);
            auto* words = s ? s->valuesAs<TShowImg_Text>() : nullptr;
            return words ? words->style : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (TShowImg* s = showImgOf(o)) s->text().style = value;
        });
    t->addProperty(
        "text", 's',
        [](TKelnoVar* o) -> TString {
            TShowImg* s = showImgOf(o);
            auto* words = s ? s->valuesAs<TShowImg_Text>() : nullptr;
            return words ? words->text : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (TShowImg* s = showImgOf(o)) s->text().text = value;
        });
    // This is the string that encodeAttribute sends for kAttrImage, read through the same
    // readString. The stored text may be longer than what travels: a string of 300 is sent as its
    // first 223 after a length byte of 255.
    t->addProperty(
        "code", 's',
        [](TKelnoVar* o) -> TString {
            TShowImg* s = showImgOf(o);
            return s ? s->readString() : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (TShowImg* s = showImgOf(o)) s->writeString(value);
        });
    t->addProperty(
        "imageindex", 'i',
        [](TKelnoVar* o) -> int {
            TShowImg* s = showImgOf(o);
            return s ? s->index : 0;
        },
        TPropertySetter{});
    // Scripts see the result of getLayerCode, not the raw layer field. The layer also decides how
    // x and y are sent, because encodeAttribute compares it with kFirstScreenLayer to choose
    // between half-tiles and pairs of pixels.
    t->addProperty(
        "layer", 'i',
        [](TKelnoVar* o) -> int {
            TShowImg* s = showImgOf(o);
            return s ? s->getLayerCode() : 0;
        },
        [](TKelnoVar* o, int value) {
            if (TShowImg* s = showImgOf(o)) s->setLayer(value);
        });
    // encodeAttribute starts from this same getlocalx. With the sender in level cell 0, an x of
    // 10.5 on a world layer doubles to 21 and is sent as byte 53; on a screen layer it halves to
    // 5.25, rounds to 5 and is sent as byte 37.
    t->addProperty(
        "x", 'd',
        [](TKelnoVar* o) -> double {
            TShowImg* s = showImgOf(o);
            return s ? s->getlocalx() : 0.0;
        },
        [](TKelnoVar* o, double value) {
            if (TShowImg* s = showImgOf(o)) s->setlocalx(value);
        });
    t->addProperty(
        "y", 'd',
        [](TKelnoVar* o) -> double {
            TShowImg* s = showImgOf(o);
            return s ? s->getlocaly() : 0.0;
        },
        [](TKelnoVar* o, double value) {
            if (TShowImg* s = showImgOf(o)) s->setlocaly(value);
        });
    // Writes take setZChecked, here and in position, so both ways of setting the height pass the
    // same check. When sent, a z of 2 becomes 52 and byte 84, and a z of -60 is clamped to 0 and
    // byte 32.
    t->addProperty(
        "z", 'd',
        [](TKelnoVar* o) -> double {
            TShowImg* s = showImgOf(o);
            return s ? s->getz() : 0.0;
        },
        [](TKelnoVar* o, double value) {
            if (TShowImg* s = showImgOf(o)) s->setZChecked(value);
        });
    // The three coordinates as one text. They are doubles narrowed to float for Point3F, so a
    // large coordinate can show less precision here than in x, y or z.
    t->addProperty(
        "position", 's',
        [](TKelnoVar* o) -> TString {
            TShowImg* s = showImgOf(o);
            if (!s) return {};
            return formatPoint3F(
                {narrowToFloat(s->getlocalx()), narrowToFloat(s->getlocaly()), narrowToFloat(s->getz())});
        },
        [](TKelnoVar* o, const TString& value) {
            TShowImg* s = showImgOf(o);
            if (!s) return;
            // Parsing fills a local point first, and then all three coordinates are set through
            // the same setters as the single entries.
            Point3F place;
            parsePoint3F(value, place);
            s->setlocalx(place.x);
            s->setlocaly(place.y);
            s->setZChecked(place.z);
        });
    // Relies on a show-image having a values object: values is followed without a null test, as
    // encodeAttribute does too. The flag lives there, so it belongs to the values and not to the
    // show-image.
    t->addProperty(
        "is3dlight", 'b',
        [](TKelnoVar* o) -> bool {
            TShowImg* s = showImgOf(o);
            return s && s->values->is3dlight;
        },
        [](TKelnoVar* o, bool value) {
            if (TShowImg* s = showImgOf(o)) s->values->setIs3DLight(value);
        });
    t->addProperty(
        "attachnode", 's',
        [](TKelnoVar* o) -> TString {
            TShowImg* s = showImgOf(o);
            return s ? s->attachNode : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (TShowImg* s = showImgOf(o)) s->attachNode = value;
        });
    t->addProperty(
        "attachoffset", 's',
        [](TKelnoVar* o) -> TString {
            TShowImg* s = showImgOf(o);
            return s ? formatPoint3F(s->attachOffset) : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            TShowImg* s = showImgOf(o);
            if (!s) return;
            Point3F offset;
            parsePoint3F(value, offset);
            // Passed through setAttachOffset, whereas the node name above is assigned to its field
            // directly.
            s->setAttachOffset(offset);
        });
    t->addProperty(
        "attachtoowner", 'b',
        [](TKelnoVar* o) -> bool {
            TShowImg* s = showImgOf(o);
            return s && s->attachToOwner;
        },
        [](TKelnoVar* o, bool value) {
            if (TShowImg* s = showImgOf(o)) s->setAttachToOwner(value);
        });
    // A null setter, like the empty ones above, leaves the emitter readable through this entry but
    // gives no way to assign another.
    t->addProperty(
        "emitter", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TShowImg* s = showImgOf(o);
            return s ? s->getEmitter() : nullptr;
        },
        nullptr);
    return t;
}

}  // namespace

// The table is built on the first call and the same pointer is returned from then on, so callers
// may compare or keep it. The language guarantees that the static is initialised once even if
// threads arrive together.
TProperties* TShowImg_Values::table() {
    // Never destroyed, as every class table: objects may point at it while statics go.
    static TProperties* const instance = makeValuesTable();
    return instance;
}

// The parent is given to the constructor as a name; registerShowImgValues later calls
// resolveParent on this table, after the one for TShowImg_Values.
TProperties* TShowImg_Shape::table() {
    static TProperties* const instance = makeShapeTable();
    return instance;
}

TProperties* TShowImg_Image::table() {
    static TProperties* const instance = makeImageTable();
    return instance;
}

TProperties* TShowImg_Poly::table() {
    static TProperties* const instance = makePolyTable();
    return instance;
}

TProperties* TShowImg_Kani::table() {
    static TProperties* const instance = makeKaniTable();
    return instance;
}

TProperties* TShowImg_Text::table() {
    static TProperties* const instance = makeTextTable();
    return instance;
}

// Returned as a plain TProperties pointer, although the object is a ShowImgTable; the override of
// getOwnProperties is what adds the values' entries for callers that know just the base type.
TProperties* TShowImg::table() {
    static TProperties* const instance = makeShowImgTable();
    return instance;
}

void registerShowImgValues() {
    // Made and merged parents first: the script start-up may have merged every table before
    // these existed.
    TKelnoVarProperties::get();
    // Must come before the five kinds, which all name TShowImg_Values as their parent. Among
    // themselves the kinds can go in any order, as none is the parent of another; a new kind needs
    // its own line here.
    TShowImg_Values::table()->resolveParent();
    TShowImg_Shape::table()->resolveParent();
    TShowImg_Image::table()->resolveParent();
    TShowImg_Poly::table()->resolveParent();
    TShowImg_Kani::table()->resolveParent();
    TShowImg_Text::table()->resolveParent();
}

// TLevelObject is resolved before TShowImg because it is the parent named in makeShowImgTable. The
// values tables are no ancestors of TShowImg, but its property listing draws on TShowImg_Values.
void registerShowImg() {
    registerShowImgValues();
    TLevelObject::table()->resolveParent();
    TShowImg::table()->resolveParent();
}
