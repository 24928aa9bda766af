// The BIOS keyboard translation: which 16-bit key word (scan code << 8 | character) a key gives
// with the shift state, as the enhanced keyboard service reports it; the key names of the
// headless script; the physical key of a typed character (US and Russian layouts).
#include <cctype>
#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "platform/runtime.h"

namespace {

struct KeyWords {
  uint16_t normal, shift, ctrl, alt;
};

// Main block and keypad by scan code (00h: no key). Keypad words are those with Num Lock off;
// Num Lock swaps them with the digit words.
constexpr KeyWords kMain[0x59] = {
    {0, 0, 0, 0},                               // 00
    {0x011B, 0x011B, 0x011B, 0x0100},           // 01 Esc
    {0x0231, 0x0221, 0, 0x7800},                // 02 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},           // 03 2 @
    {0x0433, 0x0423, 0, 0x7A00},                // 04 3 #
    {0x0534, 0x0524, 0, 0x7B00},                // 05 4 $
    {0x0635, 0x0625, 0, 0x7C00},                // 06 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},           // 07 6 ^
    {0x0837, 0x0826, 0, 0x7E00},                // 08 7 &
    {0x0938, 0x092A, 0, 0x7F00},                // 09 8 *
    {0x0A39, 0x0A28, 0, 0x8000},                // 0A 9 (
    {0x0B30, 0x0B29, 0, 0x8100},                // 0B 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},           // 0C - _
    {0x0D3D, 0x0D2B, 0, 0x8300},                // 0D = +
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},           // 0E Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},           // 0F Tab
    {0x1071, 0x1051, 0x1011, 0x1000},           // 10 q
    {0x1177, 0x1157, 0x1117, 0x1100},           // 11 w
    {0x1265, 0x1245, 0x1205, 0x1200},           // 12 e
    {0x1372, 0x1352, 0x1312, 0x1300},           // 13 r
    {0x1474, 0x1454, 0x1414, 0x1400},           // 14 t
    {0x1579, 0x1559, 0x1519, 0x1500},           // 15 y
    {0x1675, 0x1655, 0x1615, 0x1600},           // 16 u
    {0x1769, 0x1749, 0x1709, 0x1700},           // 17 i
    {0x186F, 0x184F, 0x180F, 0x1800},           // 18 o
    {0x1970, 0x1950, 0x1910, 0x1900},           // 19 p
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},           // 1A [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},           // 1B ] }
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},           // 1C Enter
    {0, 0, 0, 0},                               // 1D Ctrl
    {0x1E61, 0x1E41, 0x1E01, 0x1E00},           // 1E a
    {0x1F73, 0x1F53, 0x1F13, 0x1F00},           // 1F s
    {0x2064, 0x2044, 0x2004, 0x2000},           // 20 d
    {0x2166, 0x2146, 0x2106, 0x2100},           // 21 f
    {0x2267, 0x2247, 0x2207, 0x2200},           // 22 g
    {0x2368, 0x2348, 0x2308, 0x2300},           // 23 h
    {0x246A, 0x244A, 0x240A, 0x2400},           // 24 j
    {0x256B, 0x254B, 0x250B, 0x2500},           // 25 k
    {0x266C, 0x264C, 0x260C, 0x2600},           // 26 l
    {0x273B, 0x273A, 0, 0x2700},                // 27 ; :
    {0x2827, 0x2822, 0, 0x2800},                // 28 ' "
    {0x2960, 0x297E, 0, 0x2900},                // 29 ` ~
    {0, 0, 0, 0},                               // 2A left Shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},           // 2B backslash |
    {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},           // 2C z
    {0x2D78, 0x2D58, 0x2D18, 0x2D00},           // 2D x
    {0x2E63, 0x2E43, 0x2E03, 0x2E00},           // 2E c
    {0x2F76, 0x2F56, 0x2F16, 0x2F00},           // 2F v
    {0x3062, 0x3042, 0x3002, 0x3000},           // 30 b
    {0x316E, 0x314E, 0x310E, 0x3100},           // 31 n
    {0x326D, 0x324D, 0x320D, 0x3200},           // 32 m
    {0x332C, 0x333C, 0, 0x3300},                // 33 , <
    {0x342E, 0x343E, 0, 0x3400},                // 34 . >
    {0x352F, 0x353F, 0, 0x3500},                // 35 / ?
    {0, 0, 0, 0},                               // 36 right Shift
    {0x372A, 0x372A, 0x9600, 0x3700},           // 37 keypad *
    {0, 0, 0, 0},                               // 38 Alt
    {0x3920, 0x3920, 0x3920, 0x3920},           // 39 Space
    {0, 0, 0, 0},                               // 3A Caps Lock
    {0x3B00, 0x5400, 0x5E00, 0x6800},           // 3B F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},           // 3C F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},           // 3D F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},           // 3E F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},           // 3F F5
    {0x4000, 0x5900, 0x6300, 0x6D00},           // 40 F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},           // 41 F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},           // 42 F8
    {0x4300, 0x5C00, 0x6600, 0x7000},           // 43 F9
    {0x4400, 0x5D00, 0x6700, 0x7100},           // 44 F10
    {0, 0, 0, 0},                               // 45 Num Lock
    {0, 0, 0, 0},                               // 46 Scroll Lock
    {0x4700, 0x4737, 0x7700, 0},                // 47 keypad 7 Home
    {0x4800, 0x4838, 0x8D00, 0},                // 48 keypad 8 Up
    {0x4900, 0x4939, 0x8400, 0},                // 49 keypad 9 PgUp
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},           // 4A keypad -
    {0x4B00, 0x4B34, 0x7300, 0},                // 4B keypad 4 Left
    {0x4C00, 0x4C35, 0x8F00, 0},                // 4C keypad 5
    {0x4D00, 0x4D36, 0x7400, 0},                // 4D keypad 6 Right
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},           // 4E keypad +
    {0x4F00, 0x4F31, 0x7500, 0},                // 4F keypad 1 End
    {0x5000, 0x5032, 0x9100, 0},                // 50 keypad 2 Down
    {0x5100, 0x5133, 0x7600, 0},                // 51 keypad 3 PgDn
    {0x5200, 0x5230, 0x9200, 0},                // 52 keypad 0 Ins
    {0x5300, 0x532E, 0x9300, 0},                // 53 keypad . Del
    {0, 0, 0, 0},                               // 54
    {0, 0, 0, 0},                               // 55
    {0x565C, 0x567C, 0, 0},                     // 56 102nd key
    {0x8500, 0x8700, 0x8900, 0x8B00},           // 57 F11 (scan 85h in the key word)
    {0x8600, 0x8800, 0x8A00, 0x8C00},           // 58 F12 (scan 86h in the key word)
};

