// The fixed screen layout, the detail panel, the cursor icons, and loading and saving with their
// messages, in process on the headless machine.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "tests/shell/shell_fixture.h"

using namespace shelltest;

namespace {

struct AreaRow {
  Area n;
  int x1, y1, x2, y2, colour;
  std::string label;  // code page 866, with colour escapes and "\" line breaks
  MouseCursorType curs;
};

// The layout of the 1024 x 768 mode (GetMaxX 1023, GetMaxY 767, work rectangle to 873, 617).
std::vector<AreaRow> Layout() {
  const std::string bs13(13, '\\');
  return {
      {kAreaScrollLeft, 11, 40, 31, 617, M - 5, bs13 + "\x1A", LeftArrowCurs},
      {kAreaScrollRight, 882, 40, 902, 617, M - 5, bs13 + "\x1B", RightArrowCurs},
      {kAreaScrollUp, 40, 11, 873, 31, M - 5, "\x19", UpArrowCurs},
      {kAreaScrollDown, 40, 626, 873, 646, M - 5, "\x18", DownArrowCurs},
      {kAreaExit, 913, 50, 1013, 70, M - 2,
       "\xFF"
       "1Exit",
       ExitCurs},
      {kAreaSave, 913, 80, 1013, 100, M,
       "\xFF"
       "3Save",
       DiskCurs},
      {kAreaPrint, 913, 110, 1013, 130, M,
       "\xFF"
       "3Print",
       PrintCurs},
      {kAreaZoom, 913, 140, 1013, 160, M - 3,
       "\xFF"
       "2" +
           Cp866("Масштаб"),
       ResizeCurs},
      {kAreaDetFill, 913, 170, 1013, 190, M - 3,
       "\xFF"
       "2" +
           Cp866("Детали"),
       ResizeCurs},
      {kAreaGridCoarse, 913, 200, 1013, 220, M - 3,
       "\xFF"
       "2" +
           Cp866("Сетка 2.5"),
       ResizeCurs},
      {kAreaGridFine, 913, 230, 1013, 250, M - 3,
       "\xFF"
       "2" +
           Cp866("Сетка 1.25"),
       ResizeCurs},
      {kAreaDetListBack, 913, 265, 1013, 285, M - 4, "\x19", UpArrowCurs},
      {kAreaDetListForward, 913, 642, 1013, 662, M - 4, "\x18", DownArrowCurs},
      {kAreaMirror, 883, 10, 918, 30, M - 4, "Mir", XMirrorCurs},
      {kAreaKindRound, 10, 677, 90, 696, M - 1,
       "\xFF"
       "4" +
           Cp866("Сквозная"),
       DoublePinCurs},
      {kAreaKindSquare, 10, 704, 120, 723, M - 1,
       "\xFF"
       "4" +
           Cp866("Сквозная # 1"),
       DoubleFirstPinCurs},
      {kAreaSide0, 100, 677, 180, 696, M - 1,
       "\xFF"
       "1" +
           Cp866("Сторона 0"),
       Side0Curs},
      {kAreaSide1, 130, 704, 210, 723, M - 1,
       "\xFF"
       "3" +
           Cp866("Сторона 1"),
       Side1Curs},
      {kAreaKindRoundLarge, 220, 704, 300, 723, M - 1,
       "\xFF"
       "4" +
           Cp866("СКВОЗНАЯ"),
       DoublePinCurs},
      {kAreaKindSquareLarge, 190, 677, 300, 696, M - 1,
       "\xFF"
       "4" +
           Cp866("СКВОЗНАЯ # 1"),
       DoubleFirstPinCurs},
      {kAreaWork, 40, 40, 873, 617, 0, "", StandartMouseCursor},
  };
}

using LayoutTest = ShellFixture;

TEST_F(LayoutTest, FixedAreasHaveTheirRectanglesIconsOutlinesAndLabels) {
  StartLayout();
  const Image img = ScreenImage();
  for (const AreaRow& r : Layout()) {
    SCOPED_TRACE("area " + std::to_string(r.n));
    const ScreenBox box = Box(r.n);  // what the tests' positions are taken from
    EXPECT_TRUE(box.x1 == r.x1 && box.y1 == r.y1 && box.x2 == r.x2 && box.y2 == r.y2);
    const TMouseAreaEntry& a = ql.MouseArea[r.n];
    EXPECT_EQ(a.x1, r.x1);
    EXPECT_EQ(a.y1, r.y1);
    EXPECT_EQ(a.x2, r.x2);
    EXPECT_EQ(a.y2, r.y2);
    MouseCursorType want = r.curs == StandartMouseCursor ? nullptr : r.curs;
    EXPECT_TRUE(a.curs == want || a.curs == r.curs);
    EXPECT_TRUE(img.is(r.x1, r.y1, r.colour));
    EXPECT_TRUE(img.is(r.x2, r.y2, r.colour));
    EXPECT_TRUE(img.is(r.x1, r.y2, r.colour));
    // The last line of the label, centred, 15 pixels per line break below the first line.
    const size_t cut = r.label.rfind('\\');
    const std::string line = cut == std::string::npos ? r.label : r.label.substr(cut + 1);
    const int breaks = static_cast<int>(std::count(r.label.begin(), r.label.end(), '\\'));
    if (!line.empty()) {
      const int x = r.x1 + (r.x2 - r.x1) / 2 - LabelWidth(line) / 2;
      EXPECT_EQ(TextDiff(img, x, r.y1 + 2 + 15 * breaks, line, r.colour), "");
    }
  }
  // The arrow of the left scroll bar stands 195 pixels below its first line.
  EXPECT_EQ(TextDiff(img, 17, 237, "\x1A", M - 5), "");
  // The areas below the detail panel's that the layout leaves out stay free.
  const std::vector<AreaRow> rows = Layout();
  for (int n = 0; n < kAreaFirstDet; ++n) {
    const bool used =
        std::any_of(rows.begin(), rows.end(), [n](const AreaRow& r) { return r.n == n; });
    if (!used) {
      EXPECT_EQ(ql.MouseArea[n].x1, 0xFFFF) << n;
    }
  }
}

// Details with one pad each, and `count` of them.
void MakeDetails(int count) {
  for (int i = 0; i < count; ++i) {
    bd.pin[i] = TOncePin{10.0f + i, 10.0f, kPadRound};
    bd.det[i].pin[0] = static_cast<uint16_t>(i);
    bd.det[i].pin[1] = NoPin;
  }
  bd.pin[count].p = kPadEnd;
  bd.det[count].pin[0] = NoPin;
}

TEST_F(LayoutTest, DetailPanelShowsButtonsFromTopDetWhileRowsFit) {
  struct Case {
    int details, topDet, buttons;
  } cases[] = {
      {8, 0, 8},     // all of them
      {8, 6, 2},     // the tail
      {8, 8, 0},     // at the end of the list: empty
      {200, 0, 39},  // 13 rows of 3 begin above GetMaxY - 143
      {200, 190, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.details) + " details from " + std::to_string(c.topDet));
    bd = BoardState{};
    MakeDetails(c.details);
    sh.TopDet = static_cast<uint16_t>(c.topDet);
    OutDetButton();
    const Image img = ScreenImage();
    for (int a = kAreaFirstDet; a <= kAreaLastDet; ++a) {
      const TMouseAreaEntry& e = ql.MouseArea[a];
      const int k = a - kAreaFirstDet;
      if (k < c.buttons) {
        const int x = 913 + 37 * (k % 3), y = 294 + 27 * (k / 3);
        ASSERT_EQ(e.x1, x) << a;
        ASSERT_EQ(e.y1, y) << a;
        ASSERT_EQ(e.x2, x + 26) << a;
        ASSERT_EQ(e.y2, y + 19) << a;
        EXPECT_TRUE(e.curs == DetCurs);
        EXPECT_TRUE(img.is(x, y, M)) << "outline of " << a;
        const std::string label = "\xFF" "3" + ValToStr(static_cast<float>(c.topDet + k), 3);
        EXPECT_EQ(TextDiff(img, x + 13 - LabelWidth(label) / 2, y + 2, label, M), "") << a;
      } else {
        ASSERT_EQ(e.x1, 10000) << a;
        ASSERT_EQ(e.y2, 10000) << a;
      }
    }
    if (c.buttons < 3) {
      // The rest of the panel is cleared.
      EXPECT_EQ(img.count(913 + 37 * 2, 294, 1022, 633, 0), (1022 - 987 + 1) * (633 - 294 + 1));
    }
  }
}

