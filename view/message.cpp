// The message strip below the work area, (20, GetMaxY - 110)-(GetMaxX - 350, GetMaxY - 94): the
// redraw of every cycle clears it, and a message written with ShowMessage survives that clearing
// until the next input event, so that it is seen however soon the next redraw follows.
#include <string>

#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "view/view.h"

namespace {

void FillStrip(int fromX) {
  SetFillStyle(SolidFill, 0);
  Bar(fromX, GetMaxY() - 110, GetMaxX() - 350, GetMaxY() - 94);
}

}  // namespace

void ShowMessage(const std::string& text) {
  // The cursor is put back over the message, not under it, and the picture goes to the window
  // at once: a redraw or an input already waiting cannot take it away unseen.
  const bool shown = ql.NoMouse;
  MouseOff();
  FillStrip(20);
  TextOutIntroFontXY(20, ToInt(GetMaxY() - 110), text);
  if (shown) MouseDraw();
  vw.MessageHeld = true;
  VideoPresentNow();
}

void ClearMessageStrip() {
  if (!vw.MessageHeld) FillStrip(20);
}

void ReleaseMessage() { vw.MessageHeld = false; }
