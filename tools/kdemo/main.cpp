// kdemo --sources FOLDER --weapon WEAPON.code [--weapon WEAPON.code ...] --npc-script NPC.code --data FOLDER
//       --peer FOLDER [--server-weapon SERVERWEAPON.code] [--pm-window PMWINDOW.code]
//
// Writes the demo set that offline play starts from, from the text sources in FOLDER
// (data/demo/offline/ of the source tree):
//   <data>/levels/<name>.kelno        each level source <name>.level (in FOLDER or FOLDER/map/) as a
//                                     "KLEVNW01" text level
//   <data>/levels/<name>.kmap         each map source <name>.kmap without its comment lines
//   <data>/pics1.png                  the tileset, drawn from tiles.txt
//   <data>/Default.png                the launch image, drawn from launch.txt
//   <data>/<name>.png                 each picture sheet <name>.sheet (sprites, status image,
//                                     body and head images)
//   <data>/<name>.kani                each animation source <name>.anim, checked and copied
//   <data>/sprites.rows               the built-in sprites' row table the sprite sheet follows
//   <data>/steps.wav, <data>/sign.wav the walk's steps and the sign NPC's chime, synthesised
//   <data>/billiard_*.wav             the pool table's pot, roll, rail and hit sounds, synthesised
//   <data>/offlinecache/weapon.zip    the compiled weapons, each enciphered with the offline files'
//                                     key
//   <data>/billiard_*.png, blastomat_*.png, blastomat_*.kani, flashicon_star.png
//                                     the pictures and animations of the pool table and the bomb
//                                     maze, drawn by PoolBombAssets.cpp
//   <data>/blastomat_*.wav            the bomb maze's laid bomb, burst and death, synthesised
//   <data>/<name>.wba                 each skin folder <name>/ holding <name>.skin: the skin text
//                                     first (as <name>.uis), then its picture sheets as PNG files
//   <peer>/<name>.peer                each level of FOLDER as the loopback peer's scenario (those
//                                     of FOLDER/map/ are the other members of a map, sent in
//                                     the scenario of the member in FOLDER, after the kmap), with
//                                     the level's scripted NPC running the NPC script, and the
//                                     banner drawn from served/demo_banner.sheet, which the
//                                     scenario serves on request (not written to <data>); with
//                                     --server-weapon also the weapon "Bow" and its code, with
//                                     --pm-window also the weapon "-PMWindow" and its code; its
//                                     game server also sends the smiley table "smiliesdef.txt"
//                                     and its image, drawn from DemoSources.h's sheet text
//   <peer>/actions.peer               the start level sent by a game server that waits for the
//                                     player to push the block above the start
//   <peer>/weapons.peer               with --server-weapon: the scenario of weapons from a game
//                                     server, which carries that assembled script as the code
//                                     of the weapon "Bow" and the CRC-32 of its cached copy
//   <data>/starvex_*.png, <data>/*.path, <data>/skilltennis_*.png
//                                     the mini-games' pictures and paths, drawn in code
//                                     (GameAssets.cpp)
//   <data>/zone_*.wav, <data>/skills_*.wav, <data>/skilltennis_*.wav
//                                     the shooter's and tennis's sounds, synthesised
//                                     (GameAssets.cpp)
// A weapon is an assembled script; its file name (without ".code") is the weapon's name as the
// offline cache escapes it ("tools%047Lantern.code" is "tools/Lantern"). The
// NPC script is assembled too; the scenarios carry its bytes.
// Every file is written whole or not at all. A source it cannot read gives "kdemo: file:line:
// problem" (or "kdemo: file: reason") on standard error and exit status 1.
#include <minizip/zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/Crc32.h"
#include "base/EncodedFile.h"
#include "base/TString.h"
#include "tools/kasm/InputFiles.h"
#include "tools/kdemo/DemoImages.h"
#include "tools/kdemo/DemoSkin.h"
#include "tools/kdemo/DemoSounds.h"
#include "tools/kdemo/DemoSources.h"
#include "tools/kdemo/GameAssets.h"
#include "tools/kdemo/PoolBombAssets.h"
#include "vm/OfflineScripts.h"

namespace fs = std::filesystem;

namespace {

int failWith(const std::string& message) {
    std::fprintf(stderr, "kdemo: %s\n", message.c_str());
    return 1;
}

bool makeFolder(const fs::path& folder, std::string& error) {
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) error = folder.string() + ": " + code.message();
    return !code;
}

