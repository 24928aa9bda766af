// The undo history: byte images of the scheme and of the selection, their differences deflated
// with zlib, and the walk through the steps.
#include "board/history.h"

#include <zlib.h>

#include <cstring>

#include "board/board.h"

namespace {

// Undo and redo work on flat byte images of the scheme: a commit stores the deflated XOR of the
// marked image and the present one, and the same difference leads back or forward. HistoryMark
// runs before a command and HistoryCommit after it, while bd.hist carries the mark, the steps and
// the saved image between calls. Revision numbers spare the costly imaging when nothing moved, and
// a checksum stops a step from being applied to a scheme it does not fit.
constexpr size_t kPinBytes = 9, kLineBytes = 5, kDetBytes = 2 * (MaxPinD + 1) + 1 + LenStr;
constexpr size_t kImageBytes =
    kPinBytes * TPin::size + kLineBytes * TLines::size + kDetBytes * TDet::size;
constexpr size_t kSelBytes = TPinSt::size + 2;

// The field's type sets how many bytes are written, so changing a field's width means changing the
// byte counts above. memcpy is needed because fields fall on unaligned offsets.
template <class T>
void Put(uint8_t*& o, T v) {
  std::memcpy(o, &v, sizeof v);
  o += sizeof v;
}
template <class T>
void Take(const uint8_t*& i, T& v) {
  std::memcpy(&v, i, sizeof v);
  i += sizeof v;
}

// Must read the fields in exactly the order SchemeImage writes them. The size is checked before
// the first write, so a wrong image leaves the scheme untouched.
void ToScheme(const std::vector<uint8_t>& img, Scheme& s) {
  if (img.size() != kImageBytes) RangeError();
  const uint8_t* i = img.data();
  for (long k = 0; k < TPin::size; ++k) {
    TOncePin& p = s.pin[k];
    Take(i, p.x), Take(i, p.y), Take(i, p.p);
  }
  for (long k = 0; k < TLines::size; ++k) {
    TOnceLines& l = s.lines[k];
    Take(i, l.p1), Take(i, l.p2), Take(i, l.p);
  }
  for (long k = 0; k < TDet::size; ++k) {
    TOnceDet& d = s.det[k];
    for (uint16_t& n : d.pin) Take(i, n);
    Take(i, d.rem.len);
    for (uint8_t& c : d.rem.ch) Take(i, c);
  }
}

std::vector<uint8_t> SelectionImage() {
  std::vector<uint8_t> img(kSelBytes);
  std::memcpy(img.data(), bd.PinSt.data(), TPinSt::size);
  std::memcpy(img.data() + TPinSt::size, &bd.SelectPin, 2);
  return img;
}

void ToSelection(const std::vector<uint8_t>& img) {
  if (img.size() != kSelBytes) RangeError();
  std::memcpy(bd.PinSt.data(), img.data(), TPinSt::size);
  std::memcpy(&bd.SelectPin, img.data() + TPinSt::size, 2);
}

uint32_t Sum(const std::vector<uint8_t>& img) {
  return static_cast<uint32_t>(crc32(0L, img.data(), static_cast<uInt>(img.size())));
}

// Level 1 favours speed, since this runs three times per commit. compressBound gives room for the
// worst case, and n then shrinks to the real length, which the byte budget counts.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> out(n);
  if (compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 1) != Z_OK) {
    Halt(rtHeapOverflow);
  }
  out.resize(n);
  out.shrink_to_fit();
  return out;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& packed, size_t size) {
  std::vector<uint8_t> out(size);
  uLongf n = static_cast<uLongf>(size);
  if (uncompress(out.data(), &n, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      n != size) {
    RangeError();
  }
  return out;
}

// XOR is its own inverse: a byte going from 5 to 7 stores 2, and 7^2 gives 5 for undo, 5^2 gives 7
// for redo.
void XorInto(std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) RangeError();
  for (size_t k = 0; k < a.size(); ++k) a[k] ^= b[k];
}

History& H() { return bd.hist; }

// Needs at least one step. Removing the front shifts every index down, so done moves with it.
void DropOldest() {
  History& h = H();
  h.bytes -= h.steps.front().Bytes();
  h.steps.pop_front();
  if (h.done > 0) --h.done;
}

void MarkNow() {
  H().mark = SchemeImage(bd);
  H().markSel = SelectionImage();
  H().markRevision = SchemeRevision();
}

void DropSteps() {
  History& h = H();
  h.steps.clear();
  h.done = 0;
  h.bytes = 0;
  MarkNow();
}

}  // namespace

