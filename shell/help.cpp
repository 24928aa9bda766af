// F1: the help page over the screen, every button and key with what it does, shown until the next
// key or button; the screen under it is put back as it was.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "board/geometry.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

struct HelpRow {
  const char* what;  // a button or key ("" continues the row above)
  const char* does;
};

// Left column: the buttons of the screen, left button / right button.
const HelpRow kButtons[] = {
    {N_("Поле платы"), N_("пусто: новый вывод / выбор рамкой")},
    {"", N_("вывод: тащить (Esc - отмена, правая -")},
    {"", N_("удалить) / дорожка от выбранного")},
    {"", N_("вывода (снова: сторона 1, соединение)")},
    {N_("Кнопка детали"), N_("выбрать её выводы / комментарий")},
    {"", N_("(Enter - оставить, Esc - отмена)")},
    {N_("Полосы прокрутки"), N_("сдвиг на 2.5 мм / на 12.5 мм")},
    {N_("Стрелки списка"), N_("листать список деталей")},
    {N_("Масштаб"), N_("крупнее / мельче")},
    {N_("Детали"), N_("заливка деталей: вкл. / выкл.")},
    {N_("Сетка 2.5, 1.25"), N_("шаг сетки")},
    {N_("Сквозная,"), N_("вид выбранного вывода")},
    {N_(" Сквозная # 1,"), ""},
    {N_(" СКВОЗНАЯ,"), ""},
    {N_(" СКВОЗНАЯ # 1"), ""},
    {N_("Сторона 0, 1"), N_("вид выбранного вывода / показать,")},
    {"", N_("скрыть сторону")},
    {"Mir", N_("отразить все выводы")},
    {"Save", N_("записать схему")},
    {"Print", N_("печать в файл lp.prn")},
    {"Exit", N_("выход (без записи)")},
};

// Right column: the keys, acting on the pad or detail button under the cursor.
const HelpRow kKeys[] = {
    {"p", N_("новый вывод; на выводе - удалить его")},
    {"1 ... 8", N_("вид вывода")},
    {N_("пробел"), N_("выбрать вывод")},
    {"l", N_("дорожка от выбранного вывода к этому")},
    {"d", N_("новая деталь из группы; на кнопке")},
    {"", N_("детали - удалить деталь")},
    {"r, m", N_("повернуть, отразить группу")},
    {N_("Del, стрелки"), N_("удалить дорожки между выбранным")},
    {"", N_("выводом и этим")},
    {"Shift", N_("двигать группу мышью")},
    {"s", N_("записать схему")},
    {"g", N_("файлы для изготовления: Gerber,")},
    {"", N_("сверловка, PDF")},
    {"c", N_("проверка платы: нарушения на экране")},
    {"n", N_("цепь вывода (с именем по схеме)")},
    {"u", N_("неразведённые связи: скрыть/показать")},
    {"i", N_("сетка: миллиметры / дюймы")},
    {"f", N_("поставить деталь из библиотеки")},
    {N_("z, колесо"), N_("вся плата; крупнее / мельче у курсора")},
    {"Ctrl+Z", N_("отменить")},
    {"Ctrl+Y", N_("повторить (также Ctrl+Shift+Z)")},
    {"F1", N_("эта справка")},
    {"Esc", N_("выход (без записи)")},
};

// The legend below the columns: each pad kind as the board draws it, with its name in two lines.
struct PadSample {
  uint8_t kind;
  const char* name;
  const char* more;
};
const PadSample kPads[] = {
    {kPadRound, N_("1 сквозная"), N_("круглая")},      {kPadPoint0, N_("2 точка"), N_("стороны 0")},
    {kPadSquare, N_("3 сквозная"), N_("вывод 1")},     {kPadPoint1, N_("4 точка"), N_("стороны 1")},
    {kPadRoundLarge, N_("5 СКВОЗНАЯ"), N_("большая")}, {kPadSquareLarge, N_("6 СКВОЗНАЯ"), N_("# 1")},
    {kPadFill0, N_("7 заливка"), N_("стороны 0")},     {kPadFill1, N_("8 заливка"), N_("стороны 1")},
};
// ... and each track code's line, in the order a right click steps through them, and a conflict.
struct TrackSample {
  uint8_t code;
  bool conflict;
  char colour;  // the label's colour escape
  const char* name;
};
const TrackSample kTracks[] = {
    {kTrackSide0, false, '1', N_("2 сторона 0")},
    {kTrackSide1, false, '3', N_("4 сторона 1")},
    {kTrackNeutral, false, '5', N_("8 перемычка")},
    {kTrackSide0, true, '2', N_("конфликт сторон")},
};
// The side colours, how a track changes side, and what the fill points do.
const char* const kHow[] = {
    N_("Сторона 0 - тонкая зелёная линия, сторона 1 - толстая голубая пунктирная, перемычка - серая, конфликт - красная."),
    N_("Дорожка: при выбранном выводе A правый щелчок по B рисует A-B на стороне 0 (к точке стороны 1 - на стороне 1)"),
    N_("и выбирает B; правый щелчок снова по первому выводу A - сторона 1, ещё раз - перемычка, ещё раз - сторона 0."),
    N_("Конфликт: дорожка кончается на точке другой стороны. Точка заливки 7, 8 заливает свою область при включённых Деталях."),
};

