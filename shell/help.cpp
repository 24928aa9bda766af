// F1: the help page over the screen, every button and key with what it does, shown until the next
// key or button; the screen under it is put back as it was.
#include <string>
#include <vector>

#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"

namespace {

struct HelpRow {
  const char* what;  // a button or key ("" continues the row above)
  const char* does;
};

// Left column: the buttons of the screen, left button / right button.
const HelpRow kButtons[] = {
    {"Поле платы", "пусто: новый вывод / выбор рамкой"},
    {"", "вывод: тащить (Esc - отмена, правая -"},
    {"", "удалить) / дорожка от выбранного"},
    {"", "вывода (снова: сторона 1, соединение)"},
    {"Кнопка детали", "выбрать её выводы / комментарий"},
    {"", "(Enter - оставить, Esc - отмена)"},
    {"Полосы прокрутки", "сдвиг на 2.5 мм / на 12.5 мм"},
    {"Стрелки списка", "листать список деталей"},
    {"Масштаб", "крупнее / мельче"},
    {"Детали", "заливка деталей: вкл. / выкл."},
    {"Сетка 2.5, 1.25", "шаг сетки"},
    {"Сквозная,", "вид выбранного вывода"},
    {" Сквозная # 1,", ""},
    {" СКВОЗНАЯ,", ""},
    {" СКВОЗНАЯ # 1", ""},
    {"Сторона 0, 1", "вид выбранного вывода / показать,"},
    {"", "скрыть сторону"},
    {"Mir", "отразить все выводы"},
    {"Save", "записать схему"},
    {"Print", "печать в файл lp.prn"},
    {"Exit", "выход (без записи)"},
};

// Right column: the keys, acting on the pad or detail button under the cursor.
const HelpRow kKeys[] = {
    {"p", "новый вывод; на выводе - удалить его"},
    {"1 ... 8", "вид вывода"},
    {"пробел", "выбрать вывод"},
    {"l", "дорожка от выбранного вывода к этому"},
    {"d", "новая деталь из группы; на кнопке"},
    {"", "детали - удалить деталь"},
    {"r, m", "повернуть, отразить группу"},
    {"Del, стрелки", "удалить дорожки между выбранным"},
    {"", "выводом и этим"},
    {"Shift", "двигать группу мышью"},
    {"s", "записать схему"},
    {"g", "файлы для изготовления: Gerber,"},
    {"", "сверловка, PDF"},
    {"c", "проверка платы: нарушения на экране"},
    {"n", "цепь вывода"},
    {"i", "сетка: миллиметры / дюймы"},
    {"Ctrl+Z", "отменить"},
    {"Ctrl+Y", "повторить (также Ctrl+Shift+Z)"},
    {"F1", "эта справка"},
    {"Esc", "выход (без записи)"},
};

constexpr int kLine = 16;  // one text line of the bitmap font
constexpr int kMargin = 16;
constexpr int kTop = 44;

template <size_t N>
void Column(const HelpRow (&rows)[N], int x, int tab, int y) {
  for (const HelpRow& r : rows) {
    TextOutIntroFontXY(ToInt(x), ToInt(y), Esc('4') + Cp866(r.what));
    TextOutIntroFontXY(ToInt(x + tab), ToInt(y), Esc('5') + Cp866(r.does));
    y += kLine;
  }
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
  TextOutIntroFontXY(ToInt(mid), ToInt(y1 + 10), Esc('4') + Cp866("Kelmo: кнопки и клавиши"));
  TextOutIntroFontXY(ToInt(mid), ToInt(y2 - 10 - kLine),
                     Esc('1') + Cp866("Любая клавиша или кнопка мыши - назад к схеме"));
  SetMessageMode(false);
  const int top = y1 + 10 + 2 * kLine;
  TextOutIntroFontXY(ToInt(x1 + 16), ToInt(top),
                     Esc('3') + Cp866("КНОПКИ  ") + Esc('5') + Cp866("левая кнопка мыши / правая"));
  TextOutIntroFontXY(ToInt(mid + 8), ToInt(top),
                     Esc('3') + Cp866("КЛАВИШИ  ") + Esc('5') +
                         Cp866("у вывода или детали под курсором"));
  Column(kButtons, x1 + 16, 18 * 8, top + 2 * kLine);
  Column(kKeys, mid + 8, 14 * 8, top + 2 * kLine);
  SetColor(M - 3);
  Line(mid, top, mid, y2 - 20 - 2 * kLine);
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
