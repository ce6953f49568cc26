/*
 * Loads a level from memory with the engine's own reader and writes what it holds as text. Tiles
 * and links are read back from the loaded level, but NPCs are not: for the length of the load a
 * recorder takes the place of the installed ClientActors and collects each NPC line. The previous
 * factory is put back before the text is built.
 */
#include "tools/klevel/LevelReport.h"

#include <charconv>
#include <vector>

#include "base/TByteBuffer.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "level/TServerLevelLink.h"
#include "level/TTilesLayer.h"

namespace klevel {

namespace {

struct NpcLine {
    double x, y;
    std::string image;
};

// Lists the file's NPC lines and makes no NPC.
class NpcRecorder final : public ClientActors {
public:
    explicit NpcRecorder(std::vector<NpcLine>& lines) : lines_(lines) {}
    // The image is copied by its length into a string of its own, so the list stays valid after
    // the load.
    TKaniObject* newLevelFileNpc(int32_t, double x, double y, const TString& image) override {
        lines_.push_back({x, y, std::string(image.text(), size_t(image.length()))});
        return nullptr;
    }

private:
    // Refers to the caller's list, which must outlive the recorder.
    std::vector<NpcLine>& lines_;
};

// The shortest text that reads back as the same number.
void appendNumber(std::string& out, double value) {
    // The shortest form of a double needs at most 24 characters, so 32 are enough. 30.0 gives "30"
    // and 1.5 gives "1.5".
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

}  // namespace

std::string levelReport(const std::string& bytes, const std::string& fileName) {
    std::vector<NpcLine> npcs;
    NpcRecorder recorder(npcs);
    ClientActors* const saved = Seam<ClientActors>::installed();
    Seam<ClientActors>::install(&recorder);

    TServerLevel level(TString(fileName.data(), int(fileName.size())));
    TByteBuffer data;
    data.data = TString(bytes.data(), int(bytes.size()));
    data.size = data.data.length();
    level.loadFromStream(&data);

    Seam<ClientActors>::install(saved);

    // A file shorter than 8 bytes is shown whole: "KL" gives "format KL".
    std::string out = "format " + bytes.substr(0, 8) + "\n";
    out += "layers " + std::to_string(level.getLayerCount()) + "\n";
    for (int i = 0; i < level.getLayerCount(); ++i) {
        out += "layer " + std::to_string(i) + "\n";
        const TTilesLayer* layer = level.layerAt(i);
        for (int y = 0; y < TServerLevel::kSize; ++y) {
            for (int x = 0; x < TServerLevel::kSize; ++x) {
                if (x) out += ' ';
                // Tiles lie row after row: with 64 columns, x 3 and y 2 is index 131.
                out += std::to_string(layer->tiles[y * TServerLevel::kSize + x]);
            }
            out += '\n';
        }
    }
    for (int i = 0; i < level.links.count(); ++i) {
        const TString line = static_cast<TServerLevelLink*>(level.links.get(i))->getLine();
        out += "link ";
        out.append(line.text(), size_t(line.length()));
        out += '\n';
    }
    for (const auto& npc : npcs) {
        out += "npc ";
        appendNumber(out, npc.x);
        out += ' ';
        appendNumber(out, npc.y);
        out += ' ';
        out += npc.image.empty() ? "-" : npc.image;
        out += '\n';
    }
    return out;
}

}  // namespace klevel
