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
#include "drc/drc.h"
#include "netlist/netlist.h"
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
  sh.lock.Release();  // a lock of an earlier run in this process (tests run the editor again)
  SchemeLockResult lock = LockScheme(name, "kelmo");
  if (lock.busy) {
    // Two editors on one scheme would overwrite each other's work: the second opens nothing.
    const std::string why = Tr("Схема ") + name + Tr(" уже открыта другой программой (") +
                            Cp866(lock.holder.empty() ? "?" : lock.holder) +
                            Tr("); она не открыта второй раз. ");
    CloseGraph();
    ConsoleWriteLn(why);
    addlog(why, rtAccessDenied);  // a fatal line: it ends the program
  }
  if (lock.fault) {
    addlog(Tr(":Схема открыта без блокировки: ") + lock.fault.file + " - " + ErrMsg(lock.fault.code) + " ", 0);
  }
  sh.lock = std::move(lock.lock);
  const SaveRepair fix = RepairInterruptedSave(name);
  if (!fix.text.empty()) addlog(":" + fix.text, 0);
  if (fix.fault) EndWithFault(fix.fault);
  const LoadedScheme got = LoadScheme(name);
  if (got.oldDetLayout) {
    TextOutIntroFontXY(
        5, 5,
        Esc('2') + Tr("Ошибка файла .DET. Попытка чтения старого формата. Нажмите ENTER."));
    WaitForEnter();
  }
  if (got.fault) EndWithFault(got.fault);
  RestoreScheme(got.scheme);
  // The netlist beside the scheme; a damaged one is told and left as it is (not saved over).
  if (const netlist::ReadFault f = netlist::LoadEditorNetlist(name); f) {
    ShowMessage(Esc('2') + Cp866(f.text));
    addlog(":" + Cp866(f.text), 0);
  }
  if (!got.found) return;  // no pad file: an empty scheme, the origin unchanged
  SetOrigin(OpeningOrigin(got.minX), OpeningOrigin(got.minY));
}

void EndWithFault(const FileFault& f) {
  if (f.text.empty() && f.sys.empty()) Halt(f.code);  // a plain I/O error: the shutdown tells it
  if (f.text.empty()) {
    // The error table has no text that fits: the file and the system's words before the shutdown.
    const std::string why = f.file + ": " + Cp866(f.sys) + ". ";
    CloseGraph();
    ConsoleWriteLn(why);
    addlog(why, static_cast<uint16_t>(f.code));
  }
  // A damaged file: its message on the console once the graphics mode is closed, and in the log.
  CloseGraph();
  ConsoleWriteLn(f.text);
  addlog(f.text, static_cast<uint16_t>(f.code));  // a fatal line: it ends the program
  Halt(f.code);
}

bool Save() {
  const std::string nets = netlist::nl.have ? netlist::NetsText(netlist::nl.nets) : "";
  SaveExtra extra;
  if (netlist::nl.have) extra.nets = &nets;
  const FileFault f = SaveScheme(bd.Name.str(), bd, extra);
  if (!f) {
    HistorySaved();
    RemoveRecovery();
    RememberSettings(true);
    ShowMessage(Esc('3') + "Saved...");
    return true;
  }
  // The old files are as they were and the scheme stays in memory: the user can mend the cause
  // (a directory, the permissions, the space) and save again.
  std::string why = Tr("Схема не записана: ") + ErrMsg(f.code);
  if (f.sys == "read-only file")
    why = Tr("Схема не записана: файл ") + f.file + Tr(" только для чтения");
  else if (!f.sys.empty())
    why += " (" + Cp866(f.sys) + ")";
  ShowMessage(Esc('2') + why);
  addlog(":" + why + " (" + Cp866Name(f.file) + Tr("), код "), static_cast<uint16_t>(f.code));
  return false;
}

void ExportGerber() {
  const std::string dir = bd.Name.str() + "-gerber";
  // The files and the artwork take a while: the strip says so at once, before the work.
  ShowMessage(Esc('4') + Tr("Запись файлов для производства в ") + Cp866Name(dir) + "/...");
  CamOptions o;
  o.zip = true;
  o.padNets = netlist::NamedPadNets(bd, netlist::nl.have ? &netlist::nl.nets : nullptr);
  // One geometry for the files and for the artwork beside them (the defaults make the same copper
  // for both; the fills take most of the time).
  const CamGeometry g = BuildCamGeometry(bd, o);
  std::string why = g.fault.empty() ? WriteCamGeometryFiles(g, bd, o, dir, bd.Name.str()) : g.fault;
  if (why.empty()) {
    // Beside them the artwork for making the board at home, with the defaults.
    const std::string name = bd.Name.str().substr(bd.Name.str().rfind('/') + 1);
    ArtOptions art;
    art.title = Utf8(name);
    art.date = OutputDate();
    why = WriteArtwork(g, art, dir + "/" + name + "-artwork.pdf");
  }
  if (why.empty())
    ShowMessage(Esc('3') + Tr("Файлы для производства записаны в ") + Cp866Name(dir) + "/");
  else
    ShowMessage(Esc('2') + Tr("Не записано: ") + Cp866(why));
}
