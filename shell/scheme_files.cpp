// Loading and saving the scheme with their messages on the screen. The board module reads and
// writes the three record files; here the loaded pads set the view origin, a detail file in the
// older layout is announced and read after the user presses Enter, and a Save confirms itself in
// the message strip; so does an export of the manufacturing files.
#include <string>

#include "board/board.h"
#include "cam/cam.h"
#include "platform/graph.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

// The graphics screen has no console line to read: the wait for Enter polls the keyboard.
void WaitForEnter() {
  do {
    KeyIn();
  } while (KeyInRes(0) != kEnter);
}

}  // namespace

void Load() {
  float minX = 0, minY = 0;
  if (!ReadPinFile(minX, minY)) return;  // no pad file: an empty scheme, the origin unchanged
  SetOrigin(SnapOrigin(minX), SnapOrigin(minY));
  ReadLinFile();
  if (ReadDetFile()) return;
  TextOutIntroFontXY(
      5, 5,
      Esc('2') + Cp866("Ошибка файла .DET. Попытка чтения старого формата. Нажмите ENTER."));
  WaitForEnter();
  ReadOldDetFile();
}

void Save() {
  WriteSchemeFiles();
  ShowMessage(Esc('3') + "Saved...");
}

void ExportGerber() {
  const std::string dir = bd.Name.str() + "-gerber";
  const std::string why = WriteCamFiles(bd, CamOptions{}, dir, bd.Name.str());
  if (why.empty())
    ShowMessage(Esc('3') + Cp866("Файлы для производства записаны в ") + dir + "/");
  else
    ShowMessage(Esc('2') + Cp866("Не записано: " + why));
}
