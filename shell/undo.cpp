// Undo and redo from the keyboard, and the message strip that says what was undone or redone.
// The history itself is the board's (board/history.h); the main loop marks the state before each
// command and commits the step named here afterwards.
#include <string>

#include "board/board.h"
#include "platform/graph.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "view/view.h"

void NameStep(const std::string& what) { sh.Step = what; }

bool UndoKeyCommand() {
  const bool undo = ql.KeyInResult == kKeyUndo && !sh.KeyShift;
  const bool redo = ql.KeyInResult == kKeyRedo || (ql.KeyInResult == kKeyUndo && sh.KeyShift);
  if (!undo && !redo) return false;
  std::string what;
  if (undo) {
    ShowMessage(Undo(what) ? Esc('3') + Tr("Отменено: ") + what
                           : Esc('2') + Tr("Нечего отменять"));
  } else {
    ShowMessage(Redo(what) ? Esc('3') + Tr("Повторено: ") + what
                           : Esc('2') + Tr("Нечего повторять"));
  }
  return true;
}
