// The images of the demo set, drawn from their text descriptions: the tileset "pics1.png" from
// the tile legend, the launch image "Default.png" and the picture sheets (sprites, status image,
// body and head), written as 8-bit RGBA PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/kdemo/DemoSources.h"

namespace kdemo {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel

    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    // Pixels outside the image are left alone.
    void set(int x, int y, Colour colour);
    Colour get(int x, int y) const;
};

// The tileset's size: 8 blocks of 16 x 32 tiles of 16 x 16 pixels side by side.
constexpr int tileSize = 16;
constexpr int tilesetWidth = 2048;
constexpr int tilesetHeight = 512;

// The pixel position of a tile code's tile in the tileset.
void tilePosition(int code, int& x, int& y);

Image drawTileset(const TileLegend& legend);
Image drawLaunchImage(const LaunchImage& description);
// The sheet's shapes in their order on a transparent image, each over what came before.
Image drawSheet(const SheetSource& sheet);

// Writes the image as a PNG file at path (through a temporary file renamed over it). False, with
// the reason in error, when it cannot be written.
bool writePng(const Image& image, const std::string& path, std::string& error);
// The same PNG file's bytes, for an image that is served rather than written.
bool encodePng(const Image& image, std::string& bytes, std::string& error);

}  // namespace kdemo
