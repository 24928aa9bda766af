// qdemo: a small program on the Quarlin library alone. Three buttons with multi-line, coloured and
// Russian labels, each with its own cursor; the clock, the key lamps and the heap indicator keep
// going by themselves inside KeyIn. A left click on "Строка ввода" opens the line editor on a
// Russian line; Enter shows the result below it, Esc in the editor cancels. A click on "Выход" or
// Esc ends the program.
#include <new>
#include <string>

#include "platform/graph.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"

namespace {

enum : uint8_t { kEntryButton = 0, kCrossButton = 1, kExitButton = 2 };

constexpr int kEntryX = 40, kEntryY = 200;    // the heading of the line editor
constexpr int kResultX = 40, kResultY = 240;  // the confirmed line

// The cursor over the middle button: a cyan cross centred in the cursor square.
void CrossCursor() {
  const int x = ql.MouseX, y = ql.MouseY;
  SetColor(GetMaxColor() - 3);
  Line(x + 8, y, x + 8, y + 16);
  Line(x, y + 8, x + 16, y + 8);
}

bool LeftHeld() { return ql.ButtonMouse != 0xFFFF && (ql.ButtonMouse & 1) != 0; }

// Polls until the left button is released, so that one click is one command.
void WaitRelease() {
  do {
    KeyIn();
  } while (LeftHeld());
}

void ShowResult(const TStr& s) {
  std::string t = Cp866("Итог: ") + s.str();
  t.resize(6 + LenStr, ' ');  // blanks clear what a longer line left
  MouseOff();
  SetColor(GetMaxColor() - 5);
  TextOutIntroFontXY(kResultX, kResultY, t);
  MouseOn();
}

void Demo() {
  const int m = GetMaxColor();
  MouseOff();  // the start-up left the cursor counted as shown over a block saved at (100, 100)
  SetColor(m - 5);
  TextOutIntroFontXY(40, 40, Cp866("Quarlin: кнопки, часы, индикаторы и строка ввода"));
  SetMouseEvent(40, 80, 240, 130, kEntryButton, ToByte(m - 5), Esc('3') + Cp866("Строка\\ввода"),
                StandartMouseCursor);
  SetMouseEvent(280, 80, 480, 130, kCrossButton, ToByte(m - 5),
                Esc('4') + Cp866("Курсор\\") + Esc('2') + Cp866("крестик"), CrossCursor);
  SetMouseEvent(520, 80, 720, 114, kExitButton, ToByte(m - 2), Cp866("Выход"), nullptr);
  MouseOn();

  TStr line = TStr::of(Cp866("Привет, мир"));
  for (;;) {
    KeyIn();
    if (KeyInRes(0) == kEsc) return;
    if (!LeftHeld()) continue;
    if (MouseEvent(kExitButton)) return;
    if (MouseEvent(kEntryButton)) {
      WaitRelease();
      SetColor(m - 5);
      if (!enterstring(line, Cp866("Строка: "), kEntryX, kEntryY)) ShowResult(line);
      ClearKeyInResult();  // an Esc that closed the editor does not end the program
    } else {
      WaitRelease();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  SetCommandLine(argc, argv);
  int code = 0;
  try {
    InitQuarlin();
    Demo();
  } catch (const RunError& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    code = rtHeapOverflow;
  }
  return RunExitProcs(code);
}
