// Menu shortcuts: key names and the Shift+/Ctrl+/Alt+ prefixes.
#include "sysutils/Keys.h"

#include "sysutils/SysUtils.h"

namespace vcl {

namespace {

// Converts between key codes, shift states, packed shortcut values and their text. ShortCut and
// ShortCutToKey pack and unpack the key in the low byte and the modifier flags in the high bits;
// ShortCutToText and TextToShortCut both name keys through KeyName and prefixes through kPrefixes,
// so text written by one is read back by the other.
struct NamedKey {
    uint16_t Key;
    const char* Name;
};

const NamedKey kNamedKeys[] = {
    {VK_BACK, "BkSp"},   {VK_TAB, "Tab"},     {VK_ESCAPE, "Esc"},   {VK_RETURN, "Enter"},
    {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"},  {VK_NEXT, "PgDn"},    {VK_END, "End"},
    {VK_HOME, "Home"},   {VK_LEFT, "Left"},   {VK_UP, "Up"},        {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},   {VK_INSERT, "Ins"},  {VK_DELETE, "Del"},   {VK_MULTIPLY, "Num *"},
    {VK_ADD, "Num +"},   {VK_SUBTRACT, "Num -"}, {VK_DECIMAL, "Num Del"}, {VK_DIVIDE, "Num /"},
    {VK_PAUSE, "Pause"}, {VK_CLEAR, "Clear"}, {VK_NUMLOCK, "Num Lock"}, {VK_SCROLL, "Scroll Lock"},
};

const struct {
    uint16_t Bit;
    const char* Prefix;
} kPrefixes[] = {{scShift, "Shift+"}, {scCtrl, "Ctrl+"}, {scAlt, "Alt+"}};

bool StartsWithText(const std::string& S, size_t At, const std::string& Prefix) {
    return S.size() - At >= Prefix.size() && SameText(S.substr(At, Prefix.size()), Prefix);
}

} // namespace

std::string KeyName(uint16_t Key) {
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return std::string(1, static_cast<char>(Key));
    // VK_NUMPAD3 gives "Num 3"; VK_F5 gives "F5".
    if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9) return "Num " + std::to_string(Key - VK_NUMPAD0);
    if (Key >= VK_F1 && Key <= VK_F24) return "F" + std::to_string(Key - VK_F1 + 1);
    for (const NamedKey& k : kNamedKeys)
        if (k.Key == Key) return k.Name;
    return {};
}

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
    // A key using the high byte would collide with the modifier bits.
    if (Key & 0xFF00) return 0;
    TShortCut s = Key;
    if (Shift.Contains(ssShift)) s |= scShift;
    if (Shift.Contains(ssCtrl)) s |= scCtrl;
    if (Shift.Contains(ssAlt)) s |= scAlt;
    return s;
}

void ShortCutToKey(TShortCut ShortCut, uint16_t& Key, TShiftState& Shift) {
    Key = ShortCut & 0xFF;
    Shift.Clear();
    if (ShortCut & scShift) Shift.Include(ssShift);
    if (ShortCut & scCtrl) Shift.Include(ssCtrl);
    if (ShortCut & scAlt) Shift.Include(ssAlt);
}

std::string ShortCutToText(TShortCut ShortCut) {
    // Key 0 has no name, so shortcut 0 gives "".
    const std::string name = KeyName(ShortCut & 0xFF);
    if (name.empty()) return {};
    std::string text;
    for (const auto& p : kPrefixes)
        if (ShortCut & p.Bit) text += p.Prefix;
    return text + name;
}

TShortCut TextToShortCut(const std::string& Text) {
    TShortCut shift = 0;
    size_t at = 0;
    // Repeats until a full pass finds no prefix, so prefixes may come in any order or repeat:
    // "ctrl+shift+A" gives 'A' | scCtrl | scShift.
    for (bool found = true; found;) {
        found = false;
        for (const auto& p : kPrefixes) {
            if (StartsWithText(Text, at, p.Prefix)) {
                shift |= p.Bit;
                at += std::string(p.Prefix).size();
                found = true;
            }
        }
    }
    const std::string rest = Text.substr(at);
    if (rest.empty()) return 0;
    // Tries every single-byte code and returns the first whose name matches without case, so "a"
    // gives 0x41.
    for (uint16_t key = 1; key <= 0xFF; ++key) {
        const std::string name = KeyName(key);
        if (!name.empty() && SameText(name, rest)) return static_cast<TShortCut>(key | shift);
    }
    return 0;
}

} // namespace vcl