TEST_F(LayoutTest, DetailPanelStopsAtTheEndOfTheListWhenTopDetIsBehindIt) {
  // Details were deleted after the list was paged on: the records behind the end marker are stale
  // and must not come back as buttons.
  MakeDetails(8);
  bd.det[3].pin[0] = NoPin;  // 3 details; 4..8 still hold old records
  sh.TopDet = 6;
  OutDetButton();
  for (int a = kAreaFirstDet; a <= kAreaLastDet; ++a) EXPECT_EQ(ql.MouseArea[a].x1, 10000) << a;
}

struct IconCase {
  const char* name;
  MouseCursorType icon;
  int colourAfter;                      // drawing colour the icon leaves set
  std::vector<std::array<int, 3>> px;   // (dx, dy, colour index) inside the cell, on black
};

TEST_F(LayoutTest, CursorIconsDrawInsideTheirCellAndLeaveCopyMode) {
  // The cell at (500, 400) on a black screen; XOR icons show colour ^ 0, and a pixel their lines
  // cross twice goes back to black.
  const int tick = MemB(0x40, 0x6C);
  const int k = (tick >> 3) & 15, r = (tick >> 3) & 7;
  const std::vector<IconCase> cases = {
      {"LeftArrow", LeftArrowCurs, M - 2, {{0, 6, M - 2}, {15, 3, M - 2}, {5, 11, M - 2}}},
      {"RightArrow", RightArrowCurs, M - 2, {{15, 6, M - 2}, {0, 9, M - 2}, {10, 1, M - 2}}},
      {"DownArrow", DownArrowCurs, M - 2, {{6, 15, M - 2}, {3, 0, M - 2}, {11, 10, M - 2}}},
      {"UpArrow", UpArrowCurs, M - 2, {{6, 0, M - 2}, {9, 15, M - 2}, {1, 5, M - 2}}},
      {"Exit", ExitCurs, M - 3, {{8, 14, M - 3}, {6, 0, M - 3}, {12, 10, M - 3}}},
      {"Print", PrintCurs, M - 3,
       {{0, k == 7 ? 8 : 7, M - 2}, {7, k, k == 0 || k == 15 ? (M - 2) ^ (M - 3) : M - 3}}},
      {"Disk", DiskCurs, M - 5, {{14, 0, M - 5}, {0, 14, M - 5}, {r > 0 ? 7 + r : 14, 7, M - 5}}},
      {"Det", DetCurs, M - 4,
       {{5, 4, M / 2}, {2, 0, M - 4}, {12, 14, M - 4}, {7, 4, (M / 2) ^ (M - 4)}}},
      {"Resize", ResizeCurs, M - 5, {{4, 0, M - 5}, {0, 4, M - 5}, {13, 13, M - 5}, {9, 13, M - 5}}},
      {"Move", MoveCurs, M - 1, {{4, 8, M - 1}, {8, 4, M - 1}, {8, 8, 0}}},
      {"DoublePin", DoublePinCurs, M - 5, {{11, 7, M - 5}, {10, 7, M - 5}, {7, 7, 0}}},
      {"DoubleFirstPin", DoubleFirstPinCurs, M - 5, {{5, 5, M - 5}, {4, 4, M - 5}, {7, 7, 0}}},
      {"Side0", Side0Curs, M - 1, {{10, 7, M - 1}, {7, 4, M - 1}, {7, 7, 0}}},
      {"Side1", Side1Curs, M - 3, {{10, 7, M - 3}, {7, 10, M - 3}, {7, 7, 0}}},
      {"XMirror", XMirrorCurs, M - 1, {{13, 1, M - 1}, {8, 5, M - 1}, {14, 6, M - 1}}},
  };
  const int X = 500, Y = 400;
  for (const IconCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetFillStyle(SolidFill, 0);
    Bar(0, 0, GetMaxX(), GetMaxY());
    ql.MouseX = X;
    ql.MouseY = Y;
    c.icon();
    EXPECT_EQ(graph.writeMode, CopyPut);
    EXPECT_EQ(GetColor(), c.colourAfter);
    const Image img = ScreenImage();
    for (const auto& p : c.px) EXPECT_TRUE(img.is(X + p[0], Y + p[1], p[2])) << p[0] << "," << p[1];
    const int inCell = 17 * 17 - img.count(X, Y, X + 16, Y + 16, 0);
    EXPECT_GT(inCell, 0);
    EXPECT_EQ(kVideoW * kVideoH - img.count(0, 0, kVideoW - 1, kVideoH - 1, 0), inCell)
        << "a pixel outside the cursor cell";
  }
}

