// The sprite shooter's generated ".path" files, for its tests, its benchmark and its fuzz target's
// seeds: one file for every path the wave table names.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace shooter_test {

inline std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

// A ".path" file from control points given with y pointing down (the file's y points up).
inline std::string pathFile(const std::vector<std::pair<float, float>>& points) {
    std::string text = "64\n" + std::to_string((static_cast<int>(points.size()) - 1) / 3) + "\n";
    // (A zero is written "0": the engine reads "-0" as no number.)
    for (const auto& [x, y] : points) text += number(x + 0.0f) + " " + number(y == 0 ? 0.0f : -y) + "\n";
    return text;
}

// Every path of the wave table, drawn for the game's field (before the two-thirds scaling):
// entries sweep in from their side, idle paths are closed loops, attacks dive through the bottom.
inline const std::map<std::string, std::string>& shooterPaths() {
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> made;
        const std::vector<std::pair<float, float>> entryRight = {
            {0, 0}, {-90, 0}, {-180, 90}, {-240, 90}, {-300, 90}, {-300, -30}, {-240, -60}};
        std::vector<std::pair<float, float>> entryLeft;
        for (const auto& [x, y] : entryRight) entryLeft.push_back({-x, y});
        const std::vector<std::pair<float, float>> longRight = {
            {0, 0},    {-60, 60},   {-120, 120}, {-200, 120}, {-280, 120},
            {-300, 0}, {-240, -30}, {-180, -60}, {-120, -30}, {-120, 0}};
        std::vector<std::pair<float, float>> longLeft;
        for (const auto& [x, y] : longRight) longLeft.push_back({-x, y});
        const std::vector<std::pair<float, float>> shortRight = {{0, 0}, {-60, 0}, {-120, 30}, {-150, 30}};
        std::vector<std::pair<float, float>> shortLeft;
        for (const auto& [x, y] : shortRight) shortLeft.push_back({-x, y});
        made["ec12a.path"] = pathFile(entryRight);
        made["ec12.path"] = pathFile(entryLeft);
        made["ec13a.path"] = pathFile(longRight);
        made["ec13.path"] = pathFile(longLeft);
        made["ec10a.path"] = pathFile(shortRight);
        made["ec10.path"] = pathFile(shortLeft);
        made["idle16.path"] = pathFile({{0, 0}, {18, 0}, {18, 9}, {0, 9}, {-18, 9}, {-18, 0}, {0, 0}});
        made["idle8.path"] = pathFile({{0, 0}, {12, 12}, {-12, 12}, {0, 0}});
        made["idleb1.path"] = pathFile({{0, 0}, {30, 0}, {-30, 0}, {0, 0}});
        made["entryb1.path"] = pathFile({{0, 0}, {0, 40}, {0, 80}, {0, 120}});
        const std::vector<std::pair<float, float>> dive = {{0, 0},   {60, -45},  {120, 150}, {60, 300},
                                                           {0, 450}, {-90, 525}, {-60, 690}};
        std::vector<std::pair<float, float>> diveLeft;
        for (const auto& [x, y] : dive) diveLeft.push_back({-x, y});
        made["ac6.path"] = pathFile(dive);
        made["ac8.path"] = pathFile(diveLeft);
        made["ac8a.path"] = pathFile({{0, 0}, {90, 60}, {90, 180}, {0, 240}});
        made["ac1.path"] = pathFile({{0, 0}, {-45, 90}, {45, 240}, {0, 330}});
        made["dc6.path"] = pathFile({{0, 0}, {-75, 75}, {75, 150}, {0, 225}});
        made["dc6a.path"] = pathFile({{0, 0}, {75, -60}, {-75, -120}, {0, -180}});
        made["dc1.path"] = pathFile({{0, 0}, {60, 60}, {-60, 120}, {0, 180}});
        return made;
    }();
    return files;
}

}  // namespace shooter_test
