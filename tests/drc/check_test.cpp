// The design check on small boards, each made to hold one kind of fault (and one clean board):
// the report holds exactly the expected lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drc/drc.h"
#include "platform/runtime.h"

namespace {

// Builds small schemes in memory, runs the design check on them and compares what comes back.
// Board turns short lists of pads, tracks and details into a Scheme, numbering each by its place
// in the list, so the numbers in the expected reports are list positions. The first test is a
// table: each row adjusts fresh default options and limits, and its whole text report must match,
// wording and line order included. The second test reads the violations and the copper nets of the
// result directly, for copper that meets at a gap of zero.
struct PadSpec {
  // In millimetres, in the same frame as the positions the report prints.
  float x, y;
  uint8_t kind;
};
struct TrackSpec {
  // Positions in the pad list given to Board, counted from 0.
  uint16_t a, b;
  // In the rows below 2 is a track on side 0, 4 one on side 1, and 8 a link that is reported as a
  // wire to fit by hand.
  uint8_t code;
};

// Each detail is a list of pad numbers and a comment. The pad list must not be empty, since a
// detail with no first pin marks the end of the details. An empty comment is allowed: the report
// then names the detail by number, as "деталь 0".
Scheme Board(const std::vector<PadSpec>& pads, const std::vector<TrackSpec>& tracks,
             const std::vector<std::pair<std::vector<uint16_t>, std::string>>& details = {}) {
  Scheme s;
  for (size_t i = 0; i < pads.size(); ++i)
    s.pin[static_cast<long>(i)] = {pads[i].x, pads[i].y, pads[i].kind};
  for (size_t i = 0; i < tracks.size(); ++i)
    s.lines[static_cast<long>(i)] = {tracks[i].a, tracks[i].b, tracks[i].code};
  for (size_t d = 0; d < details.size(); ++d) {
    TOnceDet& det = s.det[static_cast<long>(d)];
    // Declared outside the loop because its final value is the slot for the end mark: pads {2, 3}
    // fill pin[0] and pin[1], and NoPin goes into pin[2]. The list must leave room for that slot.
    size_t k = 0;
    for (; k < details[d].first.size(); ++k) det.pin[k] = details[d].first[k];
    det.pin[k] = NoPin;
    // The literals here are UTF-8 while the scheme keeps its comments in code page 866; the report
    // gives them back as UTF-8.
    det.rem = TStr::of(Cp866(details[d].second));
  }
  // Ends the detail list just past the last one; with no details this is det[0], so the scheme
  // reads as having none.
  s.det[static_cast<long>(details.size())].pin[0] = NoPin;
  return s;
}

struct Row {
  const char* name;
  Scheme scheme;
  // Changes the defaults in place before the check runs; a row sets only the values its fault
  // depends on.
  std::function<void(CamOptions&, drc::Limits&)> options;
  std::string report;  // the whole text report
};

// For rows that run on the default options and limits, which ask for a gap of 0.4 mm and an edge
// clearance of 0.5 mm.
void Defaults(CamOptions&, drc::Limits&) {}

// The expected figures follow from the geometry. For "track near a foreign pad", the pad at y =
// 11.4 with radius 0.85 reaches down to 10.55, the 0.5 mm track at y = 10 reaches up to 10.25, so
// the gap is 0.300, reported at its middle, 10.400. A change to default pad sizes, track width or
// limits shifts many rows at once.
TEST(Check, EachBoardReportsItsOneFault) {
  const auto R = kPadRound, Q = kPadSquare, RL = kPadRoundLarge;
  const Row rows[] = {
      {"clean",
       Board({{10, 10, R}, {15, 10, Q}, {10, 15, R}, {15, 15, RL}}, {{0, 1, 2}, {2, 3, 4}}),
       Defaults, "ошибок: 0, предупреждений: 0\n"},
      {"crossing tracks",
       Board({{10, 10, R}, {20, 20, R}, {10, 20, R}, {20, 10, R}}, {{0, 1, 2}, {2, 3, 2}},
             {{{0, 1}, "R1 резистор"}}),
       Defaults,
       "ошибка: замыкание, сторона 0, 15.000 15.000 мм; дорожки 0, 1; медь двух цепей "
       "перекрывается\n"
       "ошибок: 1, предупреждений: 0\n"},
      {"track across a foreign pad",
       Board({{10, 10, R}, {20, 10, R}, {15, 10.5f, R}, {15, 20, R}}, {{0, 1, 2}, {2, 3, 4}},
             {{{2, 3}, "VD1"}, {{0}, ""}}),
       Defaults,
       "ошибка: замыкание, сторона 0, 15.000 10.000 мм; площадки 2 (VD1); дорожки 0; медь двух "
       "цепей перекрывается\n"
       "ошибок: 1, предупреждений: 0\n"},
      // Two nets stacked: shorts on both sides, where a track leaves one pad over the other, and
      // the holes overlap.
      {"stacked pads",
       Board({{10, 10, R}, {15, 10, R}, {10, 10.5f, Q}, {10, 20, R}}, {{0, 1, 2}, {2, 3, 4}},
             {{{0}, ""}, {{2}, "C1"}}),
       Defaults,
       "ошибка: замыкание, сторона 1, 10.000 10.500 мм; площадки 0 (деталь 0); дорожки 1; медь "
       "двух цепей перекрывается\n"
       "ошибка: замыкание, сторона 0, 10.000 10.000 мм; площадки 0 (деталь 0), 2 (C1); медь двух "
       "цепей перекрывается\n"
       "ошибка: замыкание, сторона 1, 10.000 10.000 мм; площадки 0 (деталь 0), 2 (C1); медь двух "
       "цепей перекрывается\n"
       "ошибка: замыкание, сторона 0, 10.400 10.000 мм; площадки 2 (C1); дорожки 0; медь двух "
       "цепей перекрывается\n"
       "ошибка: отверстия, 10.000 10.250 мм; площадки 0 (деталь 0), 2 (C1); отверстия "
       "перекрываются\n"
       "ошибок: 5, предупреждений: 0\n"},
      {"track near a foreign pad",
       Board({{10, 10, R}, {20, 10, R}, {15, 11.4f, R}, {15, 20, R}}, {{0, 1, 2}, {2, 3, 4}}),
       Defaults,
       "ошибка: зазор, сторона 0, 15.000 10.400 мм; площадки 2; дорожки 0; зазор 0.300 мм < "
       "0.400\n"
       "ошибок: 1, предупреждений: 0\n"},
      // Seen from the bottom the board frame is mirrored; the report stays in the editor's frame.
      {"track near a foreign pad, from the bottom",
       Board({{10, 10, R}, {20, 10, R}, {15, 11.4f, R}, {15, 20, R}}, {{0, 1, 2}, {2, 3, 4}}),
       [](CamOptions& o, drc::Limits&) { o.viewFromBottom = true; },
       "ошибка: зазор, сторона 0, 15.000 10.400 мм; площадки 2; дорожки 0; зазор 0.300 мм < "
       "0.400\n"
       "ошибок: 1, предупреждений: 0\n"},
      {"side conflict", Board({{10, 10, R}, {15, 10, kPadPoint1}}, {{0, 1, 2}}), Defaults,
       "ошибка: конфликт сторон, сторона 0, 15.000 10.000 мм; площадки 0, 1; дорожки 0; дорожка "
       "стороны 0 кончается на точке стороны 1\n"
       "ошибок: 1, предупреждений: 0\n"},
      {"annular ring", Board({{10, 10, R}, {15, 10, RL}}, {{0, 1, 2}}),
       [](CamOptions&, drc::Limits& l) { l.minRing = 0.5; },
       "ошибка: поясок, 10.000 10.000 мм; площадки 0; поясок 0.450 мм < 0.500\n"
       "ошибок: 1, предупреждений: 0\n"},
      {"drills of one net overlap", Board({{10, 10, R}, {10.5f, 10, R}}, {{0, 1, 2}}), Defaults,
       "ошибка: отверстия, 10.250 10.000 мм; площадки 0, 1; отверстия перекрываются\n"
       "ошибок: 1, предупреждений: 0\n"},
      {"copper near the outline", Board({{10, 10, R}, {15, 10, R}}, {{0, 1, 2}}),
       [](CamOptions& o, drc::Limits&) { o.margin = 0.25; },
       "ошибка: край платы, сторона 0, 8.900 10.000 мм; площадки 0; медь в 0.250 мм от края < "
       "0.500\n"
       "ошибка: край платы, сторона 1, 8.900 10.000 мм; площадки 0; медь в 0.250 мм от края < "
       "0.500\n"
       "ошибка: край платы, сторона 0, 15.000 8.900 мм; площадки 1; медь в 0.250 мм от края < "
       "0.500\n"
       "ошибка: край платы, сторона 1, 15.000 8.900 мм; площадки 1; медь в 0.250 мм от края < "
       "0.500\n"
       "ошибок: 4, предупреждений: 0\n"},
      {"copper near the outline, within a smaller edge clearance",
       Board({{10, 10, R}, {15, 10, R}}, {{0, 1, 2}}),
       [](CamOptions& o, drc::Limits& l) { o.margin = 0.25, l.edgeClearance = 0.2; },
       "ошибок: 0, предупреждений: 0\n"},
      {"fill point outside the board",
       Board({{10, 10, R}, {15, 10, R}, {12.5f, 15, kPadFill0}}, {{0, 1, 2}}), Defaults,
       "ошибка: пустая заливка, сторона 0, 12.500 15.000 мм; площадки 2; точка заливки за краем "
       "платы\n"
       "ошибок: 1, предупреждений: 0\n"},
      {"fill point in the clearance",
       Board({{10, 10, R}, {15, 10, R}, {10.5f, 11, kPadFill0}}, {{0, 1, 2}}), Defaults,
       "ошибка: пустая заливка, сторона 0, 10.500 11.000 мм; площадки 2; точка заливки в меди или "
       "в её зазоре, заливки нет\n"
       "ошибок: 1, предупреждений: 0\n"},
      {"joined fill between two nets",
       Board({{10, 10, R}, {15, 10, R}, {10, 20, R}, {15, 20, R}, {12.5f, 15, kPadFill0}},
             {{0, 1, 2}, {2, 3, 2}}),
       [](CamOptions& o, drc::Limits&) { o.fillJoined = true; },
       "ошибка: заливка соединяет цепи, сторона 0, 12.500 15.000 мм; площадки 0, 2, 4; заливка "
       "касается цепей: 2\n"
       "ошибок: 1, предупреждений: 0\n"},
      {"the same fill kept clear",
       Board({{10, 10, R}, {15, 10, R}, {10, 20, R}, {15, 20, R}, {12.5f, 15, kPadFill0}},
             {{0, 1, 2}, {2, 3, 2}}),
       Defaults, "ошибок: 0, предупреждений: 0\n"},
      {"a fill closer than the gap asked for",
       Board({{10, 10, R}, {10, 20, R}, {11.5f, 15, kPadFill0}}, {{0, 1, 2}}),
       [](CamOptions& o, drc::Limits& l) { o.clearance = 0.3, l.minGap = 0.35; },
       // Polygon arcs lie within a few micrometres of the exact circles.
       "ошибка: зазор, сторона 0, 10.000 9.001 мм; площадки 0, 2; зазор заливки 0.298 мм < 0.350\n"
       "ошибка: зазор, сторона 0, 10.000 20.999 мм; площадки 1, 2; зазор заливки 0.298 мм < 0.350\n"
       "ошибка: зазор, сторона 0, 9.600 11.008 мм; площадки 2; дорожки 0; зазор заливки 0.300 мм "
       "< 0.350\n"
       "ошибок: 3, предупреждений: 0\n"},
      {"warnings",
       Board({{10, 10, R}, {15, 10, R}, {10, 15, R}, {15, 15, R}, {20, 20, kPadPoint0}},
             {{0, 1, 8}, {2, 3, 4}, {3, 2, 4}}),
       Defaults,
       "предупреждение: перемычка, 12.500 10.000 мм; площадки 0, 1; дорожки 0; провод, поставить "
       "вручную\n"
       "предупреждение: площадка без дорожек, 20.000 20.000 мм; площадки 4; ни одной дорожки\n"
       "предупреждение: двойная дорожка, сторона 1, 12.500 15.000 мм; площадки 2, 3; дорожки 1, "
       "2; те же площадки соединены дважды\n"
       "ошибок: 0, предупреждений: 3\n"},
  };
  for (const Row& row : rows) {
    // New objects for each row, so that a margin or limit set by one does not leak into the next.
    CamOptions o;
    drc::Limits l;
    row.options(o, l);
    const drc::Result r = drc::CheckScheme(row.scheme, o, l);
    // Comparing the full string also catches extra, missing or reordered lines. A mismatch does
    // not stop the loop, so the row name tells which boards failed.
    EXPECT_EQ(drc::TextReport(row.scheme, r), row.report) << row.name;
  }
}

}  // namespace

