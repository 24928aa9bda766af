// The idle work of every KeyIn: the analogue clock with the digital time, the key lamps, the
// heap indicator, the optional wandering trail, and the tick throttle TestWaitState.
#include <cmath>
#include <cstdint>
#include <random>

#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The trail's head looks for a black pixel this many steps at most; then it stays where the last
// step left it, so a screen without black cannot hold the poll up.
constexpr int kSnakeTries = 400;

// Nearest integer, halves to even.
long RoundEven(double v) {
  double r = std::floor(v + 0.5);
  if (r - v == 0.5 && std::fmod(r, 2.0) != 0.0) r -= 1.0;
  return static_cast<long>(r);
}

// Hides the cursor when its square overlaps the box about to be drawn; true when it did.
bool HideCursorOver(int x1, int y1, int x2, int y2) {
  if (!ql.NoMouse || ql.ButtonMouse == kNoMouseDriver) return false;
  const int mx = ql.MouseX, my = ql.MouseY;
  if (mx + MouseSizeX < x1 || mx > x2 || my + MouseSizeY < y1 || my > y2) return false;
  MouseOff();
  return true;
}

// ---- clock ----
void DrawHand(float f, int len, int c) {
  const int cx = GetMaxX() - 75, cy = GetMaxY() - 17;
  const double t = static_cast<double>(f) * 2.0 * kPi - kPi / 2.0;
  const int dx = static_cast<int>(RoundEven(std::cos(t) * len));
  const int dy = static_cast<int>(RoundEven(std::sin(t) * len));
  SetColor(c);
  MoveTo(cx, cy);
  LineRel(dx, dy);
  if (c == 0) PutPixel(cx + dx, cy + dy, GetMaxColor() - 5);
}

void DigitalTime() {
  const uint16_t sx = ql.XCoordIntroFont, sy = ql.YCoordIntroFont;
  TextOutIntroFontXY(static_cast<int16_t>(GetMaxX() - 190), static_cast<int16_t>(GetMaxY() - 22),
                     Esc('1'));
  ValueOutIntroFont(GetCMOS(4), 0);
  TextOutIntroFont("\x08:");
  ValueOutIntroFont(GetCMOS(2), 0);
  TextOutIntroFont("\x08:");
  ValueOutIntroFont(GetCMOS(0), 0);
  ql.XCoordIntroFont = sx;
  ql.YCoordIntroFont = sy;
}

void Hand(uint8_t reg, int len, int colour, int divisor, float& old, bool seconds) {
  const float f = static_cast<float>(GetCMOS(reg)) / static_cast<float>(divisor);
  if (f > 2.0f) return;
  if (f != old) {
    DrawHand(old, len, 0);
    old = f;
    if (seconds) DigitalTime();
  }
  DrawHand(f, len, colour);
}

// ---- trail ----
double Random01() {
  static std::mt19937_64 gen(1);
  return static_cast<double>(gen() >> 11) * 0x1.0p-53;
}

// One coordinate (or the colour) moves by its velocity, the velocity drifts at random, is pulled
// weakly towards the middle, and bounces off 0 and m.
void Step(float& d, float& v, float m) {
  d = d + v;
  v = static_cast<float>(0.999f * v + (Random01() - 0.5) / 10.0);
  const float g = (m / 2.0f - d) / m;
  v = v + std::fabs(v) * g / 100.0f;
  if (d < 0.0f) {
    d = 0.0f;
    v = -v;
  }
  if (d > m) {
    d = m;
    v = -v;
  }
}

int Pix(float v) { return static_cast<int>(RoundEven(v)); }

}  // namespace

bool TestWaitState(uint8_t x) {
  int32_t& slot = ql.WaitStateArr[CheckRange(x, 0, 30)];
  const int32_t tick = static_cast<int32_t>(MemL(0x40, 0x6C));
  const bool held = ql.ButtonMouse != kNoMouseDriver && (ql.ButtonMouse & 3) != 0;
  const bool due = static_cast<int64_t>(tick) > static_cast<int64_t>(slot) + OutWaitState || held;
  if (due) slot = tick;
  return due;
}