// The bytes at path, through a temporary file renamed over it.
bool writeFile(const fs::path& path, const std::string& bytes, std::string& error) {
    if (!makeFolder(path.parent_path(), error)) return false;
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            error = path.string() + ": could not be written";
            return false;
        }
    }
    std::error_code code;
    fs::rename(temporary, path, code);
    if (code) error = path.string() + ": " + code.message();
    return !code;
}

bool readSource(const fs::path& path, std::string& bytes, std::string& error) {
    std::string reason;
    if (kasm::readInputFile(path.string(), bytes, reason)) return true;
    error = path.string() + ": " + reason;
    return false;
}

// The bytes of an assembled script, checked as the engine's loader would take them.
bool readCompiledScript(const fs::path& path, std::string& code, std::string& error) {
    if (!readSource(path, code, error)) return false;
    const std::string problem = kasm::compiledScriptProblem(code);
    if (!problem.empty()) error = path.string() + ": " + problem;
    return problem.empty();
}

// The code as an offline file holds it: the encoded-script form under the key the shipped
// archives use.
bool encodeWeapon(const std::string& code, const fs::path& scratch, std::string& bytes, std::string& error) {
    const TString path(scratch.c_str());
    const bool saved = saveEncodedScriptFile(path, TString(code.data(), static_cast<int>(code.size())),
                                             kEncodedFileModeDes, defaultOfflineCacheKey());
    std::string reason;
    const bool read = saved && kasm::readInputFile(scratch.string(), bytes, reason);
    std::error_code ignored;
    fs::remove(scratch, ignored);
    if (!read) error = scratch.string() + ": the enciphered weapon could not be written";
    return read;
}

// The CRC-32 of the stored bytes (after the magic) of the code cached under the key, as the
// client caches what a game server sends.
bool cachedCodeCrc(const std::string& code, const uint8_t* key, const fs::path& scratch, uint32_t& crc,
                   std::string& error) {
    const bool saved =
        saveEncodedScriptFile(TString(scratch.c_str()), TString(code.data(), static_cast<int>(code.size())),
                              kEncodedFileModeDes, key);
    std::string bytes, reason;
    const bool read = saved && kasm::readInputFile(scratch.string(), bytes, reason);
    std::error_code ignored;
    fs::remove(scratch, ignored);
    static const size_t magicLength = 8;
    if (!read || bytes.size() < magicLength) {
        error = scratch.string() + ": the cached weapon could not be written";
        return false;
    }
    crc = crc32Checksum(bytes.data() + magicLength, bytes.size() - magicLength);
    return true;
}

