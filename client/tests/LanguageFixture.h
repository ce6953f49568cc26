// Languages in temporary data and user folders: catalogues written into either folder and
// indexed, ".registry" in the user folder, and recorders for what the languages tell others: the
// host's language, the server's file requests, the device's preferred language and the events
// raised on the script universe. The languages' lists, the catalogues and the options are put
// back afterwards. Used by the client's and the player's language tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/Registry.h"
#include "base/TStringList.h"
#include "base/Translations.h"
#include "base/hooks.h"
#include "client/Languages.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "script/TEventObject.h"
#include "script/TKelnoVar.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"
#include "testing/vm/VmTestWorld.h"

namespace language_test {

inline TString str(const std::string& text) {
    return TString(text.data(), static_cast<int>(text.size()));
}
inline std::string bytes(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}
inline std::vector<std::string> items(const TStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(bytes(list.at(i)));
    return out;
}

// One catalogue entry as a ".po" file.
inline std::string poFile(const std::string& msgid, const std::string& msgstr) {
    return "msgid \"" + msgid + "\"\nmsgstr \"" + msgstr + "\"\n";
}

// Every event raised on the universe: its name, then its parameters as texts (an object given a
// label reads as its label).
class RecordingEvents : public TEventObject {
public:
    void dispatchEvent(const TString& eventName, TKelnoVar* params) override {
        std::vector<std::string> event{bytes(eventName)};
        for (int i = 0; params && i < params->getArraySize(); ++i) {
            TKelnoVar* element = params->getArrayCellObject(i);
            std::string text = bytes(params->getArrayCellString(i));
            for (const auto& [object, label] : labels) {
                if (element && (element == object || element->readObject() == object)) text = label;
            }
            event.push_back(text);
        }
        events.push_back(event);
    }
    // The events of that name (a file update also raises "onLevelFileUpdated").
    std::vector<std::vector<std::string>> named(const std::string& name) const {
        std::vector<std::vector<std::string>> out;
        for (const std::vector<std::string>& event : events) {
            if (event[0] == name) out.push_back(event);
        }
        return out;
    }
    std::vector<std::vector<std::string>> events;
    std::vector<std::pair<TKelnoVar*, std::string>> labels;
};

class LanguageFolders : public ::testing::Test {
protected:
    LanguageFolders() {
        active_ = this;
        setDataFolders(str(data.path()), str(user.path()));
        cacheFileNames() = false;
        clearFileIndex();
        resetLanguages();
        resetTranslations();
        TScriptState* state = world.universe()->createScriptState();
        universeEvents = new RecordingEvents;
        delete state->eventObject;
        state->eventObject = universeEvents;
    }
    ~LanguageFolders() override {
        clearFileIndex();
        resetLanguages();
        resetTranslations();
        active_ = nullptr;
    }

    // Writes a file into the data or the user folder and indexes both folders again.
    std::string addDataFile(const std::string& relative, const std::string& text) {
        const std::string path = data.write(relative, text);
        scanFolderStructure();
        return path;
    }
    std::string addUserFile(const std::string& relative, const std::string& text) {
        const std::string path = user.write(relative, text);
        scanFolderStructure();
        return path;
    }
    // The catalogue files of a language code, in the order they were added.
    static std::vector<std::string> catalogueFiles(const char* code) {
        std::vector<std::string> files;
        const TTranslationLanguage* language = findLanguage(code);
        for (int i = 0; language && i < language->catalogues.count(); ++i) {
            auto* catalogue = static_cast<const TTranslationCatalogue*>(language->catalogues.get(i));
            files.push_back(bytes(getLowerFileName(catalogue->fileName)));
        }
        return files;
    }
    static std::string translated(const char* text) { return bytes(translateText(text)); }

    struct RecordingHost : HostProgram {
        void setLanguage(const TString& language) override {
            active_->hostLanguages.push_back(bytes(language));
        }
    };
    struct RecordingServer : GameServer {
        void requestFile(const TString& name) override { active_->requests.push_back("file " + bytes(name)); }
        void requestFileUpdate(const TString& name) override {
            active_->requests.push_back("update " + bytes(name));
        }
    };
    struct DeviceLanguage : PlatformShell {
        TString preferredLanguage() override { return str(active_->deviceLanguage); }
    };

    static inline LanguageFolders* active_ = nullptr;
    ScopedValue<HostState> hostState_{hostState()};
    ScopedValue<ClientOptions> options_{clientOptions()};
    ScopedValue<bool> cacheNames_{cacheFileNames()};
    testing_support::TempDir data;
    testing_support::TempDir user;
    testing_support::VmTestWorld world;
    RecordingEvents* universeEvents = nullptr;
    std::vector<std::string> hostLanguages;
    std::vector<std::string> requests;
    std::string deviceLanguage = "en";

private:
    RecordingHost host_;
    ScopedSeam<HostProgram> hostSeam_{host_};
    RecordingServer server_;
    ScopedSeam<GameServer> serverSeam_{server_};
    DeviceLanguage shell_;
    ScopedSeam<PlatformShell> shellSeam_{shell_};
};

}  // namespace language_test
