#include "platform/PlatformSettings.h"

PlatformSettings readPlatformSettings(const char* (*)(const char*), const std::string& builtInDataFolder) {
    PlatformSettings settings;
    settings.dataFolder = builtInDataFolder;
    return settings;
}

PlatformSettings readPlatformSettingsFromEnvironment(const std::string& builtInDataFolder) {
    return readPlatformSettings(nullptr, builtInDataFolder);
}
