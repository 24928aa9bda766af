// Placeholders for the editing commands so that the program links while they are being written:
// they do nothing (no pad is ever under the cursor). This file is removed when shell/edit.cpp
// with the real commands arrives.
#include "board/board.h"
#include "shell/shell.h"

uint16_t SearchNearPin() { return NoPin; }
bool Region(int16_t&, int16_t&, int16_t&, int16_t&) { return false; }
void SelGroup() {}
void NewDet() {}
void MoveGroup() {}
void UpdateNearPin() { SetNearPin(NoPin); }
void ShiftTest() {}
void LeftEditCommands() {}
void EditButtonCommand(int) {}
void RightEditCommands() {}
void KeyEditCommand() {}
