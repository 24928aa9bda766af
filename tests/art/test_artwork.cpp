// The artwork pages measured as printed: PDF through poppler at 600 dpi, SVG through librsvg, PNG
// through libpng. Distances, the scale bar, paper size, mirroring, holes and the negative.
#include <string>
#include <vector>

#include "tests/art/art_fixture.h"

namespace {

using namespace artt;
using camt::MakeScheme;
using camt::Scratch;

// Pads of a board by their box size: round 1.7 mm, square 1.6 mm.
constexpr double kRound = 1.7, kSquare = 1.6;

ArtOptions Defaults() {
  ArtOptions o;
  o.title = "t";
  o.date = 0;
  return o;
}

TEST(ArtPdf, PadCentresLieAtTheSchemesDistanceTimesTheScale) {
  Scratch dir;
  auto s = MakeScheme({{10, 10, kPadRoundLarge}, {47.5f, 32.5f, kPadRound}, {30, 12, kPadRound}}, {});
  const CamGeometry g = Geometry(*s);
  const struct {
    double sx, sy;
  } cases[] = {{1.0, 1.0}, {1.02, 0.97}};
  for (const auto& c : cases) {
    ArtOptions o = Defaults();
    o.side = 0;
    o.scaleX = c.sx;
    o.scaleY = c.sy;
    const std::string pdf = dir / "a.pdf";
    ASSERT_EQ(WriteArtwork(g, o, pdf), "");
    const Grey pic = RenderPdf(pdf, 1);
    const std::vector<Blob> all = Blobs(pic);
    const std::vector<Blob> large = BlobsOfSize(pic, all, 2.2 * c.sx, 2.2 * c.sy),
                                small = BlobsOfSize(pic, all, kRound * c.sx, kRound * c.sy);
    ASSERT_EQ(large.size(), 1u) << c.sx;
    ASSERT_EQ(small.size(), 2u) << c.sx;
    const Blob& b = small[0].cx > small[1].cx ? small[0] : small[1];  // the one at x = 47.5
    EXPECT_NEAR(b.cx - large[0].cx, Px(37.5) * c.sx, 1.0) << c.sx;
    EXPECT_NEAR(b.cy - large[0].cy, Px(22.5) * c.sy, 1.0) << c.sy;
  }
}

// The centres of the tick marks crossed by a row (or column) of the picture, in pixels.
std::vector<double> Ticks(const Grey& g, int fixed, bool row, int from, int to) {
  std::vector<double> c;
  int start = -1;
  for (int i = from; i <= to; ++i) {
    const bool d = row ? g.dark(i, fixed) : g.dark(fixed, i);
    if (d && start < 0) start = i;
    if (!d && start >= 0) {
      c.push_back((start + i - 1) / 2.0);
      start = -1;
    }
  }
  return c;
}

TEST(ArtPdf, TilesCutAtTheirCropMarksJoinAtTheSchemesDistance) {
  Scratch dir;
  // 300 mm wide: two A4 pages, one pad on each.
  auto s = MakeScheme({{0, 0, kPadRound}, {300, 7.5f, kPadRoundLarge}}, {});
  ArtOptions o = Defaults();
  o.side = 0;
  const std::string pdf = dir / "big.pdf";
  ASSERT_EQ(WriteArtwork(Geometry(*s), o, pdf), "");
  EXPECT_NE(Sh("pdfinfo " + Q(pdf)).out.find("Pages:           2"), std::string::npos);
  const Grey one = RenderPdf(pdf, 1), two = RenderPdf(pdf, 2);
  const std::vector<Blob> left = BlobsOfSize(one, Blobs(one), kRound);
  const std::vector<Blob> right = BlobsOfSize(two, Blobs(two), 2.2);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  // The cutting line's tick in the gap above the window: the right one on the first page, the
  // left one on the second.
  const int row = static_cast<int>(Px(kArtMargin + kArtLabelBand + kArtGap / 2));
  const std::vector<double> cut1 = Ticks(one, row, true, 0, one.w - 1), cut2 = Ticks(two, row, true, 0, two.w - 1);
  ASSERT_EQ(cut1.size(), 1u);
  ASSERT_EQ(cut2.size(), 1u);
  EXPECT_NEAR((cut1[0] - left[0].cx) + (right[0].cx - cut2[0]), Px(300), 1.0);
  EXPECT_NEAR(right[0].cy - left[0].cy, Px(7.5), 1.0);
}

TEST(ArtPdf, ScaleBarArmsAre50MmWithTicksEvery10) {
  Scratch dir;
  auto s = MakeScheme({{0, 0, kPadRound}}, {});
  const CamGeometry g = Geometry(*s);
  for (const double k : {1.0, 1.03}) {
    ArtOptions o = Defaults();
    o.side = 1;
    o.scaleX = k;
    o.scaleY = 2 - k;
    const std::string pdf = dir / "bar.pdf";
    ASSERT_EQ(WriteArtwork(g, o, pdf), "");
    const Grey pic = RenderPdf(pdf, 1);
    // The arms meet at the corner of the bands; the ticks reach 2 mm out of them.
    const double cx = kArtMargin + kArtBarLeft, cy = 297 - kArtMargin - kArtBarBottom;
    const std::vector<double> across =
        Ticks(pic, static_cast<int>(Px(cy + 1)), true, static_cast<int>(Px(cx - 1)), static_cast<int>(Px(cx + 60 * k)));
    const std::vector<double> up = Ticks(pic, static_cast<int>(Px(cx - 1)), false, static_cast<int>(Px(cy - 60 * (2 - k))),
                                         static_cast<int>(Px(cy + 1)));
    ASSERT_EQ(across.size(), 6u) << k;
    ASSERT_EQ(up.size(), 6u) << k;
    EXPECT_NEAR(Mm(across.back() - across.front()), 50 * k, 0.1) << k;
    EXPECT_NEAR(Mm(up.back() - up.front()), 50 * (2 - k), 0.1) << k;
    for (size_t i = 1; i < 6; ++i) EXPECT_NEAR(Mm(across[i] - across[i - 1]), 10 * k, 0.1) << k;
    // The arms themselves, from the corner to the outer edge of their end ticks (half the 0.2 mm
    // line beyond the tick's centre): 50 mm at each axis's own factor.
    const int x0 = static_cast<int>(std::lround(Px(cx))), y0 = static_cast<int>(std::lround(Px(cy)));
    int right = x0, top = y0;
    while (pic.dark(right + 1, y0)) ++right;
    while (pic.dark(x0, top - 1)) --top;
    EXPECT_NEAR(Mm(right + 1) - cx, 50 * k + 0.1, 0.1) << k;
    EXPECT_NEAR(cy - Mm(top), 50 * (2 - k) + 0.1, 0.1) << k;
  }
}

TEST(ArtPdf, PaperIsA4OrLetter) {
  Scratch dir;
  auto s = MakeScheme({{0, 0, kPadRound}, {20, 30, kPadRound}}, {});
  const CamGeometry g = Geometry(*s);
  const struct {
    ArtPaper paper;
    const char* size;
  } cases[] = {{ArtPaper::A4, "595.276 x 841.89 pts (A4)"}, {ArtPaper::Letter, "612 x 792 pts (letter)"}};
  for (const auto& c : cases) {
    ArtOptions o = Defaults();
    o.paper = c.paper;
    const std::string pdf = dir / "p.pdf";
    ASSERT_EQ(WriteArtwork(g, o, pdf), "");
    const std::string info = Sh("pdfinfo " + Q(pdf)).out;
    EXPECT_NE(info.find(std::string("Page size:       ") + c.size), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  }
}

// A board no turn or flip maps onto itself: a square pad, a round one 20 mm right of it, another
// 10 mm below it (editor coordinates, y down).
std::unique_ptr<Scheme> Asymmetric() {
  return MakeScheme({{0, 0, kPadSquare}, {20, 0, kPadRound}, {0, 10, kPadRound}}, {});
}

// The square pad, the round pad beside it and the one below it on a page; the registration
// crosses (box 6 mm) relative to the square pad.
struct Seen {
  Blob square, beside, below;
  std::vector<std::pair<double, double>> crosses;
};
Seen Look(const Grey& pic) {
  Seen s{};
  const std::vector<Blob> all = Blobs(pic);
  const std::vector<Blob> sq = BlobsOfSize(pic, all, kSquare), round = BlobsOfSize(pic, all, kRound);
  EXPECT_EQ(sq.size(), 1u);
  EXPECT_EQ(round.size(), 2u);
  if (sq.size() != 1 || round.size() != 2) return s;
  s.square = sq[0];
  const bool firstBeside = std::fabs(round[0].cy - sq[0].cy) < std::fabs(round[1].cy - sq[0].cy);
  s.beside = round[firstBeside ? 0 : 1];
  s.below = round[firstBeside ? 1 : 0];
  for (const Blob& b : BlobsOfSize(pic, all, 6.0)) s.crosses.push_back({Mm(b.cx - s.square.cx), Mm(b.cy - s.square.cy)});
  std::sort(s.crosses.begin(), s.crosses.end());
  return s;
}

TEST(ArtPdf, MirroringPutsThePadsWhereEachSideNeedsThem) {
  Scratch dir;
  auto s = Asymmetric();
  const struct {
    ArtMirror mirror;
    int top;
    bool fromBottom;
    bool mirrored[2];  // side 0, side 1: against the editor's picture
  } cases[] = {
      {ArtMirror::Auto, 1, false, {false, true}},  // the defaults: the top side mirrored
      {ArtMirror::Auto, 0, false, {true, false}},
      {ArtMirror::Auto, 1, true, {true, false}},   // drawn from the bottom: side 1 is seen mirrored
      {ArtMirror::Yes, 1, false, {true, true}},
      {ArtMirror::No, 1, true, {false, false}},
  };
  for (const auto& c : cases) {
    ArtOptions o = Defaults();
    o.mirror = c.mirror;
    o.cam.top = c.top;
    o.cam.viewFromBottom = c.fromBottom;
    const CamGeometry g = Geometry(*s, o.cam);
    const std::string pdf = dir / "m.pdf";
    ASSERT_EQ(WriteArtwork(g, o, pdf), "");
    const std::vector<ArtPage> pages = PlanArtPages(g.outline, o, true);
    ASSERT_EQ(pages.size(), 2u);
    Seen seen[2];
    Grey pic[2];
    for (int side = 0; side < 2; ++side) {
      SCOPED_TRACE("case top " + std::to_string(c.top) + " bottom view " + std::to_string(c.fromBottom) +
                   " side " + std::to_string(side));
      EXPECT_EQ(pages[static_cast<size_t>(side)].side, side);  // side 0 is the first page
      pic[side] = RenderPdf(pdf, side + 1);
      seen[side] = Look(pic[side]);
      const Seen& v = seen[side];
      const double dx = v.beside.cx - v.square.cx;
      EXPECT_NEAR(std::fabs(dx), Px(20), 1.0);
      EXPECT_EQ(dx < 0, c.mirrored[side]);
      EXPECT_NEAR(v.below.cy - v.square.cy, Px(10), 1.0);  // never turned upside down
      EXPECT_NEAR(v.below.cx, v.square.cx, 1.0);
      const std::string label = ArtLabel(pages[static_cast<size_t>(side)], o);
      EXPECT_EQ(label.find("  mirrored") != std::string::npos, c.mirrored[side]) << label;
      EXPECT_EQ(label.find("not mirrored") != std::string::npos, !c.mirrored[side]) << label;
    }
    // The label is never mirrored: its first eight characters, "t  side ", are the same pixels on
    // both pages.
    long differ = 0;
    for (int y = static_cast<int>(Px(kArtMargin)) - 2; y < static_cast<int>(Px(kArtMargin + 2.4)) + 2; ++y)
      for (int x = static_cast<int>(Px(kArtMargin)) - 2; x < static_cast<int>(Px(kArtMargin + 8 * 8 * 0.3)); ++x)
        differ += pic[0].dark(x, y) != pic[1].dark(x, y);
    EXPECT_EQ(differ, 0);
    // The crosses sit at the same board positions: one side's are the other's, mirrored when
    // one page is mirrored and the other not.
    ASSERT_EQ(seen[0].crosses.size(), 3u);
    ASSERT_EQ(seen[1].crosses.size(), 3u);
    std::vector<std::pair<double, double>> expect = seen[0].crosses;
    if (c.mirrored[0] != c.mirrored[1]) {
      for (auto& p : expect) p.first = -p.first;
      std::sort(expect.begin(), expect.end());
    }
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(seen[1].crosses[k].first, expect[k].first, 0.05);
      EXPECT_NEAR(seen[1].crosses[k].second, expect[k].second, 0.05);
    }
  }
}

TEST(ArtPdf, CentreHolesTheNegativeAndTheCornerMarksOfTheOutline) {
  Scratch dir;
  auto s = MakeScheme({{0, 0, kPadRoundLarge}, {10, 0, kPadPoint0}, {10, 8, kPadSquare}}, {{1, 2, kTrackSide0}});
  const CamGeometry g = Geometry(*s);
  Grey pic[3];  // hole 0.4, no hole, negative
  for (int k = 0; k < 3; ++k) {
    ArtOptions o = Defaults();
    o.side = 0;
    o.hole = k == 1 ? 0 : 0.4;
    o.negative = k == 2;
    const std::string pdf = dir / "h.pdf";
    ASSERT_EQ(WriteArtwork(g, o, pdf), "");
    pic[k] = RenderPdf(pdf, 1);
  }
  const std::vector<Blob> pads = BlobsOfSize(pic[1], Blobs(pic[1]), 2.2);
  ASSERT_EQ(pads.size(), 1u);
  const int x = static_cast<int>(std::lround(pads[0].cx)), y = static_cast<int>(std::lround(pads[0].cy));
  const int ring = static_cast<int>(Px(0.7));
  EXPECT_GT(pic[0].at(x, y), 200);          // the centre hole
  EXPECT_LT(pic[0].at(x + ring, y), 50);    // the copper round it
  EXPECT_LT(pic[1].at(x, y), 50);           // --hole 0
  EXPECT_LT(pic[2].at(x, y), 50);           // negative: the hole dark
  EXPECT_GT(pic[2].at(x + ring, y), 200);   // the copper light
  EXPECT_LT(pic[2].at(x - static_cast<int>(Px(2)), y), 50);  // the bare board dark

  // Within the outline every pixel is inverted; outside it the page is the same.
  const int x0 = static_cast<int>(std::ceil(pads[0].cx - Px(1.1 + 2.0))) + 2;
  const int y0 = static_cast<int>(std::ceil(pads[0].cy - Px(1.1 + 2.0))) + 2;
  const int x1 = static_cast<int>(std::floor(pads[0].cx + Px(10 + 0.8 + 2.0))) - 2;
  const int y1 = static_cast<int>(std::floor(pads[0].cy + Px(8 + 0.8 + 2.0))) - 2;
  long off = 0, n = 0;
  for (int yy = y0; yy <= y1; ++yy) {
    for (int xx = x0; xx <= x1; ++xx, ++n) {
      if (std::abs(pic[0].at(xx, yy) + pic[2].at(xx, yy) - 255) > 8) ++off;
    }
  }
  EXPECT_GT(n, 100000);
  EXPECT_LT(off, n / 1000) << off << " of " << n;
  EXPECT_EQ(pic[0].at(x0 - static_cast<int>(Px(6)), y), pic[2].at(x0 - static_cast<int>(Px(6)), y));

  // The outline as the negative shows it, its top left corner; the corner marks of the positive
  // page continue its two edges outwards.
  int left = x - static_cast<int>(Px(1.5)), top = y;
  while (pic[2].dark(left - 1, y)) --left;
  while (pic[2].dark(x - static_cast<int>(Px(1.5)), top - 1)) --top;
  EXPECT_NEAR(Mm(x - left), 1.1 + 2.0, 0.05);
  EXPECT_NEAR(Mm(y - top), 1.1 + 2.0, 0.05);
  const int out = static_cast<int>(Px(3)), beside = static_cast<int>(Px(0.3));
  EXPECT_TRUE(pic[0].dark(left - out, top) || pic[0].dark(left - out, top - 1));
  EXPECT_FALSE(pic[0].dark(left - out, top - beside) || pic[0].dark(left - out, top + beside));
  EXPECT_TRUE(pic[0].dark(left, top - out) || pic[0].dark(left - 1, top - out));
  EXPECT_FALSE(pic[0].dark(left - beside, top - out) || pic[0].dark(left + beside, top - out));
}

// Pixels clearly dark in `a` with no dark pixel of `b` next to them or under them: what two
// renderings of one picture do not share beyond their edge shading.
long Unmatched(const Grey& a, const Grey& b) {
  long n = 0;
  for (int y = 0; y < a.h; ++y) {
    for (int x = 0; x < a.w; ++x) {
      if (a.at(x, y) >= 64) continue;
      bool near = false;
      for (int j = -1; j <= 1 && !near; ++j)
        for (int i = -1; i <= 1 && !near; ++i) near = b.dark(x + i, y + j);
      n += !near;
    }
  }
  return n;
}

TEST(ArtSvg, ReadBackByLibrsvgItIsThePngWithinShading) {
  Scratch dir;
  auto s = MakeScheme({{0, 0, kPadSquareLarge}, {12.5f, 5, kPadRound}, {3, 20, kPadPoint1}, {25, 20, kPadRound}},
                      {{0, 1, kTrackSide1}, {1, 2, kTrackSide1}, {2, 3, kTrackSide1}});
  const CamGeometry g = Geometry(*s);
  ArtOptions o = Defaults();
  o.paper = ArtPaper::Fit;
  ASSERT_EQ(WriteArtwork(g, o, dir / "a.svg"), "");
  ASSERT_EQ(WriteArtwork(g, o, dir / "a.png"), "");
  for (int side = 0; side < 2; ++side) {
    const std::string n = std::to_string(side);
    const camt::Run r = Sh("rsvg-convert -d 600 -p 600 -o " + Q(dir / ("svg" + n + ".png")) + " " + Q(dir / ("a" + n + ".svg")));
    ASSERT_EQ(r.code, 0) << r.err;
    pngtest::Picture info;
    const Grey ours = ReadPng(dir / ("a" + n + ".png"), &info);
    const Grey theirs = ReadPng(dir / ("svg" + n + ".png"));
    EXPECT_EQ(info.resX, 23622u);  // 600 dpi
    EXPECT_EQ(info.unit, PNG_RESOLUTION_METER);
    ASSERT_NEAR(ours.w, theirs.w, 1);
    ASSERT_NEAR(ours.h, theirs.h, 1);
    EXPECT_EQ(Unmatched(ours, theirs), 0) << "side " << side;
    EXPECT_EQ(Unmatched(theirs, ours), 0) << "side " << side;
    long dark = 0;
    for (uint8_t v : ours.v) dark += v < 128;
    EXPECT_GT(dark, 10000);
  }
}

// A pour over a board of two tiles each way, with what its drawing must keep: a fill in the hole
// of a copper loop (with pads in it), a second loop across a tile line round bare board that no
// fill covers, a track and a row of pads across the tile lines, square pads with rounded
// clearance. Side 0 (editor coordinates, y down).
std::unique_ptr<Scheme> PourBoard() {
  return MakeScheme(
      {{0, 0, kPadPoint0}, {70, 0, kPadPoint0}, {70, 55, kPadPoint0}, {0, 55, kPadPoint0},
       {10, 10, kPadPoint0}, {25, 10, kPadPoint0}, {25, 25, kPadPoint0}, {10, 25, kPadPoint0},  // 4: loop, filled
       {17.5f, 17.5f, kPadFill0}, {14, 14, kPadRound}, {21, 21, kPadSquare},
       {35, 8, kPadPoint0}, {48, 8, kPadPoint0}, {48, 22, kPadPoint0}, {35, 22, kPadPoint0},  // 11: loop, bare
       {41, 15, kPadRoundLarge},
       {30, 40, kPadRound}, {52, 44, kPadRound}, {39, 30, kPadSquareLarge}, {62, 38, kPadSquare},  // 16
       {60, 50, kPadRoundLarge}, {5, 45, kPadFill0}},
      {{4, 5, kTrackSide0}, {5, 6, kTrackSide0}, {6, 7, kTrackSide0}, {7, 4, kTrackSide0},
       {11, 12, kTrackSide0}, {12, 13, kTrackSide0}, {13, 14, kTrackSide0}, {14, 11, kTrackSide0},
       {16, 17, kTrackSide0}, {18, 16, kTrackSide0}, {19, 17, kTrackSide0}, {0, 1, kTrackSide0}});
}

TEST(ArtFills, CoveredHolesWithTheGrownCopperOverThemArePixelForPixelTheTracedHoles) {
  Scratch dir;
  auto s = PourBoard();
  const struct {
    const char* name;
    bool joined, negative;
    double margin;
  } cases[] = {{"clearance", false, false, 2.0}, {"joined", true, false, 2.0}, {"negative", false, true, 0.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArtOptions o = Defaults();
    o.side = 0;
    o.paper = ArtPaper::Fit;
    o.negative = c.negative;
    o.cam.fillJoined = c.joined;
    o.cam.margin = c.margin;
    const CamGeometry g = Geometry(*s, o.cam);
    // The board has what the drawing must get right: two regions, one in the other's hole, holes
    // that are all copper and a hole round bare board.
    ASSERT_EQ(g.side[0].fills.size(), 2u);
    EXPECT_EQ(g.side[0].fills[1].depth, 1);
    size_t solid = 0, open = 0;
    for (const CamRegion& r : g.side[0].fills) {
      for (size_t i = 0; i < r.holes.size(); ++i) (CamSolidHole(r, i) ? solid : open) += 1;
    }
    EXPECT_GE(solid, 4u);
    EXPECT_GE(open, c.joined ? 1u : 2u);  // (joined, the filled loop's hole is its copper only)
    ArtOptions exact = o;
    exact.exactFills = true;
    // PDF through poppler, SVG through librsvg (the PNG traces every hole).
    for (const std::string ext : {"pdf", "svg"}) {
      SCOPED_TRACE(ext);
      const std::string fast = dir / ("fast." + ext), slow = dir / ("exact." + ext);
      ASSERT_EQ(WriteArtwork(g, o, fast), "");
      ASSERT_EQ(WriteArtwork(g, exact, slow), "");
      EXPECT_LT(camt::Slurp(fast).size(), camt::Slurp(slow).size());
      auto render = [&](const std::string& file) {
        if (ext == "pdf") return RenderPdf(file, 1);
        const camt::Run r = Sh("rsvg-convert -d 600 -p 600 -o " + Q(file + ".png") + " " + Q(file));
        EXPECT_EQ(r.code, 0) << r.err;
        return ReadPng(file + ".png");
      };
      const Grey a = render(fast), b = render(slow);
      ASSERT_EQ(a.w, b.w);
      ASSERT_EQ(a.h, b.h);
      EXPECT_EQ(Unmatched(a, b), 0);
      EXPECT_EQ(Unmatched(b, a), 0);
    }
  }
}

}  // namespace
