// The model's invariants, checked on demand: every list ended by its end record within its array,
// every pad number of a track or a detail naming a pad of the list, every detail's pad list ended
// within its 41 entries, comment lengths within 42, only bit 0 of the pad state bytes in use, and
// every pad coordinate a finite number (a scheme with another one would be saved into a pad file
// that no load accepts).
#include <cmath>
#include <string>

#include "board/board.h"

namespace {

std::string N(long v) { return std::to_string(v); }

// The index of the first slot whose marker is the end marker, or -1 when no slot of the array has
// it.
template <class A, class IsEnd>
long EndOf(const A& a, IsEnd isEnd) {
  for (long i = A::lo; i <= A::hi; ++i)
    if (isEnd(a[i])) return i;
  return -1;
}

}  // namespace

bool ModelInvariantsHold(std::string* why) {
  auto fail = [why](const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
  };
  const long n = EndOf(bd.pin, [](const TOncePin& p) { return p.p == kPadEnd; });
  if (n < 0) return fail(Tr("нет завершающей записи площадок"));
  const long m = EndOf(bd.lines, [](const TOnceLines& l) { return l.p == kTrackEnd; });
  if (m < 0) return fail(Tr("нет завершающей записи дорожек"));
  const long k = EndOf(bd.det, [](const TOnceDet& d) { return d.pin[0] == NoPin; });
  if (k < 0) return fail(Tr("нет завершающей записи деталей"));

  for (long i = 0; i < n; ++i) {
    if (!std::isfinite(bd.pin[i].x) || !std::isfinite(bd.pin[i].y))
      return fail(Tr("площадка ") + N(i) + Tr(": координата не является конечным числом"));
  }
  for (long i = 0; i <= MaxPin; ++i) {
    if ((bd.PinSt[i] & 0xFE) != 0)
      return fail(Tr("площадка ") + N(i) + Tr(": в байте состояния заняты биты 1-7"));
  }
  for (long i = 0; i < m; ++i) {
    const TOnceLines& l = bd.lines[i];
    if (l.p1 >= n || l.p2 >= n)
      return fail(Tr("дорожка ") + N(i) + Tr(" ведёт к площадке вне списка (") + N(l.p1) +
                  ", " + N(l.p2) + Tr("; площадок ") + N(n) + ")");
  }
  for (long i = 0; i < k; ++i) {
    const TOnceDet& d = bd.det[i];
    if (d.rem.len > LenStr)
      return fail(Tr("деталь ") + N(i) + Tr(": длина комментария ") + N(d.rem.len));
    int j = 0;
    while (j <= MaxPinD && d.pin[j] != NoPin) {
      if (d.pin[j] >= n)
        return fail(Tr("деталь ") + N(i) + Tr(": площадка ") + N(d.pin[j]) +
                    Tr(" вне списка (площадок ") + N(n) + ")");
      ++j;
    }
    if (j > MaxPinD) return fail(Tr("деталь ") + N(i) + Tr(": нет конца списка площадок"));
  }
  return true;
}
