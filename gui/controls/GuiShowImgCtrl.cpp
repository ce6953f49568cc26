// GuiShowImgCtrl: the owned show-image, its place, the frame pass and its drawing.
#include "gui/controls/GuiShowImgCtrl.h"

#include "anim/TKaniObject.h"
#include "client/SessionState.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "display/TShowImgValues.h"
#include "player/TPlayer.h"
#include "view/PlayerView.h"

namespace {

// The show-image starts on the first screen layer: its position is in canvas pixels.
constexpr int32_t kShowImgLayerCode = 4;

static const TString& kShowImgName = *new TString("showimg");

TPlayer* viewingPlayer() {
    return dynamic_cast<TPlayer*>(localPlayer());
}

// Whether particles of the emitter or of its drop emitters live (the chain's depth is bounded).
bool particlesLive(const TParticleEmitter* emitter) {
    if (!emitter) return false;
    return emitter->particleCount > 0 || particlesLive(emitter->dropEmitter) ||
           particlesLive(emitter->dropWaterEmitter);
}

}  // namespace

class GuiShowImgCtrl::HostedShowImg : public TShowImg {
public:
    explicit HostedShowImg(GuiShowImgCtrl* control) : host(control) {}
    ~HostedShowImg() override {
        if (host) host->removeJoinedObject(this);
    }
    // Cleared by the control's destructor.
    GuiShowImgCtrl* host;
};

GuiShowImgCtrl::GuiShowImgCtrl(const TString& name) : GuiControl(name) {
    classTable = table();
    auto* showImg = new HostedShowImg(this);
    showImg->name = kShowImgName;
    showImg->setPointsRelative(true);
    showImg->setLayer(kShowImgLayerCode);
    if (!variables) {
        // A control without a variable table has nowhere to keep the show-image.
        delete showImg;
        return;
    }
    ownVariables()->add(showImg);
    showImgLink.set(showImg);
    addJoinedObject(showImg);
    lastPicture = pictureOf(showImg);
}

GuiShowImgCtrl::~GuiShowImgCtrl() {
    if (auto* showImg = static_cast<HostedShowImg*>(getShowImg())) {
        removeJoinedObject(showImg);
        showImg->host = nullptr;
    }
}

TShowImg* GuiShowImgCtrl::getShowImg() const {
    // The handle only ever holds the show-image the constructor made.
    return static_cast<TShowImg*>(showImgLink.get());
}

// --- the actor's picture ---------------------------------------------------------------------------

bool GuiShowImgCtrl::ActorPicture::operator==(const ActorPicture& o) const {
    return actor == o.actor && animation == o.animation && step == o.step && frame == o.frame &&
           movieFrame == o.movieFrame && dir == o.dir && x == o.x && y == o.y && layer == o.layer &&
           visible == o.visible && zoom == o.zoom && rotation == o.rotation && stretchx == o.stretchx &&
           stretchy == o.stretchy && colour.r == o.colour.r && colour.g == o.colour.g &&
           colour.b == o.colour.b && colour.a == o.colour.a && mode == o.mode && body == o.body &&
           head == o.head && shield == o.shield && sword == o.sword;
}

GuiShowImgCtrl::ActorPicture GuiShowImgCtrl::pictureOf(TShowImg* showImg) {
    ActorPicture picture;
    auto* kani = showImg ? showImg->valuesAs<TShowImg_Kani>() : nullptr;
    TKaniObject* actor = kani ? kani->actor : nullptr;
    if (!actor) return picture;
    picture.actor = actor;
    picture.animation = actor->getAni();
    picture.step = actor->anistep;
    picture.frame = actor->actorFrame;
    picture.movieFrame = actor->movieFrame;
    picture.dir = actor->dir;
    picture.x = actor->getlocalx();
    picture.y = actor->getlocaly();
    picture.layer = actor->layer;
    picture.visible = actor->actorVisible && showImg->visible;
    // The show-image's own colour, zoom and turn apply to the actor's picture as well.
    picture.zoom = kani->zoom;
    picture.rotation = kani->rotation;
    picture.stretchx = kani->stretchx;
    picture.stretchy = kani->stretchy;
    picture.colour = {kani->red, kani->green, kani->blue, kani->alpha};
    picture.mode = kani->mode;
    picture.body = actor->bodyimg;
    picture.head = actor->headimg;
    picture.shield = actor->shield;
    picture.sword = actor->sword;
    return picture;
}

