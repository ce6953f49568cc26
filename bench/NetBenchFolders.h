// The network benchmarks' surroundings: the whole engine installed, logging off, and temporary
// data and user folders that are the engine's for as long as this lives (a client made in them
// writes its folders there).
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/hooks.h"
#include "startup/Startup.h"

class NetBenchFolders {
public:
    explicit NetBenchFolders(const char* name) {
        installEngine();
        setLogToConsole(false);
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder_ = pattern + "/";
        savedBase_ = getBaseFolder();
        savedUser_ = getUserFolder();
        setDataFolders(TString((folder_ + "data/").c_str()), TString((folder_ + "user/").c_str()));
        createFoldersForFile(TString((folder_ + "data/x").c_str()));
        createFoldersForFile(TString((folder_ + "user/x").c_str()));
    }
    ~NetBenchFolders() {
        setDataFolders(savedBase_, savedUser_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    NetBenchFolders(const NetBenchFolders&) = delete;
    NetBenchFolders& operator=(const NetBenchFolders&) = delete;

private:
    std::string folder_;
    TString savedBase_;
    TString savedUser_;
};
