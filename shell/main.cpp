// Program entry: the command line's options, the library's start-up, the editor, and the single
// catch that turns every end of the program (normal, Halt with a code, a run-time error) into one
// pass through the exit chain.
#include <new>

#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  SetCommandLine(argc, argv);
  InitLanguage();
  if (const int code = KelmoCommandLine(KELMO_PROGRAM, argc, argv); code >= 0) return code;
  int code = 0;
  try {
    PrepareWindowScale();
    InitQuarlin();
    KelmoMain();
  } catch (const RunError& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    code = rtHeapOverflow;
  }
  EndRecovery(code);  // unsaved work is kept, after a run-time error too while the model is whole
  if (code == 0) RememberSettings(false);  // Esc, Exit or the window closed
  const int rc = RunExitProcs(code);
  ReportRecovery();
  sh.lock.Release();
  return rc;
}