bool IsLetterScan(uint8_t s) {
  return (s >= 0x10 && s <= 0x19) || (s >= 0x1E && s <= 0x26) || (s >= 0x2C && s <= 0x32);
}

bool IsKeypadLockable(uint8_t s) { return s >= 0x47 && s <= 0x53 && s != 0x4A && s != 0x4E; }

}  // namespace

uint16_t BiosKeyWord(uint8_t scan, bool extended, int mods, bool numLock, bool capsLock) {
  const bool shift = (mods & kKeyShift) != 0, ctrl = (mods & kKeyCtrl) != 0;
  const bool alt = (mods & kKeyAlt) != 0;
  if (extended) {
    // The separate cursor and editing block, the grey keypad Enter and slash.
    struct Grey {
      uint8_t scan;
      uint16_t normal, ctrl, alt;
    };
    static constexpr Grey kGrey[] = {
        {0x47, 0x47E0, 0x77E0, 0x9700}, {0x48, 0x48E0, 0x8DE0, 0x9800},
        {0x49, 0x49E0, 0x84E0, 0x9900}, {0x4B, 0x4BE0, 0x73E0, 0x9B00},
        {0x4D, 0x4DE0, 0x74E0, 0x9D00}, {0x4F, 0x4FE0, 0x75E0, 0x9F00},
        {0x50, 0x50E0, 0x91E0, 0xA000}, {0x51, 0x51E0, 0x76E0, 0xA100},
        {0x52, 0x52E0, 0x92E0, 0xA200}, {0x53, 0x53E0, 0x93E0, 0xA300},
        {0x1C, 0xE00D, 0xE00A, 0xA600}, {0x35, 0xE02F, 0x9500, 0xA400},
    };
    for (const Grey& g : kGrey) {
      if (g.scan == scan) return alt ? g.alt : ctrl ? g.ctrl : g.normal;
    }
    return 0;
  }
  if (scan >= sizeof kMain / sizeof kMain[0]) return 0;
  const KeyWords& k = kMain[scan];
  if (alt) return k.alt;
  if (ctrl) return k.ctrl;
  bool up = shift;
  if (capsLock && IsLetterScan(scan)) up = !up;
  if (numLock && IsKeypadLockable(scan)) up = !up;
  return up ? k.shift : k.normal;
}

