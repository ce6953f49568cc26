// Stand-ins for the classes of the folders above the network client in its tests.
//
// The network code takes players and levels as TServerPlayer, TPlayer and TServerLevel, which it
// sees incomplete: it passes them along and compares them, and never reaches inside. Every
// player, NPC and level is a script object at its own address (each derives from TKelnoVar
// alone), so a plain script object of a test stands in for one by its address typed as that
// class (standIn), and a fake takes the script object back from such a pointer (objectOf),
// whether it is a stand-in or a real object a test above the network client gave it.
#pragma once

class TKelnoVar;
class TPlayer;
class TServerLevel;
class TServerPlayer;

namespace net_test {

template <class T>
T* standIn(TKelnoVar* object) {
    return static_cast<T*>(static_cast<void*>(object));
}
// Null for null.
inline TKelnoVar* objectOf(const void* typed) {
    return static_cast<TKelnoVar*>(const_cast<void*>(typed));
}
inline TServerPlayer* asPlayer(TKelnoVar* object) {
    return standIn<TServerPlayer>(object);
}
inline TPlayer* asLocalPlayer(TKelnoVar* object) {
    return standIn<TPlayer>(object);
}
inline TServerLevel* asLevel(TKelnoVar* object) {
    return standIn<TServerLevel>(object);
}

}  // namespace net_test
