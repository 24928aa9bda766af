// The recovery scheme NAME.recovered: the unsaved changes written by the scheme writer at the end
// of the editor and after 30 s without input, removed by a successful save, and announced at start
// when it is newer than the scheme.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "board/board.h"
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

}  // namespace

std::string RecoveryName() { return bd.Name.str() + ".recovered"; }

bool WriteRecovery() {
  if (!sh.Editing || !SchemeUnsaved()) return false;
  std::vector<uint8_t> img = SchemeImage(bd);
  if (img == sh.RecoveryImage && ModTime(RecoveryName() + kExts[0]) >= 0) return true;
  const bool ok = !SaveScheme(RecoveryName(), bd);  // a failure leaves the editor as it was
  if (ok) sh.RecoveryImage = std::move(img);
  return ok;
}

void RemoveRecovery() {
  for (const char* ext : kExts) (void)::unlink((RecoveryName() + ext).c_str());
  sh.RecoveryImage.clear();
}

void AnnounceRecovery() {
  const long long rec = ModTime(RecoveryName() + kExts[0]);
  if (rec < 0 || rec <= ModTime(bd.Name.str() + kExts[0])) return;
  ShowMessage(Esc('4') + Cp866("Есть несохранённая работа: схема ") + Cp866Name(RecoveryName()));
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

void EndRecovery() { sh.Recovered = WriteRecovery(); }

void ReportRecovery() {
  if (sh.Recovered) {
    ConsoleWriteLn(Cp866("Несохранённые изменения записаны в схему ") + Cp866Name(RecoveryName()));
  }
}