// ---- Loading and saving -----------------------------------------------------------------------

TEST_F(LayoutTest, LoadLeavesThePadsMarginBeforeTheSmallestPadOnTheScrollLattice) {
  // The margin is the largest pad (1.1 mm) and a grid step (1.25 mm): 3.75 - 2.35 = 1.4 goes down
  // to 0, 1.25 - 2.35 = -1.1 to -2.5.
  WriteScheme("t", {{3.75f, 20.0f, kPadRound}, {30.0f, 1.25f, kPadPoint0}}, {{0, 1, kTrackSide0}},
              {{{0, 1}, "R1"}});
  SetName("t");
  Load();
  EXPECT_FLOAT_EQ(vw.TopX, 0.0f);
  EXPECT_FLOAT_EQ(vw.TopY, -2.5f);
  EXPECT_EQ(PinCount(), 2);
  EXPECT_EQ(LineCount(), 1);
  EXPECT_EQ(DetCount(), 1);
}

TEST_F(LayoutTest, LoadWithoutFilesGivesAnEmptySchemeAtTheOrigin) {
  SetName("nothing");
  Load();
  EXPECT_EQ(vw.TopX, 0.0f);
  EXPECT_EQ(vw.TopY, 0.0f);
  EXPECT_EQ(PinCount(), 0);
  EXPECT_EQ(LineCount(), 0);
  EXPECT_EQ(DetCount(), 0);
}

