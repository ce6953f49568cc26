// The class code cache: the copies of script classes that earlier sessions received from a game
// server, one encoded script file per class under the server's folder (getClassCodeFilename,
// script/ClassCodeReceipt.h), and the download of a class whose copy is missing or outdated.
//
// A server announces a class with an encoding mode, an 8-byte key and the CRC-32 that the
// cached file's body must have. A valid copy is loaded at once; otherwise the class is asked
// for, once per class name while the program runs (requestedClasses(), which the universe
// thins out when it deletes unused classes), and waits (pending) until its code arrives
// (script/ClassCodeReceipt.h). Every class that becomes ready is announced to scripts with the
// universe event "onClassLoaded" and the class name.
//
// Compiled scripts reach these through TScript::loadClassFile and TScript::receiveClass.
// Game thread only.
#pragma once

#include <cstdint>

class TScript;

// Without a server connection nothing happens. The cached copy is valid only for mode 1, a
// key, a CRC other than 0 and a cache file whose body has that CRC. A valid copy is loaded
// when the class's rights level is at most the server's (else its code stays as it was), the
// class stops waiting, "onClassLoaded" is announced and the copy is offered to the offline
// cache when it is newer there. Without a valid copy the class, unless it was requested
// before, is requested with the CRC of the cached file's body (0 when there is none) and waits.
void loadClassFromCache(TScript* script, int mode, const uint8_t* key, uint32_t crc);

// A server announcement of the class. A CRC other than 0 goes to loadClassFromCache. CRC 0 means
// the class has no code: its cache file is deleted, the class is emptied when its rights level
// is at most the server's, it stops waiting, "onClassLoaded" is announced and its offline copy
// is removed.
void receiveClassAnnouncement(TScript* script, int mode, const uint8_t* key, uint32_t crc);
