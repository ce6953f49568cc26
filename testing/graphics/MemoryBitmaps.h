// The in-memory bitmap factory: while an object lives it is the image cache's loader, and the
// images it knows are made in memory instead of read from files. Names compare ignoring case;
// every load gives a new bitmap (as a file load would) and is counted.
//
//   MemoryBitmaps images;
//   images.add("door.png", MemoryBitmaps::rgba(4, 4, [](int x, int y) { return 0xff0000ffu; }));
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class TBitmap;
class TString;

namespace testing_support {

class MemoryBitmaps {
public:
    // A colour as 0xRRGGBBAA.
    using Pixels = std::function<uint32_t(int x, int y)>;
    using Factory = std::function<TBitmap*()>;

    MemoryBitmaps();
    ~MemoryBitmaps();
    MemoryBitmaps(const MemoryBitmaps&) = delete;
    MemoryBitmaps& operator=(const MemoryBitmaps&) = delete;

    void add(const std::string& name, Factory factory);
    void remove(const std::string& name);
    // Loads asked for the name so far.
    int loads(const std::string& name) const;

    // Factories of RGBA (format 3) and RGB (format 2) bitmaps.
    static Factory rgba(int width, int height, Pixels pixels);
    static Factory rgb(int width, int height, Pixels pixels);
    // 0xRRGGBB as an opaque 0xRRGGBBAA.
    static constexpr uint32_t opaque(uint32_t rgb) { return rgb << 8 | 0xffu; }
    static Factory solid(int width, int height, uint32_t color) {
        return rgba(width, height, [color](int, int) { return color; });
    }

    // For an image loader of a test's own over a fixed set (keys lower-case): the named image
    // made from images (the name compared ignoring case), else the file of that name.
    static TBitmap* loadMadeOrFile(const std::map<std::string, Factory>& images, const TString& name);

private:
    static TBitmap* load(const TString& name);
    std::map<std::string, Factory> factories_;
    std::map<std::string, int> loads_;
};

}  // namespace testing_support