constexpr int kLine = 16;  // one text line of the bitmap font
constexpr int kMargin = 16;
constexpr int kTop = 44;
// The page on the 1024 x 768 screen: the columns' first line, the legend below their last line
// and its height (heading, pads with two lines of names, tracks, the lines of kHow), and the line
// at the page's foot that the legend must end above.
constexpr int kRowsTop = kTop + 10 + 4 * kLine;
constexpr int kRows = static_cast<int>(std::max(std::size(kButtons), std::size(kKeys)));
constexpr int kLegendTop = kRowsTop + kRows * kLine + 8;
constexpr int kLegendHeight = 4 + 2 * kLine + 4 + 14 + 2 * kLine + 14 + 14 + 8 +
                              static_cast<int>(std::size(kHow)) * kLine;
constexpr int kFoot = kVideoH - 1 - 3 * kMargin - 10 - kLine;
static_assert(kLegendTop + kLegendHeight + 8 <= kFoot,
              "the help page's columns have grown into its legend: shorten them or the legend");

template <size_t N>
void Column(const HelpRow (&rows)[N], int x, int tab, int y) {
  for (const HelpRow& r : rows) {
    TextOutIntroFontXY(ToInt(x), ToInt(y), Esc('4') + Tr(r.what));
    TextOutIntroFontXY(ToInt(x + tab), ToInt(y), Esc('5') + Tr(r.does));
    y += kLine;
  }
}

// The legend: a heading, the row of pad kinds, the track codes and how a track changes side. Its
// pictures lie in the work rectangle, where the board's drawing puts them.
void Legend(int x, int y) {
  TextOutIntroFontXY(ToInt(x), ToInt(y), Esc('3') + Tr("НА ПЛАТЕ  ") + Esc('5') +
                                             Tr("виды выводов (клавиши 1 ... 8) и дорожки"));
  const int pads = y + 2 * kLine + 4;
  for (size_t i = 0; i < std::size(kPads); ++i) {
    const int px = x + 40 + 112 * static_cast<int>(i);
    LegendPad(px, pads, kPads[i].kind);
    TextOutIntroFontXY(ToInt(px - 40), ToInt(pads + 14), Esc('4') + Tr(kPads[i].name));
    TextOutIntroFontXY(ToInt(px - 40), ToInt(pads + 14 + kLine), Esc('5') + Tr(kPads[i].more));
  }
  // Each track between two pads, its label on the right, in one row.
  const int tracks = pads + 14 + 2 * kLine + 14;
  for (size_t i = 0; i < std::size(kTracks); ++i) {
    const TrackSample& t = kTracks[i];
    const int tx = x + 24 + 240 * static_cast<int>(i);
    LegendTrack(tx, tracks, tx + 50, tracks, t.code, t.conflict);
    LegendPad(tx, tracks, kPadRound);
    LegendPad(tx + 50, tracks, t.conflict ? kPadPoint1 : kPadRound);
    TextOutIntroFontXY(ToInt(tx + 64), ToInt(tracks - kLine / 2), Esc(t.colour) + Tr(t.name));
  }
  const int how = tracks + 14 + 8;
  for (size_t i = 0; i < std::size(kHow); ++i)
    TextOutIntroFontXY(ToInt(x), ToInt(how + kLine * static_cast<int>(i)), Esc('5') + Tr(kHow[i]));
}

void DrawHelp() {
  const int M = GetMaxColor();
  // Between the heap indicator at the top and the clock at the bottom, which go on running.
  const int x1 = kMargin, y1 = kTop, x2 = GetMaxX() - kMargin, y2 = GetMaxY() - 3 * kMargin;
  const int mid = (x1 + x2) / 2;
  SetFillStyle(SolidFill, 0);
  Bar(x1, y1, x2, y2);
  SetLineStyle(SolidLn, 0, NormWidth);
  SetColor(M - 3);
  Rectangle(x1, y1, x2, y2);
  Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2);
  SetMessageMode(true);
  TextOutIntroFontXY(ToInt(mid), ToInt(y1 + 10), Esc('4') + Tr("Kelmo: кнопки и клавиши"));
  TextOutIntroFontXY(ToInt(mid), ToInt(y2 - 10 - kLine),
                     Esc('1') + Tr("Любая клавиша или кнопка мыши - назад к схеме"));
  SetMessageMode(false);
  const int top = y1 + 10 + 2 * kLine;
  TextOutIntroFontXY(ToInt(x1 + 16), ToInt(top),
                     Esc('3') + Tr("КНОПКИ  ") + Esc('5') + Tr("левая кнопка мыши / правая"));
  TextOutIntroFontXY(ToInt(mid + 8), ToInt(top),
                     Esc('3') + Tr("КЛАВИШИ  ") + Esc('5') +
                         Tr("у вывода или детали под курсором"));
  Column(kButtons, x1 + 16, 18 * 8, top + 2 * kLine);
  Column(kKeys, mid + 8, 14 * 8, top + 2 * kLine);
  const int legend = kLegendTop;
  SetColor(M - 3);
  Line(mid, top, mid, legend - 8);
  Line(x1 + 2, legend - 4, x2 - 2, legend - 4);
  Legend(x1 + 16, legend + 4);
}

}  // namespace

bool HelpKey() { return ql.KeyInResult == kKeyF1; }

void ShowHelp() {
  const int w = GetMaxX(), h = GetMaxY();
  MouseOff();
  std::string under(ImageSize(0, 0, w, h), '\0');
  GetImage(0, 0, w, h, under.data());
  DrawHelp();
  MouseOn();
  VideoPresentNow();
  // The next key or button closes the page and does nothing else.
  do {
    KeyIn();
  } while (ql.KeyInResult == 0 && !ButtonHeld());
  while (ButtonHeld()) ButtonPoll();  // keys typed meanwhile wait for the next cycle
  MouseOff();
  PutImage(0, 0, under.data(), CopyPut);
  MouseOn();
  ClearKeyInResult();
}
