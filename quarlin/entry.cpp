// The one-line text editor: a heading, then a field of up to 42 characters (enterline: any
// length up to 255, with Tab completing through the caller's function) edited with the cursor
// keys, Backspace, Delete and printable characters until Enter confirms or Esc cancels. The cursor
// position ql.poz survives between calls. Characters are code page 866 bytes, kept as they come.
#include <string>

#include "platform/graph.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"

bool enterstring(TStr& Bdata, const std::string& head, uint16_t xn, uint16_t yn) {
  std::string data = Bdata.str();
  const bool esc = enterline(data, LenStr, head, xn, yn, nullptr);
  if (!esc) Bdata = TStr::of(data);
  return esc;
}

bool enterline(std::string& result, size_t maxLen, const std::string& head, uint16_t xn,
               uint16_t yn, EntryTab tab) {
  std::string data = result;
  std::string note;  // shown after the text until the next key
  bool correct = false;
  const int m = GetMaxColor();

  TextOutIntroFontXY(ToInt(xn), ToInt(yn), head);
  xn = ql.XCoordIntroFont;
  yn = ql.YCoordIntroFont;

  const size_t marker = data.find('\x01');
  if (marker != std::string::npos) {
    ql.poz = static_cast<uint8_t>(marker + 1);
    data.erase(marker, 1);
  }
  if (ql.poz > data.size()) ql.poz = static_cast<uint8_t>(data.size());

  uint8_t ch = 0;
  do {
    SetColor(correct ? m - 1 : m - 4);
    TextOutIntroFontXY(ToInt(xn), ToInt(yn), data);
    size_t shown = data.size();
    if (!note.empty()) {
      TextOutIntroFont(" " + note);
      shown += 1 + note.size();
    }
    for (size_t i = shown; i <= maxLen; ++i) TextOutIntroFont(" ");
    SetFillStyle(SolidFill, m);
    const long cx = xn + 8L * ql.poz;
    Bar(ToInt(cx), ToInt(yn + 13L), ToInt(cx + 7), ToInt(yn + 15L));

    do {
      KeyIn();
    } while (ql.KeyInResult == 0);
    ch = KeyInRes(0);
    const uint8_t scan = KeyInRes(1);
    if (!note.empty()) {  // the note goes with the next key: its place is cleared once
      SetColor(m - 4);
      TextOutIntroFontXY(ToInt(xn), ToInt(yn), data);
      for (size_t i = data.size(); i <= maxLen && i <= data.size() + 1 + note.size(); ++i)
        TextOutIntroFont(" ");
      note.clear();
    }

    // An E0h from a key of the main block is the letter "р" and is typed like any other character.
    if (ch == 0x00 || CursorBlockKey()) {
      switch (scan) {
        case 0x4B:  // Left
          if (ql.poz > 0) --ql.poz;
          break;
        case 0x4D:  // Right
          if (ql.poz < data.size()) ++ql.poz;
          break;
        case 0x47:  // Home
          ql.poz = 0;
          break;
        case 0x4F:  // End
          ql.poz = static_cast<uint8_t>(data.size());
          break;
        case 0x53:  // Delete: the character after the cursor
          if (ql.poz < data.size()) data.erase(ql.poz, 1);
          break;
        default:
          break;
      }
    } else if (ch == kTab && tab != nullptr) {
      data = tab(data, note);
      if (data.size() > maxLen) data.resize(maxLen);
      ql.poz = static_cast<uint8_t>(data.size());
    } else if (ch == kEnter) {
      result = data;
    } else if (ch == kBackspace) {
      if (ql.poz != 0) {
        data.erase(ql.poz - 1u, 1);
        --ql.poz;
      }
    } else if (ql.poz < maxLen) {
      if (correct) {
        ++ql.poz;
        data.insert(ql.poz - 1u, 1, static_cast<char>(ch));
        if (data.size() > maxLen) data.resize(maxLen);
      } else {
        data.assign(1, static_cast<char>(ch));
        ql.poz = 1;
      }
    }
    correct = true;
  } while (ch != kEnter && ch != kEsc);
  return ch == kEsc;
}
