// Loading and saving the scheme with their messages on the screen. The board module reads and
// writes the three record files; here the loaded pads set the view origin, a detail file in the
// older layout is announced and the user presses Enter before it is taken; a damaged file ends the
// start-up with its message. A Save confirms itself in the message strip, or tells there (and in
// the log) why it failed, and the editor goes on; so does an export of the manufacturing files
// and the artwork.
#include <string>

#include "art/art.h"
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
  const std::string name = bd.Name.str();
  const SaveRepair fix = RepairInterruptedSave(name);
  if (!fix.text.empty()) addlog(":" + fix.text, 0);
  if (fix.fault) EndWithFault(fix.fault);
  const LoadedScheme got = LoadScheme(name);
  if (got.oldDetLayout) {
    TextOutIntroFontXY(
        5, 5,
        Esc('2') + Cp866("Ошибка файла .DET. Попытка чтения старого формата. Нажмите ENTER."));
    WaitForEnter();
  }
  if (got.fault) EndWithFault(got.fault);
  RestoreScheme(got.scheme);
  if (!got.found) return;  // no pad file: an empty scheme, the origin unchanged
  SetOrigin(SnapOrigin(got.minX), SnapOrigin(got.minY));
}

void EndWithFault(const FileFault& f) {
  if (f.text.empty()) Halt(f.code);  // a plain I/O error: the shutdown tells its text
  // A damaged file: its message on the console once the graphics mode is closed, and in the log.
  CloseGraph();
  ConsoleWriteLn(f.text);
  addlog(f.text, static_cast<uint16_t>(f.code));  // a fatal line: it ends the program
  Halt(f.code);
}

bool Save() {
  const FileFault f = SaveScheme(bd.Name.str(), bd);
  if (!f) {
    HistorySaved();
    RemoveRecovery();
    ShowMessage(Esc('3') + "Saved...");
    return true;
  }
  // The old files are as they were and the scheme stays in memory: the user can mend the cause
  // (a directory, the permissions, the space) and save again.
  const std::string why = Cp866("Схема не записана: ") + ErrMsg(f.code);
  ShowMessage(Esc('2') + why);
  addlog(":" + why + " (" + Cp866Name(f.file) + Cp866("), код "), static_cast<uint16_t>(f.code));
  return false;
}

void ExportGerber() {
  const std::string dir = bd.Name.str() + "-gerber";
  std::string why = WriteCamFiles(bd, CamOptions{}, dir, bd.Name.str());
  if (why.empty()) {
    // Beside them the artwork for making the board at home, with the defaults.
    const std::string name = bd.Name.str().substr(bd.Name.str().rfind('/') + 1);
    ArtOptions art;
    art.title = Utf8(name);
    art.date = OutputDate();
    why = WriteSchemeArtwork(bd, art, dir + "/" + name + "-artwork.pdf");
  }
  if (why.empty())
    ShowMessage(Esc('3') + Cp866("Файлы для производства записаны в ") + Cp866Name(dir) + "/");
  else
    ShowMessage(Esc('2') + Cp866("Не записано: " + why));
}