void Clock() {
  if (GetCMOS(0) == ql.as) return;
  const bool shown = ql.NoMouse;
  MouseOff();
  const int M = GetMaxColor();
  Hand(0, 16, M - 1, 60, ql.oldsec, true);
  Hand(2, 12, M - 2, 60, ql.oldmin, false);
  Hand(4, 8, M - 3, 12, ql.oldhour, false);
  if (shown) MouseOn();
  ql.as = GetCMOS(0);
}

void CtrlKey() {
  const uint8_t b = MemB(0x40, 0x17);
  if (b == ql.oldkey) return;
  const int X = GetMaxX(), Y = GetMaxY(), M = GetMaxColor();
  const bool hidden = HideCursorOver(X - 320, Y - 99, X - 316, Y - 33);
  for (int k = 0; k <= 6; ++k) {
    SetColor((b >> k) & 1 ? M - 5 : 0);
    MoveTo(X - 320, Y - 96 + 10 * k);
    LineRel(2, -3);
    LineRel(2, 3);
    LineRel(-2, 3);
    LineRel(-2, -3);
  }
  if (hidden) MouseOn();
  ql.oldkey = b;
}

void StatusMemory() {
  if (!TestWaitState(29)) return;
  const HeapBounds h = GetHeapBounds();
  const double a = (h.end - h.start) / 16.0, b = (h.top - h.start) / 16.0;
  double share = a > 0 ? b / a * 100.0 : 0.0;
  if (!(share >= 0.0)) share = 0.0;
  if (share > 100.0) share = 100.0;
  const std::string s = "MU: " + ValToStr(static_cast<float>(share), 4) + " %";
  const int x = GetMaxX() - 58, y = 30, w = TextWidth(s), ht = TextHeight(s);
  const bool hidden = HideCursorOver(x - w / 2, y, x + w / 2, y + ht);
  SetColor(GetMaxColor() - 5);
  MessageOut(static_cast<int16_t>(x), static_cast<int16_t>(y), s);
  if (hidden) MouseOn();
}

void snake() {
  if (ParamStr(1) != "S") return;
  const float X = static_cast<float>(GetMaxX()), Y = static_cast<float>(GetMaxY());
  const int M = GetMaxColor();
  float* sx = ql.SnakeX;
  float* sy = ql.SnakeY;
  if (std::fabs(sx[0] - ql.MouseX) < 16.0f) ql.velx = -ql.velx;
  if (std::fabs(sy[0] - ql.MouseY) < 16.0f) ql.vely = -ql.vely;
  for (int tries = 0; tries < kSnakeTries; ++tries) {
    Step(sx[0], ql.velx, X);
    Step(sy[0], ql.vely, Y);
    if (GetPixel(Pix(sx[0]), Pix(sy[0])) == 0) break;
  }
  if (std::fabs(ql.velx) > 10.0f || std::fabs(ql.vely) > 10.0f) {
    ql.velx = -ql.velx / 30.0f;
    ql.vely = -ql.vely / 30.0f;
  }
  const bool shown = ql.NoMouse;
  MouseOff();
  Step(ql.snakeCl, ql.velc, static_cast<float>(M));
  if (std::fabs(ql.velc) > 2.0f) ql.velc = -ql.velc / 2.0f;
  int c = Pix(ql.snakeCl);
  PutPixel(Pix(sx[LenSnake]), Pix(sy[LenSnake]), 0);
  for (int i = LenSnake - 1; i >= 0; --i) {
    PutPixel(Pix(sx[i]), Pix(sy[i]), c);
    c = c < M ? c + 1 : 1;
    sx[i + 1] = sx[i];
    sy[i + 1] = sy[i];
  }
  if (shown) MouseOn();
}

void Calculation() {
  Clock();
  snake();
  CtrlKey();
  MouseSet();
  StatusMemory();
  if (ql.FullingTime != nullptr)
    ql.FullingTime();
  else
    StandartFullingTime();
}
