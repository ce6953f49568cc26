// The server's kani packets: the compiled script of a kani animation (134) and the text of its
// file (195). installKaniPackets() (from installAnim) registers both handlers in net/'s dispatch
// table under the table's names; tests may call them directly. Game thread only.
#pragma once

class TClient;
class TString;

// Packet 134: a short-string name, then the code. The class "kani::<name>" of the main universe
// receives the code; the animation of that name (loaded unless cached) keeps it in its code
// cache, takes the class name and every object playing it reloads it. A name past the end of
// the data does nothing.
void onKaniScriptCode(TClient& client, const TString& data);
// Packet 195: a short-string name, then the file's lines as a token list. The animation of that
// name (loaded unless cached) is emptied first, then takes the lines as its content, so the
// packet gives it its content once however often it comes.
void onKaniFile(TClient& client, const TString& data);

// Registers the handlers above.
void installKaniPackets();
