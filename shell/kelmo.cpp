// The editor's main program: the command line, loading the scheme, the work rectangle, the fixed
// buttons (event areas 0 to 21), one input poll and the main loop. Returning from KelmoMain is the
// orderly end (exit code 0); the library's exit procedure does the rest.
#include <string>

#include "board/board.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "view/view.h"

ShellState sh;

namespace {

// True when s is well-formed UTF-8 (the window title must be).
bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n;  // continuation bytes
    if (c < 0x80) {
      n = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

// "Kelmo — <scheme name>". A name cut inside a character (or not in UTF-8 at all) is shown as
// code page 866 text.
void ShowTitle() {
  const std::string name = bd.Name.str();
  SetWindowTitle("Kelmo \xE2\x80\x94 " + (IsUtf8(name) ? name : Utf8(name)));
}

std::string Backslashes(int n) { return std::string(static_cast<size_t>(n), '\\'); }

}  // namespace

void RegisterLayout() {
  const int mx = GetMaxX(), my = GetMaxY(), M = GetMaxColor();
  const int x2 = vw.x2work, y2 = vw.y2work;
  auto area = [](int x1, int y1, int xx2, int yy2, int n, int c, const std::string& label,
                 MouseCursorType curs) {
    SetMouseEvent(ToWord(x1), ToWord(y1), ToWord(xx2), ToWord(yy2), ToByte(n), ToByte(c), label,
                  curs);
  };
  // Scroll bars: each arrow shows the way the picture moves.
  area(11, 40, 31, y2, 0, M - 5, Backslashes(13) + "\x1A", LeftArrowCurs);
  area(x2 + 9, 40, x2 + 29, y2, 1, M - 5, Backslashes(13) + "\x1B", RightArrowCurs);
  area(40, 11, x2, 31, 2, M - 5, "\x19", UpArrowCurs);
  area(40, y2 + 9, x2, y2 + 29, 3, M - 5, "\x18", DownArrowCurs);
  // Command buttons on the right.
  area(mx - 110, 50, mx - 10, 70, 4, M - 2, Esc('1') + "Exit", ExitCurs);
  area(mx - 110, 80, mx - 10, 100, 6, M, Esc('3') + "Save", DiskCurs);
  area(mx - 110, 110, mx - 10, 130, 7, M, Esc('3') + "Print", PrintCurs);
  area(mx - 110, 140, mx - 10, 160, 8, M - 3, Esc('2') + Cp866("Масштаб"), ResizeCurs);
  area(mx - 110, 170, mx - 10, 190, 9, M - 3, Esc('2') + Cp866("Детали"), ResizeCurs);
  area(mx - 110, 200, mx - 10, 220, 10, M - 3, Esc('2') + Cp866("Сетка 2.5"), ResizeCurs);
  area(mx - 110, 230, mx - 10, 250, 11, M - 3, Esc('2') + Cp866("Сетка 1.25"), ResizeCurs);
  // Detail-list arrows above and below the detail panel.
  area(mx - 110, 265, mx - 10, 285, 12, M - 4, "\x19", UpArrowCurs);
  area(mx - 110, my - 125, mx - 10, my - 105, 13, M - 4, "\x18", DownArrowCurs);
  area(mx - 140, 10, mx - 105, 30, 14, M - 4, "Mir", XMirrorCurs);
  // Pad kinds and side visibility: two rows of three.
  area(10, my - 90, 90, my - 71, 15, M - 1, Esc('4') + Cp866("Сквозная"), DoublePinCurs);
  area(10, my - 63, 120, my - 44, 16, M - 1, Esc('4') + Cp866("Сквозная # 1"),
       DoubleFirstPinCurs);
  area(100, my - 90, 180, my - 71, 17, M - 1, Esc('1') + Cp866("Сторона 0"), Side0Curs);
  area(130, my - 63, 210, my - 44, 18, M - 1, Esc('3') + Cp866("Сторона 1"), Side1Curs);
  area(220, my - 63, 300, my - 44, 19, M - 1, Esc('4') + Cp866("СКВОЗНАЯ"), DoublePinCurs);
  area(190, my - 90, 300, my - 71, 20, M - 1, Esc('4') + Cp866("СКВОЗНАЯ # 1"),
       DoubleFirstPinCurs);
  // The work area.
  area(40, 40, x2, y2, 21, 0, "", StandartMouseCursor);
}

void KelmoMain() {
  if (ParamCount() < 1) {
    CloseGraph();
    ConsoleWriteLn(Cp866("Не указано обязательное имя схемы."));
    return;
  }
  SetName(ParamStr(1));
  ShowTitle();
  Load();
  SetWorkRect(ToWord(GetMaxX() - 150), ToWord(GetMaxY() - 150));
  RegisterLayout();
  KeyIn();  // a key that was waiting is read here and overwritten before any command sees it
  MainLoop();
}
