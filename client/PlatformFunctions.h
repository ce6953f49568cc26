// The global script functions and variables over key names and the platform: getkeycode,
// keyname, keyname2, kelnocontrolhasfocus, mouseyaw, mousepitch, Zerazuzev_startOfflineMode,
// Zerazuzev_selectPath, Zerazuzev_getInstallationPath, Zerazuzev_openExternalPM,
// Zerazuzev_openExternalOptions, isfullscreenmode, Zerazuzev_setFullscreen, selectImageForUpload,
// isImageSourceSupported, getPlatform, switchToOpenGL, switchToDirectX, openurl, openurl2,
// freeFileResources, kelnoversion, iskelno3d, isopengl and isapplicationactive. installClient
// registers them once. Game thread only.
//
// openurl and openurl2 open at most one URL a second between them; the rest are dropped (the
// first of a run logged). The host's own scheme check stays.
#pragma once

#include <cstdint>

void registerPlatformFunctions();

// How many Zerazuzev_selectPath calls were made (each names its object by the count before it).
int32_t pathSelectionCount();
// Forgets when the last URL opened (tests).
void resetUrlPacing();