TEST_F(LayoutTest, OldDetailLayoutIsAnnouncedAndReadAfterEnter) {
  WriteScheme("old", {{10, 10, kPadRound}, {12.5f, 10, kPadRound}, {15, 10, kPadSquare}}, {}, {});
  // Two 85-byte records (21 pad entries, comment) and the end record.
  std::string det;
  // Entries behind the terminator hold 0, so that no 125-byte record of the file happens to
  // begin with FFFFh.
  auto rec = [&](std::vector<uint16_t> pins, const std::string& rem) {
    pins.push_back(0xFFFF);
    for (int i = 0; i < 21; ++i)
      Put(det, static_cast<uint16_t>(i < static_cast<int>(pins.size()) ? pins[i] : 0));
    Put(det, static_cast<uint8_t>(rem.size()));
    std::string r = rem;
    r.resize(42, '\0');
    det += r;
  };
  rec({0, 1}, "C1");
  rec({2}, Cp866("Разъём"));
  rec({}, "");
  WriteFile("old.det", det);
  SetName("old");
  HeadlessSetScript("wait 300\nkey x\nwait 100\nkey Enter\nwait 600000\n");
  Load();
  EXPECT_GE(HeadlessNowMs(), 400) << "Load went on before Enter";
  const std::string msg =
      "\xFF" "2" + Cp866("Ошибка файла .DET. Попытка чтения старого формата. Нажмите ENTER.");
  EXPECT_EQ(TextDiff(ScreenImage(), 5, 5, msg, M), "");
  ASSERT_EQ(DetCount(), 2);
  EXPECT_EQ(bd.det[0].pin[1], 1);
  EXPECT_EQ(bd.det[0].pin[2], 0xFFFF);
  EXPECT_EQ(bd.det[1].rem.str(), Cp866("Разъём"));
}

TEST_F(LayoutTest, SaveWritesTheThreeFilesAndConfirmsInTheMessageStrip) {
  WriteScheme("s", {{10, 10, kPadRound}, {12.5f, 10, kPadPoint1}}, {{0, 1, kTrackSide1}},
              {{{0, 1}, "U1"}});
  const std::string pin = ReadFile("s.pin"), lin = ReadFile("s.lin"), det = ReadFile("s.det");
  SetName("s");
  Load();
  for (const char* f : {"s.pin", "s.lin", "s.det"}) std::filesystem::remove(f);
  Save();
  EXPECT_EQ(ReadFile("s.pin"), pin);
  EXPECT_EQ(ReadFile("s.lin"), lin);
  EXPECT_EQ(ReadFile("s.det"), det);
  EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110, "\xFF" "3Saved...", M), "");
}