std::vector<uint8_t> SchemeImage(const Scheme& s) {
  std::vector<uint8_t> img(kImageBytes);
  uint8_t* o = img.data();
  for (long k = 0; k < TPin::size; ++k) {
    const TOncePin& p = s.pin[k];
    Put(o, p.x), Put(o, p.y), Put(o, p.p);
  }
  for (long k = 0; k < TLines::size; ++k) {
    const TOnceLines& l = s.lines[k];
    Put(o, l.p1), Put(o, l.p2), Put(o, l.p);
  }
  for (long k = 0; k < TDet::size; ++k) {
    const TOnceDet& d = s.det[k];
    for (uint16_t n : d.pin) Put(o, n);
    Put(o, d.rem.len);
    // All text bytes are imaged, even those past len, so a difference there also counts as a
    // change.
    for (uint8_t c : d.rem.ch) Put(o, c);
  }
  return img;
}


void HistoryClear() {
  History& h = H();
  DropSteps();
  h.saved = h.mark;
  h.savedRevision = h.markRevision;
}

void HistorySaved() {
  H().saved = SchemeImage(bd);
  H().savedRevision = SchemeRevision();
}

// A revision unchanged since the save answers at once; otherwise the scheme is compared, so that
// changes undone back to the saved scheme leave nothing unsaved.
bool SchemeUnsaved() {
  return SchemeChangedSince(H().savedRevision) && SchemeImage(bd) != H().saved;
}

// The image of the last commit still holds while the revision has not moved.
void HistoryMark() {
  History& h = H();
  if (h.mark.empty() || SchemeChangedSince(h.markRevision)) {
    MarkNow();
  } else {
    h.markSel = SelectionImage();
  }
}

bool HistoryCommit(const std::string& what) {
  History& h = H();
  if (!h.mark.empty() && !SchemeChangedSince(h.markRevision)) {
    // The scheme image still holds, but the selection may have moved without a new revision; the
    // next step's selBefore is taken from here.
    h.markSel = SelectionImage();
    return false;
  }
  std::vector<uint8_t> now = SchemeImage(bd);
  if (h.mark.size() != now.size() || now == h.mark) {  // no mark yet, or nothing changed
    MarkNow();
    return false;
  }
  // Steps past done start from a state this commit leaves behind, so they go before the new one is
  // added.
  while (h.steps.size() > h.done) {
    h.bytes -= h.steps.back().Bytes();
    h.steps.pop_back();
  }
  HistoryStep st;
  st.afterSum = Sum(now);
  std::vector<uint8_t> diff = h.mark;
  XorInto(diff, now);
  st.diff = Deflate(diff);
  st.selBefore = Deflate(h.markSel);
  st.selAfter = Deflate(SelectionImage());
  st.what = what;
  // Counted before the move below, which empties the vectors.
  h.bytes += st.Bytes();
  h.steps.push_back(std::move(st));
  h.done = h.steps.size();
  // The newest step stays even if it alone exceeds the byte limit. With 4001 steps the oldest goes
  // and done falls to 4000.
  while (h.steps.size() > kHistorySteps || (h.bytes > kHistoryBytes && h.steps.size() > 1)) {
    DropOldest();
  }
  h.mark = std::move(now);
  h.markSel = SelectionImage();
  h.markRevision = SchemeRevision();
  return true;
}

bool Undo(std::string& what) {
  History& h = H();
  if (h.done == 0) return false;
  const HistoryStep& st = h.steps[h.done - 1];
  std::vector<uint8_t> img = SchemeImage(bd);
  // The difference only leads back from the exact state the step produced, so the present image is
  // checked before anything is written.
  if (Sum(img) != st.afterSum) {
    // The scheme was changed behind the history's back: its steps no longer lead anywhere.
    DropSteps();
    return false;
  }
  XorInto(img, Inflate(st.diff, kImageBytes));
  ToScheme(img, bd);
  // Must come before MarkNow, so that the mark records the new revision, and SchemeUnsaved relies
  // on it to notice the restored scheme.
  NoteSchemeChange();
  ToSelection(Inflate(st.selBefore, kSelBytes));
  what = st.what;
  --h.done;
  MarkNow();
  return true;
}

bool Redo(std::string& what) {
  History& h = H();
  if (h.done >= h.steps.size()) return false;
  const HistoryStep& st = h.steps[h.done];
  std::vector<uint8_t> img = SchemeImage(bd);
  XorInto(img, Inflate(st.diff, kImageBytes));
  // Only the sum after the step is stored, so redo checks the result instead of the start, still
  // before the scheme is written.
  if (Sum(img) != st.afterSum) {
    DropSteps();
    return false;
  }
  ToScheme(img, bd);
  NoteSchemeChange();
  ToSelection(Inflate(st.selAfter, kSelBytes));
  what = st.what;
  ++h.done;
  MarkNow();
  return true;
}

size_t UndoSteps() { return H().done; }
// With 5 steps and done at 3, three can be undone and two redone.
size_t RedoSteps() { return H().steps.size() - H().done; }
size_t HistoryBytes() { return H().bytes; }
