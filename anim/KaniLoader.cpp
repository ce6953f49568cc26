#include "anim/KaniLoader.h"

#include <memory>
#include <span>
#include <vector>

#include "anim/KaniRecords.h"
#include "anim/StandardAnimations.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/Crc32.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/ScrambledFile.h"
#include "base/TByteBuffer.h"
#include "base/THashList.h"
#include "base/TStringList.h"
#include "graphics/ImageCache.h"
#include "graphics/TTexture.h"
#include "net/TClient.h"
#include "script/ClassCodeReceipt.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "vm/TVarHandle.h"

void (*reloadAnimationUser)(TKaniObject* object) = [](TKaniObject* object) { object->reloadAnimation(); };

namespace {

const char* const kaniExtension = ".kani";
const char* const codeCacheFolder = "weblevels/kanis/";
const char* const classPrefix = "kani::";

bool holdsFolder(const TString& name) {
    return name.indexOf('/') >= 0 || name.indexOf('\\') >= 0;
}

// The key sequence of the animation's cache file, while it lives: the process-wide generator
// seeded from the name (before every read and every write), then put back where it was. Scripts
// and effects draw from the same generator, and a cache file read with each animation's first
// load would otherwise restart their sequence at a value of the animation's name.
class CodeKeys {
public:
    explicit CodeKeys(const TString& name) : saved_(randomSeed) { randomSeed = getNameHash(name); }
    ~CodeKeys() { randomSeed = saved_; }
    CodeKeys(const CodeKeys&) = delete;
    CodeKeys& operator=(const CodeKeys&) = delete;

private:
    uint32_t saved_;
};

// The file is read into the cleared animation; a file that cannot be read leaves it empty.
void readAnimationFile(TKelnoAni* animation) {
    animation->clear();
    animation->fileTime = getIndexedFileModTime(animation->filePath);
    std::unique_ptr<TByteBuffer> bytes(loadFileBuffer(animation->filePath, true));
    animation->loadFromBytes(bytes.get());
    animation->loadCachedScript();
    animation->computeBounds();
}

// Not cached yet: from the index, or (online) empty and asked for.
TKelnoAni* loadNewAnimation(const TString& name) {
    const TString fileName = name + kaniExtension;
    const TString path = getFullFilePath(fileName, true);
    if (path.isEmpty() && !currentClient()) return nullptr;

    auto* animation = new TKelnoAni(name);
    animation->filePath = path;
    kaniAdopt(animation);
    animationCache().add(animation);
    if (!path.isEmpty()) {
        if (TClient* client = currentClient()) client->requestFileUpdate(path);
        readAnimationFile(animation);
        return animation;
    }
    if (TClient* client = currentClient()) {
        client->requestFile(fileName);
        client->requestKani(name, 0);
    }
    return animation;
}

// findani(name): the cached animation of exactly that name.
TNativeValue findaniFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofObject(findCachedAnimation(argument(args, 0).asText()));
}

// preloadAnimation(name): the plain images of the animation's sprites are made into textures now
// and kept through the image cache's idle sweep.
TNativeValue preloadAnimationFunction(std::span<const TNativeValue> args) {
    TString name = argument(args, 0).asText();
    TKelnoAni* animation = loadAnimation(name, false);
    if (!animation) return TNativeValue();
    for (int i = 0; i < animation->spriteCount(); ++i) {
        const TKelnoAniSprite* sprite = animation->spriteAt(i);
        if (!sprite || sprite->imagetype != kaniImageNormal || sprite->image.isEmpty()) continue;
        if (TTexture* texture = findOrCreateTexture(sprite->image)) {
            texture->prepareTexture();
            texture->keepTexture = true;
        }
    }
    return TNativeValue();
}

}  // namespace

TKelnoAni* findCachedAnimation(const TString& name) {
    return dynamic_cast<TKelnoAni*>(animationCache().find(name));
}

TKelnoAni* loadAnimation(TString& name, bool force) {
    // Both give the same text back, shared, when nothing changes: no copy for a clean name.
    name = name.trim().toLower();
    if (name.isEmpty()) return nullptr;
    TKelnoAni* animation = findCachedAnimation(name);
    if (!animation) return loadNewAnimation(name);
    if (force) {
        readAnimationFile(animation);
    } else if (!currentClient() && getIndexedFileModTime(animation->filePath) > animation->fileTime) {
        // Offline nobody announces a changed file; the index shows it.
        readAnimationFile(animation);
    }
    return animation;
}

