// Detail comments, edited from the detail list.
#include "board/board.h"

void SetDetRem(uint16_t n, const TStr& rem) {
  if (n >= DetCount()) return;
  NoteSchemeChange();
  TStr r = rem;
  if (r.len > LenStr) r.len = LenStr;
  bd.det[n].rem = r;
}
