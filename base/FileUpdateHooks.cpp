/*
 * Keeps one hook table per subsystem and hands out references to it, so a field set through an
 * accessor is seen by every later caller.
 */
#include "base/FileUpdateHooks.h"

namespace {

ImageHooks images;
AnimationHooks animations;
LevelHooks levels;
GuiHooks gui;
SoundHooks sound;

}  // namespace

ImageHooks& imageHooks() {
    return images;
}

AnimationHooks& animationHooks() {
    return animations;
}

LevelHooks& levelHooks() {
    return levels;
}

GuiHooks& guiHooks() {
    return gui;
}

SoundHooks& soundHooks() {
    return sound;
}

// Assigns over the tables in place, so references handed out earlier stay valid and read null
// hooks.
void resetFileUpdateHooks() {
    images = ImageHooks();
    animations = AnimationHooks();
    levels = LevelHooks();
    gui = GuiHooks();
    sound = SoundHooks();
}