// A zip archive at path holding the members, deflated, in their order.
bool writeArchive(const fs::path& path, const std::vector<kdemo::ArchiveMember>& members,
                  std::string& error) {
    if (!makeFolder(path.parent_path(), error)) return false;
    const std::string temporary = path.string() + ".part";
    zipFile zip = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
    bool ok = zip != nullptr;
    if (ok) {
        // A fixed date, so that every build writes the same archive.
        zip_fileinfo info{};
        info.tmz_date.tm_mday = 1;
        info.tmz_date.tm_year = 1980;
        for (const auto& [member, bytes] : members) {
            if (!ok) break;
            ok = zipOpenNewFileInZip(zip, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_BEST_COMPRESSION) == ZIP_OK;
            ok = ok && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
            ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
        }
        ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    }
    std::error_code code;
    if (ok) fs::rename(temporary, path, code);
    if (!ok || code) {
        fs::remove(temporary, code);
        error = path.string() + ": the archive could not be written";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path sources, npcScript, data, peer, serverWeapon, pmWindow;
    std::vector<fs::path> weapons;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--sources")
            sources = argv[i + 1];
        else if (option == "--weapon")
            weapons.push_back(argv[i + 1]);
        else if (option == "--npc-script")
            npcScript = argv[i + 1];
        else if (option == "--data")
            data = argv[i + 1];
        else if (option == "--peer")
            peer = argv[i + 1];
        else if (option == "--server-weapon")
            serverWeapon = argv[i + 1];
        else if (option == "--pm-window")
            pmWindow = argv[i + 1];
        else
            return failWith("unknown option " + option);
    }
    if (argc % 2 == 0 || sources.empty() || weapons.empty() || npcScript.empty() || data.empty() ||
        peer.empty()) {
        std::fputs(
            "usage: kdemo --sources FOLDER --weapon WEAPON.code [--weapon WEAPON.code ...] --npc-script "
            "NPC.code --data FOLDER --peer FOLDER [--server-weapon SERVERWEAPON.code] [--pm-window "
            "PMWINDOW.code]\n",
            stderr);
        return 2;
    }

    std::string error, text, npcCode;
    // Before any level: each scenario carries the NPC's script, and the weapon's when given.
    if (!readCompiledScript(npcScript, npcCode, error)) return failWith(error);
    std::string serverCode;
    if (!serverWeapon.empty() && !readCompiledScript(serverWeapon, serverCode, error)) return failWith(error);
    std::string pmWindowCode;
    if (!pmWindow.empty() && !readCompiledScript(pmWindow, pmWindowCode, error)) return failWith(error);
    kdemo::TileLegend legend;
    const fs::path legendPath = sources / "tiles.txt";
    if (!readSource(legendPath, text, error) ||
        !kdemo::readTileLegend(legendPath.string(), text, legend, error))
        return failWith(error);

    // The banner the online demo's game server sends on request: drawn for the first scenario,
    // never written into the data folder, where the client would find it without asking.
    std::string bannerPng;
    auto drawBanner = [&](std::string& problem) {
        if (!bannerPng.empty()) return true;
        const fs::path source =
            sources / "served" / (fs::path(kdemo::demoBannerImage).stem().string() + ".sheet");
        std::string sheetText;
        kdemo::SheetSource sheet;
        return readSource(source, sheetText, problem) &&
               kdemo::readSheet(source.string(), sheetText, sheet, problem) &&
               kdemo::encodePng(kdemo::drawSheet(sheet), bannerPng, problem);
    };

    // The smiley the online demo's game server sends with its smiley table.
    std::string smileyPng;
    auto drawSmiley = [&](std::string& problem) {
        if (!smileyPng.empty()) return true;
        kdemo::SheetSource sheet;
        return kdemo::readSheet(kdemo::demoSmileyImage, kdemo::demoSmileySheet, sheet, problem) &&
               kdemo::encodePng(kdemo::drawSheet(sheet), smileyPng, problem);
    };

    // The files of one kind among the sources (or in one of their folders), in name order so
    // that every run writes the same.
    auto sourcesOf = [&](const fs::path& folder, const std::string& extension, std::vector<fs::path>& found) {
        found.clear();
        std::error_code listed;
        if (!fs::is_directory(folder)) return true;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, listed)) {
            if (entry.path().extension() == extension) found.push_back(entry.path());
        }
        if (listed) error = folder.string() + ": " + listed.message();
        std::sort(found.begin(), found.end());
        return !listed;
    };

    // The maps, before the levels whose scenarios carry them.
    std::vector<fs::path> paths;
    std::vector<kdemo::MapSource> maps;
    if (!sourcesOf(sources, ".kmap", paths)) return failWith(error);
    for (const fs::path& source : paths) {
        kdemo::MapSource map;
        const std::string name = source.filename().string();
        if (!readSource(source, text, error) ||
            !kdemo::readMapSource(source.string(), text, name, map, error) ||
            !writeFile(data / "levels" / name, map.text, error))
            return failWith(error);
        maps.push_back(map);
    }

    // The levels: each one of the sources folder is also a scenario; those of map/ are members
    // of a map that come only with the scenario of another member.
    std::map<std::string, kdemo::LevelSource> levels;
    std::vector<std::string> played;
    for (const fs::path& folder : {sources, sources / "map"}) {
        if (!sourcesOf(folder, ".level", paths)) return failWith(error);
        for (const fs::path& source : paths) {
            kdemo::LevelSource level;
            const std::string name = source.stem().string() + ".kelno";
            if (!readSource(source, text, error) ||
                !kdemo::readLevelSource(source.string(), text, legend, name, level, error) ||
                !writeFile(data / "levels" / name, kdemo::levelFileText(level), error))
                return failWith(error);
            levels[name] = level;
            if (folder == sources) played.push_back(name);
        }
    }
    for (const std::string& name : played) {
        const kdemo::LevelSource& level = levels[name];
        kdemo::ScenarioMap onMap;
        for (const kdemo::MapSource& map : maps) {
            if (std::find(map.members.begin(), map.members.end(), name) == map.members.end()) continue;
            onMap.map = &map;
            for (const std::string& member : map.members) {
                if (member == name) continue;
                const auto found = levels.find(member);
                if (found == levels.end())
                    return failWith(map.name + ": the member " + member + " has no level source");
                onMap.neighbours.push_back(&found->second);
            }
            break;
        }
        const fs::path stem = fs::path(name).stem();
        if (!drawBanner(error) || !drawSmiley(error) ||
            !writeFile(peer / (stem.string() + ".peer"),
                       kdemo::peerScenarioText(level, npcCode, bannerPng, serverCode, onMap, pmWindowCode,
                                               smileyPng),
                       error))
            return failWith(error);
        if (name == kdemo::demoStartLevel) {
            const std::string actions = kdemo::actionsScenarioText(level, error);
            if (actions.empty() || !writeFile(peer / "actions.peer", actions, error)) return failWith(error);
        }
    }

    if (!makeFolder(data, error) ||
        !kdemo::writePng(kdemo::drawTileset(legend), (data / "pics1.png").string(), error))
        return failWith(error);

    kdemo::LaunchImage launch;
    const fs::path launchPath = sources / "launch.txt";
    if (!readSource(launchPath, text, error) ||
        !kdemo::readLaunchImage(launchPath.string(), text, launch, error) ||
        !kdemo::writePng(kdemo::drawLaunchImage(launch), (data / "Default.png").string(), error))
        return failWith(error);

    // The picture sheets and the animations.
    std::vector<fs::path> sheets, animations;
    if (!sourcesOf(sources, ".sheet", sheets) || !sourcesOf(sources, ".anim", animations))
        return failWith(error);
    for (const fs::path& source : sheets) {
        kdemo::SheetSource sheet;
        if (!readSource(source, text, error) || !kdemo::readSheet(source.string(), text, sheet, error) ||
            !kdemo::writePng(kdemo::drawSheet(sheet), (data / (source.stem().string() + ".png")).string(),
                             error))
            return failWith(error);
    }
    if (!writeFile(data / "sprites.rows", kdemo::spriteRowsText(), error)) return failWith(error);
    if (!writeFile(data / "steps.wav", kdemo::stepsSound(), error) ||
        !writeFile(data / "sign.wav", kdemo::signSound(), error))
        return failWith(error);
    for (const kdemo::NamedSound& sound : kdemo::poolSounds()) {
        if (!writeFile(data / sound.name, sound.wav, error)) return failWith(error);
    }
    for (const fs::path& source : animations) {
        if (!readSource(source, text, error) || !kdemo::checkAnimation(source.string(), text, error) ||
            !writeFile(data / (source.stem().string() + ".kani"), text, error))
            return failWith(error);
    }

    const fs::path archive = data / "offlinecache" / "weapon.zip";
    if (!makeFolder(archive.parent_path(), error)) return failWith(error);
    std::vector<kdemo::ArchiveMember> weaponMembers;
    for (const fs::path& weapon : weapons) {
        std::string code, encoded;
        if (!readCompiledScript(weapon, code, error) ||
            !encodeWeapon(code, archive.string() + ".code.part", encoded, error))
            return failWith(error);
        weaponMembers.push_back({weapon.filename().string(), encoded});
    }
    if (!writeArchive(archive, weaponMembers, error)) return failWith(error);

    // The skins: each folder <name>/ holding <name>.skin, in name order.
    std::vector<fs::path> skins;
    std::error_code listed;
    for (const fs::directory_entry& entry : fs::directory_iterator(sources, listed)) {
        const fs::path& folder = entry.path();
        if (entry.is_directory() && fs::exists(folder / (folder.filename().string() + ".skin")))
            skins.push_back(folder);
    }
    if (listed) return failWith(sources.string() + ": " + listed.message());
    std::sort(skins.begin(), skins.end());
    for (const fs::path& folder : skins) {
        std::vector<kdemo::ArchiveMember> members;
        const fs::path skinArchive = data / (folder.filename().string() + ".wba");
        if (!kdemo::skinArchiveMembers(folder.string(), skinArchive.string() + ".png.part", members, error) ||
            !writeArchive(skinArchive, members, error))
            return failWith(error);
    }

    if (!serverWeapon.empty()) {
        uint8_t key[8];
        kdemo::demoWeaponKey(key);
        uint32_t crc = 0;
        if (!makeFolder(peer, error) ||
            !cachedCodeCrc(serverCode, key, peer / "weapons.code.part", crc, error) ||
            !writeFile(peer / "weapons.peer", kdemo::weaponsScenarioText(serverCode, crc), error))
            return failWith(error);
    }
    if (!kdemo::writeGameAssets(data.string(), error)) return failWith(error);
    if (!kdemo::writePoolBombAssets(data.string(), error)) return failWith(error);
    return 0;
}