// --- place -------------------------------------------------------------------------------------------

void GuiShowImgCtrl::placeShowImg(TShowImg* showImg, double x, double y) {
    showImg->setlocalx(x);
    showImg->setlocaly(y);
    if (auto* kani = showImg->valuesAs<TShowImg_Kani>()) kani->syncPosition();
}

void GuiShowImgCtrl::updatePosition() {
    TShowImg* showImg = getShowImg();
    if (!showImg) return;
    const Point2D p = localToGlobal({double(offsetx), double(offsety)}, true, false);
    if (showImg->getlocalx() == p.x && showImg->getlocaly() == p.y) return;
    placeShowImg(showImg, p.x, p.y);
    repaint(false);
}

void GuiShowImgCtrl::positionChanged() {
    GuiControl::positionChanged();
    updatePosition();
}

void GuiShowImgCtrl::setOffset(int32_t x, int32_t y) {
    offsetx = x;
    offsety = y;
    updatePosition();
}

// --- the kani properties -------------------------------------------------------------------------

void GuiShowImgCtrl::dropPlayerLook(TShowImg* showImg) {
    if (showImg->getPlayerLook()) showImg->setPlayerLook(false);
}

void GuiShowImgCtrl::setAni(const TString& text) {
    TShowImg* showImg = getShowImg();
    if (!showImg) return;
    showImg->setKaniAni(text);
    dropPlayerLook(showImg);
}

void GuiShowImgCtrl::setDir(int32_t direction) {
    TShowImg* showImg = getShowImg();
    if (!showImg) return;
    showImg->setKaniDir(direction);
    dropPlayerLook(showImg);
}

// --- the frame pass and drawing --------------------------------------------------------------------

void GuiShowImgCtrl::onPreRender() {
    TShowImg* showImg = getShowImg();
    if (showImg && viewingPlayer()) {
        showImg->playAnimation();
        const ActorPicture picture = pictureOf(showImg);
        // Particles move every step, and nothing else tells the canvas so.
        if (showImg->values->spin != 0 || particlesLive(showImg->emitter)) {
            repaint(false);
        } else if (!(picture == lastPicture)) {
            repaint(false);
        }
        lastPicture = picture;
    }
    updatePosition();
}

void GuiShowImgCtrl::onRender(Point2I offset) {
    if (TShowImg* showImg = getShowImg()) {
        // Drawn through a cached copy the offset is not the canvas position updatePosition used.
        const double x = double(offset.x) + offsetx;
        const double y = double(offset.y) + offsety;
        if (x != showImg->getlocalx() || y != showImg->getlocaly()) placeShowImg(showImg, x, y);
        if (TPlayer* player = viewingPlayer()) {
            // A plain screen image without particles at an unmoved view needs no draw list:
            // straight onto the panel. Everything else is drawn alone through the player, with
            // what it lists (the kani actor, the emitter's drop emitters), in the player's view.
            const bool direct = showImg->getKind() == TShowImg_Values::kImage && !showImg->emitter &&
                                showImg->layer >= TShowImg::kFirstScreenLayer && player->viewX == 0 &&
                                player->viewY == 0;
            PlayerView& view = PlayerView::of(*player);
            if (direct) {
                showImg->drawTransformed(&view);
            } else {
                view.drawSingleObject(showImg);
            }
        }
    }
    renderChildControls(offset);
}

GuiControl* GuiShowImgCtrl::findHitControl(Point2I point, int layer, int tolerance) {
    if (!visible || !awake || !active) return nullptr;
    if (TShowImg* showImg = getShowImg()) {
        if (auto* poly = showImg->valuesAs<TShowImg_Poly>()) {
            if (!poly->containsPoint({float(point.x), float(point.y)})) return nullptr;
        }
    }
    return GuiControl::findHitControl(point, layer, tolerance);
}

bool GuiShowImgCtrl::onFileDownloaded(const TString& fileName) {
    const bool changed = GuiControl::onFileDownloaded(fileName);
    TShowImg* showImg = getShowImg();
    if (!showImg) return changed;
    const TString image = showImg->getImageName();
    if (image.isEmpty() || !(image == fileName)) return changed;
    repaint(false);
    return true;
}