TEST_F(LayoutTest, AFailedSaveTellsWhyAndTheEditorGoesOnWithTheScheme) {
  // A new scheme whose directory is not there: the save cannot be made.
  SetName("nodir/s");
  Load();
  ASSERT_TRUE(AddPin(TOncePin{10, 10, kPadRound}));
  EXPECT_FALSE(Save());
  const std::string why = Cp866("Схема не записана: ") + "DOS error: Path not found";
  EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110, "\xFF" "2" + why, M), "");
  EXPECT_NE(ReadFile("Quarlin.log").find(Utf8(":" + why + " (nodir/s.")), std::string::npos)
      << ReadFile("Quarlin.log");
  EXPECT_EQ(PinCount(), 1);  // the scheme is still in memory
  std::filesystem::create_directory("nodir");
  EXPECT_TRUE(Save());  // and saves once the cause is mended
  EXPECT_EQ(ReadFile("nodir/s.pin").size(), 2u * 9);
}

TEST_F(LayoutTest, LoadFinishesASaveThatWasCutAmongItsRenamesAndLogsIt) {
  WriteScheme("c", {{10, 10, kPadRound}}, {}, {});
  SetName("c");
  Load();
  ASSERT_TRUE(AddPin(TOncePin{12.5f, 10, kPadPoint0}));
  ASSERT_TRUE(Save());
  const std::string newPin = ReadFile("c.pin");
  // The pad file renamed, the other two still under their temporaries when the program ended.
  WriteFile("c.save~9-1", "Kelmo save journal: NAME.pin.tmp~TOKEN NAME.lin.tmp~TOKEN "
                          "NAME.det.tmp~TOKEN\ncommit\n");
  std::filesystem::rename("c.lin", "c.lin.tmp~9-1");
  std::filesystem::rename("c.det", "c.det.tmp~9-1");
  WriteScheme("old", {{10, 10, kPadRound}}, {}, {});
  std::filesystem::rename("old.lin", "c.lin");
  std::filesystem::rename("old.det", "c.det");
  bd = BoardState{};
  SetName("c");
  Load();
  EXPECT_EQ(PinCount(), 2);
  EXPECT_EQ(ReadFile("c.pin"), newPin);
  EXPECT_FALSE(std::filesystem::exists("c.save~9-1"));
  EXPECT_FALSE(std::filesystem::exists("c.lin.tmp~9-1"));
  EXPECT_NE(ReadFile("Quarlin.log").find("Прерванная запись схемы c завершена: c.lin c.det"),
            std::string::npos)
      << ReadFile("Quarlin.log");
}

// A damaged file ends the start-up: its message reaches the console once the graphics mode is
// closed, and the log as a fatal line with the fault's code.
TEST_F(LayoutTest, ADamagedFileIsToldAfterTheGraphicsModeIsClosed) {
  WriteScheme("d", {{10, 10, kPadRound}}, {{0, 1, kTrackSide0}}, {});  // a track to a pad that is not there
  SetName("d");
  testing::internal::CaptureStdout();
  int code = -1;
  try {
    Load();
  } catch (const RunError& e) {
    code = e.code;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, rtRangeCheck);
  EXPECT_FALSE(VideoIsOpen());
  EXPECT_FALSE(graph.open);
  const std::string msg = "Ошибка файла d.lin, запись 0 (смещение 0): номер площадки 1";
  EXPECT_NE(out.find(msg), std::string::npos) << out;
  EXPECT_NE(ReadFile("Quarlin.log").find(msg), std::string::npos);
}

// A scheme name in UTF-8 (as the shell passes it) is shown as the UTF-8 it is, on the console and
// in the log.
TEST_F(LayoutTest, AUtf8SchemeNameIsShownAsItIs) {
  WriteScheme("плата", {{10, 10, kPadRound}}, {{0, 1, kTrackSide0}}, {});
  SetName("плата");
  testing::internal::CaptureStdout();
  int code = -1;
  try {
    Load();
  } catch (const RunError& e) {
    code = e.code;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, rtRangeCheck);
  const std::string msg = "Ошибка файла плата.lin, запись 0 (смещение 0)";
  EXPECT_NE(out.find(msg), std::string::npos) << out;
  EXPECT_NE(ReadFile("Quarlin.log").find(msg), std::string::npos) << ReadFile("Quarlin.log");
}

}  // namespace