void clearCachedAnimations() {
    THashList& cache = animationCache();
    std::unique_ptr<TList> cached(cache.toList());
    // Emptied first: an animation's end runs its users' code, which must find no stale entry.
    cache.clear(false);
    for (int i = 0; i < cached->count(); ++i) {
        auto* object = static_cast<THashListObject*>(cached->get(i));
        if (auto* animation = dynamic_cast<TKelnoAni*>(object)) kaniDiscard(animation);
    }
}

TString getKaniCodeCachePath(const TString& name) {
    if (name.isEmpty() || holdsFolder(name)) return TString();
    return getDocumentsFolder() + codeCacheFolder + percentEscapeFileName(getFileName(name)) + ".code";
}

bool saveKaniCodeCache(TKelnoAni* animation, const TString& code) {
    if (!animation) return false;
    const TString path = getKaniCodeCachePath(animation->name);
    if (path.isEmpty()) {
        logFailure(animation->getLogName() + ": the name holds a folder, its code is not cached", "anim");
        return false;
    }
    createFoldersForFile(path);
    TByteBuffer buffer;
    buffer.data = code;
    buffer.size = code.length();
    bool saved = false;
    {
        const CodeKeys keys(animation->name);
        saved = saveScrambledFile(&buffer, path);
    }
    if (saved) return true;
    logFailure(animation->getLogName() + ": its code could not be cached in " + path, "anim");
    return false;
}

void TKelnoAni::loadCachedScript() {
    if (!currentClient() || !className.isEmpty()) return;
    uint32_t checksum = 0;
    const TString path = getKaniCodeCachePath(name);
    if (path.isEmpty()) {
        logFailure(getLogName() + ": the name holds a folder, no cached code is used", "anim");
    } else if (isRegularFile(path)) {
        std::unique_ptr<TByteBuffer> code;
        {
            const CodeKeys keys(name);
            code.reset(loadScrambledFile(path));
        }
        if (code && code->size > 0) {
            className = classPrefix + name;
            if (TScriptUniverse* universe = currentUniverse) onClassReceived(universe, className, code->data);
            checksum = crc32Checksum(code->data);
        } else {
            // Cut, damaged or written under another name's key: the server sends the code again.
            logFailure(getLogName() + ": cached code in " + path + " is unreadable, asking for it again",
                       "anim");
        }
    }
    if (TClient* client = currentClient()) client->requestKani(name, checksum);
}

bool refreshAnimationFile(const FileRefresh& file) {
    if (file.ext != kaniExtension) return false;
    TString name = file.lower.subString(0, file.lower.length() - file.ext.length());
    TKelnoAni* animation = findCachedAnimation(name);
    if (!animation) return true;
    const TString path = isFullPath(file.name) ? file.name : getFullFilePath(file.name, false);
    if (!path.isEmpty()) animation->filePath = path;
    loadAnimation(name, true);
    reloadAnimationUsers(animation);
    return true;
}

void registerKaniLoader() {
    new TScriptProperty("findani", 'o', "s", findaniFunction);
    new TScriptProperty("preloadAnimation", 'v', "s", preloadAnimationFunction,
                        "loads graphics used by an animation and keeps them in memory until a script calls "
                        "freeAllResources()");
    addFileRefresher(FileRefreshStep::animations, refreshAnimationFile);
}

void reloadAnimationUsers(TKelnoAni* animation) {
    if (!animation) return;
    const TVarHandle held(animation);
    std::vector<TVarHandle> users;
    users.reserve(static_cast<size_t>(animation->users.count()));
    for (int i = 0; i < animation->users.count(); ++i) {
        users.emplace_back(static_cast<TKaniObject*>(animation->users.get(i)));
    }
    for (const TVarHandle& user : users) {
        if (!held.get()) return;
        auto* object = static_cast<TKaniObject*>(user.get());
        if (object && object->getAni() == animation && reloadAnimationUser) reloadAnimationUser(object);
    }
}
