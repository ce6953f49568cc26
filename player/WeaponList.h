// The weapon list page's entries for one pass (TPlayer::buildWeaponList) and the free-rectangle
// arithmetic that lays out its cells.
//
// Cells differ in size (icon and label decide), so every pass packs them anew: each cell takes
// the first corner that keeps it clear of the cells placed before it. A pass owns the folder and
// "Back" entries it makes (listEntry weapons) and deletes them with itself; they are never
// registered in a universe, a level or the NPC tables. The player's own weapons are borrowed.
//
// Game thread only.
#pragma once

#include <memory>
#include <vector>

#include "scriptlib/Geometry.h"

class TServerWeapon;
class TString;

// The overlap of two rectangles; a side that would be negative is 0. Two rectangles overlap when
// both sides of this are positive.
RectI intersectRects(const RectI& a, const RectI& b);

// Cuts `taken` out of every free rectangle it overlaps: the rectangle is replaced, where it stood,
// by the pieces of it above, left of, right of and below the overlap (the pieces that are empty
// are left out). Rectangles it does not overlap stay as they are.
void subtractRectFromFreeList(std::vector<RectI>& freeList, const RectI& taken);

// The first rectangle of the free list {free} after subtracting every rectangle of `taken` in
// order, found without building the rest of the list; false (found unchanged) when none is left.
bool firstFreeRect(const RectI& free, const std::vector<RectI>& taken, RectI& found);

class WeaponList {
public:
    WeaponList();
    ~WeaponList();
    WeaponList(WeaponList&&) noexcept;
    WeaponList& operator=(WeaponList&&) noexcept;
    WeaponList(const WeaponList&) = delete;
    WeaponList& operator=(const WeaponList&) = delete;

    // The first shown entry of that name; null when none.
    TServerWeapon* find(const TString& name) const;

    // The shown entries in order, each with its cell and icon size set.
    std::vector<TServerWeapon*> entries;
    // The folder and "Back" entries this pass made.
    std::vector<std::unique_ptr<TServerWeapon>> made;
};
