// The recovery scheme NAME.recovered: the unsaved changes written by the scheme writer at the end
// of the editor and after 30 s without input, removed by a successful save, and announced at start
// when it is newer than the scheme. Where the scheme's directory takes no new file it goes to
// $XDG_STATE_HOME/kelmo/ (~/.local/state/kelmo/). Where it cannot be written at all, Esc or Exit
// with unsaved changes first warns and keeps the editor open; Esc again leaves without them.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "netlist/netlist.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

constexpr int32_t kIdleTicks = 546;           // 30 s of the 18.2 Hz tick count
constexpr int32_t kTicksPerDay = 0x1800B0;    // the count returns to 0 at midnight
const char* const kExts[3] = {".pin", ".lin", ".det"};

int32_t Ticks() { return static_cast<int32_t>(MemL(0x0000, 0x046C)); }

// The modification time of a file in nanoseconds; -1 when it does not exist.
long long ModTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// The recovery scheme's stand-in in the user's state directory: NAME's base name + ".recovered";
// "" when there is no such directory to be had.
std::string StateRecoveryName() {
  const std::string dir = StateDir();
  if (dir.empty()) return "";
  const std::string name = bd.Name.str();
  return dir + "/" + name.substr(name.rfind('/') + 1) + ".recovered";
}

}  // namespace

std::string RecoveryName() { return bd.Name.str() + ".recovered"; }

bool WriteRecovery() {
  if (!sh.Editing || !SchemeUnsaved()) return false;
  std::vector<uint8_t> img = SchemeImage(bd);
  if (img == sh.RecoveryImage && !sh.RecoveryWhere.empty() &&
      ModTime(sh.RecoveryWhere + kExts[0]) >= 0)
    return true;
  // A failure leaves the editor as it was.
  // With the netlist beside it, so that the recovery scheme opens as the scheme would.
  const std::string nets = netlist::nl.have ? netlist::NetsText(netlist::nl.nets) : "";
  SaveExtra extra;
  if (netlist::nl.have) extra.nets = &nets;
  std::string where = RecoveryName();
  bool ok = !SaveScheme(where, bd, extra);
  if (!ok) {
    where = StateRecoveryName();
    ok = !where.empty() && where != RecoveryName() && !SaveScheme(where, bd, extra);
  }
  if (ok) {
    sh.RecoveryImage = std::move(img);
    sh.RecoveryWhere = where;
  }
  return ok;
}

void RemoveRecovery() {
  for (const char* ext : kExts) {
    (void)::unlink((RecoveryName() + ext).c_str());
    if (!sh.RecoveryWhere.empty()) (void)::unlink((sh.RecoveryWhere + ext).c_str());
  }
  (void)::unlink(netlist::NetsFileName(RecoveryName()).c_str());
  if (!sh.RecoveryWhere.empty()) (void)::unlink(netlist::NetsFileName(sh.RecoveryWhere).c_str());
  sh.RecoveryImage.clear();
  sh.RecoveryWhere.clear();
}

bool MayLeave(bool esc) {
  if (!SchemeUnsaved() || WriteRecovery()) {
    sh.LossWarned = false;
    return true;
  }
  if (sh.LossWarned && esc) return true;
  sh.LossWarned = true;
  const std::string why = Tr("Изменения не сохранены, и их не записать в ") + RecoveryName() +
                          Tr(": Save, или Esc ещё раз - выйти без них");
  ShowMessage(Esc('2') + why);
  addlog(":" + why + " ", 0);
  return false;
}

void AnnounceRecovery() {
  const long long rec = ModTime(RecoveryName() + kExts[0]);
  if (rec < 0 || rec <= ModTime(bd.Name.str() + kExts[0])) return;
  ShowMessage(Esc('4') + Tr("Есть несохранённая работа: схема ") + Cp866Name(RecoveryName()));
}

void IdleRecovery(bool input) {
  const int32_t now = Ticks();
  if (input) {
    sh.LastInput = now;
    return;
  }
  int32_t idle = now - sh.LastInput;
  if (idle < 0) idle += kTicksPerDay;
  if (idle < kIdleTicks) return;
  sh.LastInput = now;  // looked at again after the next 30 s
  WriteRecovery();
}

void EndRecovery(int code) {
  if (code == 0 || ModelInvariantsHold(nullptr)) sh.Recovered = WriteRecovery();
  if (sh.Recovered || !sh.Editing || !SchemeUnsaved()) return;
  sh.Lost = true;
  addlog(Tr(":Несохранённые изменения потеряны: схему ") + RecoveryName() + Tr(" не записать. "), 0);
}

void ReportRecovery() {
  if (sh.Recovered) {
    ConsoleWriteLn(Tr("Несохранённые изменения записаны в схему ") + Cp866Name(sh.RecoveryWhere));
  } else if (sh.Lost) {
    ConsoleWriteLn(Tr("Несохранённые изменения потеряны: схему ") + Cp866Name(RecoveryName()) +
                   Tr(" не записать."));
  }
}