int KeyScanForChar(uint8_t c) {
  // US layout for ASCII, the Russian layout for Cyrillic letters (the keys that type them).
  static const char kUsRows[] = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
  static const char kUsShift[] = "!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?";
  static const uint8_t kScans[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                                   0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                   0x18, 0x19, 0x1A, 0x1B, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23,
                                   0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2B, 0x2C, 0x2D, 0x2E,
                                   0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35};
  static_assert(sizeof kUsRows - 1 == sizeof kScans && sizeof kUsShift - 1 == sizeof kScans);
  if (c == ' ') return 0x39;
  if (c == '\r') return 0x1C;
  if (c == '\t') return 0x0F;
  if (c == 8) return 0x0E;
  if (c == 27) return 0x01;
  for (size_t i = 0; i < sizeof kScans; ++i) {
    if (static_cast<uint8_t>(kUsRows[i]) == c || static_cast<uint8_t>(kUsShift[i]) == c) {
      return kScans[i];
    }
  }
  // Russian (ЙЦУКЕН) layout: lower-case letters in code page 866, by the key that types them.
  static const uint8_t kRuScan[33] = {
      // а б в г д е ж з и й к л м н о п
      0x21, 0x33, 0x20, 0x16, 0x26, 0x14, 0x27, 0x19, 0x30, 0x10, 0x13, 0x25, 0x2F, 0x15, 0x24,
      0x22,
      // р с т у ф х ц ч ш щ ъ ы ь э ю я
      0x23, 0x2E, 0x31, 0x12, 0x1E, 0x1A, 0x11, 0x2D, 0x17, 0x18, 0x1B, 0x1F, 0x32, 0x28, 0x34,
      0x2C,
      // ё
      0x29};
  if (c >= 0x80 && c <= 0x9F) return kRuScan[c - 0x80];  // А..Я
  if (c >= 0xA0 && c <= 0xAF) return kRuScan[c - 0xA0];  // а..п
  if (c >= 0xE0 && c <= 0xEF) return kRuScan[c - 0xE0 + 16];  // р..я
  if (c == 0xF0 || c == 0xF1) return kRuScan[32];  // Ё ё
  return 0;
}

bool KeyNameToScan(const std::string& name, uint8_t& scan, bool& extended) {
  struct Named {
    const char* name;
    uint8_t scan;
    bool extended;
  };
  static constexpr Named kNames[] = {
      {"esc", 0x01, false},       {"enter", 0x1C, false},     {"backspace", 0x0E, false},
      {"tab", 0x0F, false},       {"space", 0x39, false},     {"left", 0x4B, true},
      {"right", 0x4D, true},      {"up", 0x48, true},         {"down", 0x50, true},
      {"home", 0x47, true},       {"end", 0x4F, true},        {"pgup", 0x49, true},
      {"pgdn", 0x51, true},       {"ins", 0x52, true},        {"del", 0x53, true},
      {"f1", 0x3B, false},        {"f2", 0x3C, false},        {"f3", 0x3D, false},
      {"f4", 0x3E, false},        {"f5", 0x3F, false},        {"f6", 0x40, false},
      {"f7", 0x41, false},        {"f8", 0x42, false},        {"f9", 0x43, false},
      {"f10", 0x44, false},       {"f11", 0x57, false},       {"f12", 0x58, false},
      {"kp0", 0x52, false},       {"kp1", 0x4F, false},       {"kp2", 0x50, false},
      {"kp3", 0x51, false},       {"kp4", 0x4B, false},       {"kp5", 0x4C, false},
      {"kp6", 0x4D, false},       {"kp7", 0x47, false},       {"kp8", 0x48, false},
      {"kp9", 0x49, false},       {"kp.", 0x53, false},       {"kp+", 0x4E, false},
      {"kp-", 0x4A, false},       {"kp*", 0x37, false},       {"kp/", 0x35, true},
      {"kpenter", 0x1C, true},
  };
  std::string low;
  for (char ch : name) low += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const Named& n : kNames) {
    if (low == n.name) {
      scan = n.scan;
      extended = n.extended;
      return true;
    }
  }
  if (low.size() == 1) {
    const int s = KeyScanForChar(static_cast<uint8_t>(low[0]));
    if (s != 0) {
      scan = static_cast<uint8_t>(s);
      extended = false;
      return true;
    }
  }
  return false;
}
