/*
 * Translates between key codes and key texts through two 256-entry tables indexed by code.
 * initKeyNames() has to run first: until then both tables hold only empty texts, and lookups give
 * an empty text or 0. Letters and digits go in one table and the longer names in the other; no
 * code is filled in both, and both directions try the character table first. The action names come
 * from a separate constant array that needs no set-up.
 */
#include "client/settings/KeyNames.h"

#include <array>

namespace {

// The position is the action number, so the order matters: action 8 reads "switchtochat".
constexpr std::array<const char*, gameActionCount> actionNames = {
    "up", "left", "down", "right", "item", "attack", "action", "map", "switchtochat", "itemlist", "pause"};

struct NamedKey {
    int code;
    const char* name;
};

// Every named key outside the letters and digits; "Menu" is the generic Alt key (18), the left
// and right ones are "Lalt" and "Ralt".
constexpr NamedKey namedKeys[] = {
    {8, "Backspace"},      {9, "Tab"},          {13, "Enter"},         {16, "Shift"},
    {17, "Ctrl"},          {18, "Menu"},        {19, "Pause"},         {20, "Capslock"},
    {27, "Escape"},        {32, "Space"},       {33, "PageUp"},        {34, "PageDown"},
    {35, "End"},           {36, "Home"},        {37, "Left"},          {38, "Up"},
    {39, "Right"},         {40, "Down"},        {42, "Print"},         {45, "Insert"},
    {46, "Delete"},        {47, "Help"},        {91, "Left Windows"},  {92, "Right Windows"},
    {93, "Apps"},          {106, "Numpadmult"}, {107, "Numpadadd"},    {108, "Numpadsep"},
    {109, "Numpadminus"},  {110, "Numpaddecimal"}, {111, "Num Divide"}, {144, "Numlock"},
    {145, "Scrolllock"},   {160, "Left Shift"}, {161, "Right Shift"},  {162, "Left Ctrl"},
    {163, "Right Ctrl"},   {164, "Lalt"},       {165, "Ralt"},         {186, "Semicolon"},
    {187, "Equals"},       {188, "Comma"},      {189, "Minus"},        {190, "Period"},
    {191, "Slash"},        {192, "Tilde"},      {219, "Lbracket"},     {220, "Backslash"},
    {221, "Rbracket"},     {222, "Apostrophe"}, {226, "Lessthan"},
};

struct KeyTables {
    std::array<TString, 256> chars;
    std::array<TString, 256> names;
};

KeyTables& tables() {
    // Kept for the life of the process: key texts are asked for until the last frame.
    static KeyTables* const keyTables = new KeyTables();
    return *keyTables;
}

}  // namespace

TString gameActionName(int action) {
    if (action < 0 || action >= gameActionCount) return TString();
    return TString(actionNames[static_cast<size_t>(action)]);
}

void initKeyNames() {
    KeyTables& t = tables();
    for (int code = 'A'; code <= 'Z'; ++code) t.chars[static_cast<size_t>(code)] = TString(static_cast<char>(code));
    for (int code = '0'; code <= '9'; ++code) t.chars[static_cast<size_t>(code)] = TString(static_cast<char>(code));
    for (const NamedKey& key : namedKeys) t.names[static_cast<size_t>(key.code)] = TString(key.name);
    // Codes 96 to 105: 96 + 7 = 103 becomes "Numpad7".
    for (int i = 0; i <= 9; ++i) t.names[static_cast<size_t>(96 + i)] = TString("Numpad") + TString(i);
    // Codes 112 to 135: 111 + 12 = 123 becomes "F12". Starting at 1 leaves 111 as "Num Divide".
    for (int i = 1; i <= 24; ++i) t.names[static_cast<size_t>(111 + i)] = TString("F") + TString(i);
}

TString getKeyText(int code) {
    // The mask keeps the index inside the tables for every int: 321 (256 + 65) reads as 65, "A",
    // and -1 as 255.
    const auto index = static_cast<size_t>(code & 0xFF);
    const KeyTables& t = tables();
    const TString& character = t.chars[index];
    if (!character.isEmpty() && static_cast<unsigned char>(character.charAt(0)) >= 0x20) return character;
    return t.names[index];
}

int getKeyCode(const TString& text) {
    if (text.isEmpty()) return 0;
    TString wanted = text;
    // Only a single letter is folded: "a" finds 65, while "up" stays as it is and does not match
    // "Up".
    if (text.length() == 1 && text.charAt(0) >= 'a' && text.charAt(0) <= 'z') wanted = text.toUpper();
    const KeyTables& t = tables();
    for (int code = 0; code < 256; ++code) {
        if (t.chars[static_cast<size_t>(code)] == wanted) return code;
    }
    for (int code = 0; code < 256; ++code) {
        if (t.names[static_cast<size_t>(code)] == wanted) return code;
    }
    // 0 can stand for "no key" because neither table has a text for code 0.
    return 0;
}