namespace {

// Copper of two nets whose edges touch at a gap of exactly 0 is one piece of copper: a short
// (the nets joined), never a clearance fault of 0. Side-0 points are dots of the 0.5 mm track
// width, so that every distance below is exact: two tracks 0.5 mm apart, two dots 0.5 mm apart,
// a dot 0.5 mm off a track's end.
TEST(Check, CopperTouchingAtAGapOfExactlyZeroIsAShort) {
  const auto P = kPadPoint0;
  // The coordinates are multiples of 0.5, which a float holds exactly, so no rounding opens or
  // closes the gap: tracks at y = 10 and 10.5 both have an edge at 10.25. On each board the first
  // and last pads belong to different nets by the tracks alone, which the last expectation below
  // relies on.
  const Scheme boards[] = {
      Board({{10, 10, P}, {20, 10, P}, {10, 10.5f, P}, {20, 10.5f, P}}, {{0, 1, 2}, {2, 3, 2}}),
      Board({{10, 10, P}, {10.5f, 10, P}}, {}),
      Board({{10, 10, P}, {20, 10, P}, {20.5f, 10, P}}, {{0, 1, 2}}),
  };
  for (size_t b = 0; b < std::size(boards); ++b) {
    const drc::Result r = drc::CheckScheme(boards[b], CamOptions{}, drc::Limits{});
    int shorts = 0;
    for (const drc::Violation& v : r.items) {
      EXPECT_NE(v.kind, drc::Kind::Clearance) << b << ": " << v.note;
      // The comparison adds 1 for a short and 0 for any other kind.
      shorts += v.kind == drc::Kind::Short;
    }
    // Needed besides the loop, which would pass on an empty report. The exact number of shorts is
    // left open.
    EXPECT_GT(shorts, 0) << b;
    // The nets by copper must agree with the report: the touch has to merge the first and last
    // pads into one net.
    EXPECT_EQ(r.copperNetOfPad.front(), r.copperNetOfPad.back()) << b << ": the nets are joined";
  }
}

}  // namespace
