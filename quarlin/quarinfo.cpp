// The key legend of the start-up picture: one line per BIOS shift-flag bit, 0 to 6.
#include "quarlin/quarinfo.h"

#include "platform/graph.h"

void SpecialKeyInfo() {
  static const char* const kLines[7] = {
      "Right Shift .........................;",
      "Left Shift ..........................;",
      "Ctrl ................................;",
      "Alt .................................;",
      "Scrool Lock .........................;",
      "Num Lock ............................;",
      "Caps Lock ............................",
  };
  const int x = GetMaxX() - 310;
  for (int i = 0; i < 7; ++i) OutTextXY(x, GetMaxY() - 100 + 10 * i, kLines[i]);
}
