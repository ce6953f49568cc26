// The network client's NPC entries (net/hooks.h NetActorHooks): making, placing, deleting and
// describing NPCs for the NPC packets, and handing received kani code and files to their
// animations.
#pragma once

class TStringList;
class TString;

// Writes the NPC entries of NetActorHooks, the global NPC lookup among them.
void installNpcNetHooks();

// Packet 134's work: the animation of that name (loaded unless cached) gets the code in its
// code cache and the class name, and every object playing it reloads it. Nothing when the
// animation cannot be had.
void receiveKaniCodeForAnimation(const TString& name, const TString& className, const TString& code);

// Packet 195's: the animation of that name (loaded unless cached) is emptied first, then takes
// the lines as its content, so the packet gives it its content once however often it comes.
void receiveKaniFileForAnimation(const TString& name, const TStringList& lines);
