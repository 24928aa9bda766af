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

// Where a coordinate of the layout is counted from: the screen's first column (row), its last
// one (GetMaxX, GetMaxY) or the far edge of the work rectangle (x2work, y2work).
enum class From : uint8_t { Start, ScreenEnd, WorkEnd };
struct Edge {
  From from;
  int off;
};
constexpr int kBlack = -1;  // the outline colour 0 rather than one counted down from the top

// One fixed area: its rectangle, its outline colour (GetMaxColor - colour), its label (a colour
// escape digit or 0, line breaks above the text, the text in UTF-8) and its cursor icon.
struct AreaLayout {
  Area area;
  Edge x1, y1, x2, y2;
  int colour;
  char esc;
  int breaks;
  const char* text;
  MouseCursorType curs;
};

constexpr Edge S(int v) { return {From::Start, v}; }
constexpr Edge E(int v) { return {From::ScreenEnd, v}; }
constexpr Edge W(int v) { return {From::WorkEnd, v}; }

// Scroll bars (each arrow shows the way the picture moves), the command buttons on the right,
// the detail-list arrows above and below the panel, the pad kinds and sides in two rows of three,
// and the work area.
constexpr AreaLayout kLayout[] = {
    {kAreaScrollLeft, S(11), S(y1work), S(31), W(0), 5, 0, 13, "\x1A", LeftArrowCurs},
    {kAreaScrollRight, W(9), S(y1work), W(29), W(0), 5, 0, 13, "\x1B", RightArrowCurs},
    {kAreaScrollUp, S(x1work), S(11), W(0), S(31), 5, 0, 0, "\x19", UpArrowCurs},
    {kAreaScrollDown, S(x1work), W(9), W(0), W(29), 5, 0, 0, "\x18", DownArrowCurs},
    {kAreaExit, E(-110), S(50), E(-10), S(70), 2, '1', 0, "Exit", ExitCurs},
    {kAreaSave, E(-110), S(80), E(-10), S(100), 0, '3', 0, "Save", DiskCurs},
    {kAreaPrint, E(-110), S(110), E(-10), S(130), 0, '3', 0, "Print", PrintCurs},
    {kAreaZoom, E(-110), S(140), E(-10), S(160), 3, '2', 0, N_("Масштаб"), ResizeCurs},
    {kAreaDetFill, E(-110), S(170), E(-10), S(190), 3, '2', 0, N_("Детали"), ResizeCurs},
    {kAreaGridCoarse, E(-110), S(200), E(-10), S(220), 3, '2', 0, N_("Сетка 2.5"), ResizeCurs},
    {kAreaGridFine, E(-110), S(230), E(-10), S(250), 3, '2', 0, N_("Сетка 1.25"), ResizeCurs},
    {kAreaDetListBack, E(-110), S(265), E(-10), S(285), 4, 0, 0, "\x19", UpArrowCurs},
    {kAreaDetListForward, E(-110), E(-125), E(-10), E(-105), 4, 0, 0, "\x18", DownArrowCurs},
    {kAreaMirror, E(-140), S(10), E(-105), S(30), 4, 0, 0, "Mir", XMirrorCurs},
    {kAreaKindRound, S(10), E(-90), S(90), E(-71), 1, '4', 0, N_("Сквозная"), DoublePinCurs},
    {kAreaKindSquare, S(10), E(-63), S(120), E(-44), 1, '4', 0, N_("Сквозная # 1"), DoubleFirstPinCurs},
    {kAreaSide0, S(100), E(-90), S(180), E(-71), 1, '1', 0, N_("Сторона 0"), Side0Curs},
    {kAreaSide1, S(130), E(-63), S(210), E(-44), 1, '3', 0, N_("Сторона 1"), Side1Curs},
    {kAreaKindRoundLarge, S(220), E(-63), S(300), E(-44), 1, '4', 0, N_("СКВОЗНАЯ"), DoublePinCurs},
    {kAreaKindSquareLarge, S(190), E(-90), S(300), E(-71), 1, '4', 0, N_("СКВОЗНАЯ # 1"),
     DoubleFirstPinCurs},
    {kAreaWork, S(x1work), S(y1work), W(0), W(0), kBlack, 0, 0, "", StandartMouseCursor},
};

const AreaLayout* LayoutOf(Area a) {
  for (const AreaLayout& l : kLayout)
    if (l.area == a) return &l;
  return nullptr;
}

}  // namespace

ScreenBox AreaBox(Area a, int maxX, int maxY, int x2work, int y2work) {
  const AreaLayout* l = LayoutOf(a);
  if (l == nullptr) return {};
  auto at = [](Edge e, int screenEnd, int workEnd) {
    return e.off + (e.from == From::ScreenEnd ? screenEnd : e.from == From::WorkEnd ? workEnd : 0);
  };
  return {at(l->x1, maxX, x2work), at(l->y1, maxY, y2work), at(l->x2, maxX, x2work),
          at(l->y2, maxY, y2work)};
}

ScreenBox DetButtonBox(int slot, int maxX) {
  const int x = maxX - 110 + 37 * (slot % 3), y = 294 + 27 * (slot / 3);
  return {x, y, x + 26, y + 19};
}

namespace {

// One fixed area, registered and drawn; `text` (UTF-8) replaces the table's label when given.
void RegisterArea(const AreaLayout& l, const char* text = nullptr) {
  const int M = GetMaxColor();
  const ScreenBox b = AreaBox(l.area, GetMaxX(), GetMaxY(), vw.x2work, vw.y2work);
  std::string label(static_cast<size_t>(l.breaks), '\\');
  if (l.esc != 0) label += Esc(l.esc);
  label += Tr(text != nullptr ? text : l.text);
  SetMouseEvent(ToWord(b.x1), ToWord(b.y1), ToWord(b.x2), ToWord(b.y2), l.area,
                ToByte(l.colour == kBlack ? 0 : M - l.colour), label, l.curs);
}

}  // namespace

void RegisterLayout() {
  for (const AreaLayout& l : kLayout) RegisterArea(l);
  if (vw.InchGrid) RegisterGridButtons();
}

void RegisterGridButtons() {
  const bool inch = vw.InchGrid;
  RegisterArea(*LayoutOf(kAreaGridCoarse), inch ? N_("Сетка 2.54") : nullptr);
  RegisterArea(*LayoutOf(kAreaGridFine), inch ? N_("Сетка 1.27") : nullptr);
}

void KelmoMain() {
  if (ParamCount() < 1) {
    CloseGraph();
    ConsoleWriteLn(Tr("Не указано обязательное имя схемы."));
    return;
  }
  SetName(ParamStr(1));
  ShowTitle();
  const std::string settingsWarning = ApplySettings();
  Load();
  HistoryClear();
  SetWorkRect(ToWord(GetMaxX() - 150), ToWord(GetMaxY() - 150));
  RegisterLayout();
  AnnounceRecovery();
  if (!settingsWarning.empty()) ShowMessage(settingsWarning);
  if (!sh.NewScheme.empty()) ShowMessage(Esc('3') + Tr("Новая схема: ") + Cp866Name(sh.NewScheme));
  KeyIn();  // a key that was waiting is read here and overwritten before any command sees it
  sh.Editing = true;
  MainLoop();
}
