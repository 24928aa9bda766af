// Start-up, log, exit handler and palette, on the headless machine in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core_env.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"

namespace {

// A log line is day-month, time without leading zeros, " - ", the text and then the code, here 0.
// The stamp is the clock that FreshMachine sets by default.
const std::string kInitLine = "1-7 9:5:3 - : ------------ Quarlin: Normal Initialising -------------- 0";
std::string ShutdownLine(const std::string& text) {
  return "1-7 9:5:3 - : -- Quarlin: Shutdown. Message: " + text + " -- 0";
}

int oldHandlerRuns = 0;
size_t logLinesSeenByOldHandler = 0;
// Notes how long the log is at the moment it is called, which shows whether ShutDown has already
// written its line.
void OldHandler() {
  ++oldHandlerRuns;
  logLinesSeenByOldHandler = LogLines().size();
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshMachine();
    oldHandlerRuns = 0;
    logLinesSeenByOldHandler = 0;
  }
  void TearDown() override {
    CloseGraph();
    // Unhooks whatever handler a test or TryInit left in the global chain, so that it cannot run
    // in a later test.
    rt.ExitProc = nullptr;
  }
  // As a member it exists before SetUp runs and until after TearDown.
  ScratchDir dir;
};

TEST_F(StartupTest, NormalRunAppendsTwoLinesAndShutDownRunsOnceBeforeTheOldHandler) {
  WriteFile("Quarlin.log", "older line\r\n");
  rt.ExitProc = OldHandler;
  // TryInit gives -1 when the start succeeds and otherwise the code of the run-time error that
  // ended it.
  ASSERT_EQ(TryInit(), -1);
  // ShutDown now heads the exit chain in place of OldHandler, and has to hand control on to it
  // later.
  EXPECT_EQ(rt.ExitProc, ShutDown);
  EXPECT_TRUE(graph.open);

  testing::internal::CaptureStdout();
  // Runs the chain as the end of the program would: ShutDown closes the graphics, prints and logs
  // its message, then the old handler follows. The chain is empty afterwards.
  const int code = RunExitProcs(0);
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(code, 0);
  EXPECT_FALSE(graph.open);
  EXPECT_EQ(out, "Quarlin: Shutdown. Message: Your program correct halted\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"older line", kInitLine,
                                                  ShutdownLine("Your program correct halted")}));
  EXPECT_EQ(oldHandlerRuns, 1);
  // The three lines are the older one, the start line and the shutdown line, so the last was
  // already written when the old handler ran.
  EXPECT_EQ(logLinesSeenByOldHandler, 3u) << "the old handler runs after ShutDown";
  EXPECT_EQ(rt.ExitProc, nullptr);
}

TEST_F(StartupTest, FatalLogLineEndsWithItsCodeAndLeavesTwoLines) {
  ASSERT_EQ(TryInit(), -1);
  int code = -1;
  try {
    // This text with code 77 is logged first and then raised as a RunError, so the log holds the
    // fatal line before the shutdown line that RunExitProcs adds.
    addlog("boom ", 77);
  } catch (const RunError& e) {
    code = e.code;
  }
  ASSERT_EQ(code, 77);
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunExitProcs(code), 77);
  // The text is not needed, but the capture has to be ended before another one can start.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(LogLines(), (std::vector<std::string>{kInitLine, "1-7 9:5:3 - boom 77",
                                                  ShutdownLine("DOS error: unknown #  77")}));
}

TEST_F(StartupTest, LogCreatedWithNoLeadingZerosAndUtf8Text) {
  // The text goes in as code page 866 and must come out as UTF-8. The second call comes after a
  // new machine with another clock and still appends to the same file.
  addlog(Cp866(": Привет "), 0);
  FreshMachine("2026-12-31 23:59:59");
  // Even the largest 16-bit code raises nothing for this text, and it is written unsigned as
  // 65535.
  addlog(":x ", 65535);
  EXPECT_EQ(Slurp("Quarlin.log"), "1-7 9:5:3 - : Привет 0\r\n31-12 23:59:59 - :x 65535\r\n");
}

// A log that cannot be written (here a directory under its name) ends nothing: the lines go to
// the copy in the state directory, or nowhere when there is none either, and the console says so
// once; a fatal line still ends the program with its own code.
TEST_F(StartupTest, ALogThatCannotBeWrittenEndsNothingAndIsToldOnce) {
  std::filesystem::create_directory("Quarlin.log");
  std::filesystem::create_directory("state");
  // A regular file in the middle of a path makes it impossible to create directories below it,
  // which gives the second case a state directory that cannot be used.
  std::ofstream("state/afile") << "a file, no directory";
  const std::string state = (std::filesystem::current_path() / "state").string();
  struct Case {
    std::string home;  // XDG_STATE_HOME
    std::string told, where;
  } const cases[] = {
      {state, "он ведётся в " + state + "/kelmo/Quarlin.log", state + "/kelmo/Quarlin.log"},
      {state + "/afile/x", "программа работает без него", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home);
    // Forgets the earlier choice of log, so each case has to find its place anew and tell the
    // console again.
    ql.LogElsewhere.clear();
    ql.LogOff = false;
    ::setenv("XDG_STATE_HOME", c.home.c_str(), 1);
    testing::internal::CaptureStdout();
    addlog(": one ", 0);
    addlog(": two ", 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.told), std::string::npos) << out;
    // The first and the last occurrence are at the same place only if the word does not appear
    // twice, although two lines were logged.
    EXPECT_EQ(out.find("Журнал"), out.rfind("Журнал")) << "told more than once: " << out;
    if (!c.where.empty()) {
      const std::string log = Slurp(c.where);
      EXPECT_NE(log.find(": one 0"), std::string::npos);
      EXPECT_NE(log.find(": two 0"), std::string::npos);
    }
    int code = -1;
    try {
      // The fatal code must get through even when the line itself can be written nowhere.
      addlog("fatal ", 7);
    } catch (const RunError& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 7);
  }
  ::unsetenv("XDG_STATE_HOME");
  // ql is global, so the fallback chosen here must not carry over to tests that expect the log in
  // their own directory.
  ql.LogElsewhere.clear();
  ql.LogOff = false;
}

// Each half of the byte is one decimal digit, so 0x59 gives 59. Results above 60 are cut to 60:
// 0x61 would be 61 and 0x92 would be 92, and both give 60.
TEST(GetCMOS, BcdDecodingClampsAt60) {
  struct Case {
    uint8_t raw, value;
  } cases[] = {{0x00, 0}, {0x09, 9}, {0x12, 12}, {0x59, 59}, {0x60, 60}, {0x61, 60}, {0x92, 60}};
  for (const Case& c : cases) EXPECT_EQ(CmosDecode(c.raw), c.value) << int(c.raw);
  // The clock is set so that each register has a different value: seconds in 0, minutes in 2,
  // hours in 4, day in 7 and month in 8. A mixed-up register therefore shows.
  FreshMachine("2026-03-05 21:47:08");
  EXPECT_EQ(GetCMOS(0), 8);
  EXPECT_EQ(GetCMOS(2), 47);
  EXPECT_EQ(GetCMOS(4), 21);
  EXPECT_EQ(GetCMOS(7), 5);
  EXPECT_EQ(GetCMOS(8), 3);
}

TEST_F(StartupTest, PaletteRampAndPureColoursInIndexOrder) {
  ASSERT_EQ(TryInit(), -1);
  ASSERT_EQ(GetMaxColor(), 255);
  // The grey samples agree with index * 63 / 250 rounded down: 3 gives 0, 4 gives 1, 125 gives 31
  // and 250 gives 63. The components are 6-bit DAC values, so 63 is full strength; 251 to 255 hold
  // the colours.
  struct Case {
    int index;
    uint8_t r, g, b;
  } cases[] = {{0, 0, 0, 0},        {3, 0, 0, 0},        {4, 1, 1, 1},       {125, 31, 31, 31},
               {249, 62, 62, 62},   {250, 63, 63, 63},   {251, 63, 63, 0},   {252, 0, 63, 63},
               {253, 63, 0, 0},     {254, 0, 63, 0},     {255, 15, 15, 63}};
  for (const Case& c : cases) {
    uint8_t r, g, b;
    DacRead(c.index, r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b})) << c.index;
  }
  // The samples above fix the ends of the ramp. This checks every step between them: equal
  // components, never falling, and rising by at most 1.
  for (int i = 1; i <= 250; ++i) {
    uint8_t r0, g0, b0, r1, g1, b1;
    DacRead(i - 1, r0, g0, b0);
    DacRead(i, r1, g1, b1);
    ASSERT_TRUE(r1 == g1 && g1 == b1 && r1 >= r0 && r1 - r0 <= 1) << i;
  }
}

TEST_F(StartupTest, StartupPictureFrameStripAndSwatches) {
  ASSERT_EQ(TryInit(), -1);
  const int mx = GetMaxX(), my = GetMaxY();
  EXPECT_EQ(GetPixel(mx / 2, 0), 250);
  EXPECT_EQ(GetPixel(mx, my / 2), 250);
  EXPECT_EQ(GetPixel(0, my / 2), 250);
  EXPECT_EQ(GetPixel(mx / 2, my), 250);
  EXPECT_EQ(GetPixel(4, my - 20), 0);     // the strip column of colour 0
  // Colour c stands in the column at x = c + 4, so colour 100 is at 104. The strip ends at my - 4,
  // and the row my - 21 is already above it.
  EXPECT_EQ(GetPixel(104, my - 4), 100);  // colour 100, bottom row of the strip
  EXPECT_EQ(GetPixel(104, my - 21), 0);
  EXPECT_EQ(GetPixel(mx - 55, my - 15), 251);  // first swatch, top left
  // The swatches start 10 pixels apart, from mx - 55 for colour 251 to mx - 15 for 255. Each is
  // drawn over the right edge of the one before, so the shared column shows the later colour.
  EXPECT_EQ(GetPixel(mx - 45, my - 10), 252);  // the shared column belongs to the next one
  EXPECT_EQ(GetPixel(mx - 5, my - 5), 255);    // last swatch, bottom right
  EXPECT_EQ(GetPixel(mx - 4, my - 5), 0);
  // The mode report and the key legend are drawn in white (BGI font).
  auto inked = [](int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (GetPixel(x, y) == 250) return true;
    return false;
  };
  EXPECT_TRUE(inked(mx - 90, 10, mx - 1, 27));
  EXPECT_TRUE(inked(mx - 310, my - 100, mx - 10, my - 33));
}

// The mode report and the key legend, text for text: each block of the start-up picture equals
// the same block drawn anew from the texts written out here.
TEST_F(StartupTest, StartupTextsInFull) {
  ASSERT_EQ(TryInit(), -1);
  const int mx = GetMaxX(), my = GetMaxY();
  struct Line {
    int x, y;
    std::string text;
  };
  const std::vector<Line> lines = {
      {mx - 90, 10, std::to_string(mx + 1) + " x " + std::to_string(my + 1)},
      {mx - 90, 20, std::to_string(GetMaxColor() + 1) + " colors"},
      {mx - 310, my - 100, "Right Shift .........................;"},
      {mx - 310, my - 90, "Left Shift ..........................;"},
      {mx - 310, my - 80, "Ctrl ................................;"},
      {mx - 310, my - 70, "Alt .................................;"},
      {mx - 310, my - 60, "Scrool Lock .........................;"},
      {mx - 310, my - 50, "Num Lock ............................;"},
      {mx - 310, my - 40, "Caps Lock ............................"},
  };
  // The two blocks, as far as their longest line and the line below the last one reach.
  struct Block {
    int x1, y1, x2, y2;
  };
  // The blocks must cover all the text they are meant to check, because pixels outside them are
  // not compared.
  const Block blocks[] = {{mx - 90, 10, mx - 1, 29}, {mx - 310, my - 100, mx - 1, my - 31}};
  // Reads both blocks in a fixed order, so two results can be compared pixel by pixel.
  auto grab = [&] {
    std::vector<int> px;
    for (const Block& b : blocks)
      for (int y = b.y1; y <= b.y2; ++y)
        for (int x = b.x1; x <= b.x2; ++x) px.push_back(GetPixel(x, y));
    return px;
  };
  // The original picture has to be saved before the bars below wipe it.
  const std::vector<int> drawn = grab();
  SetFillStyle(SolidFill, 0);
  for (const Block& b : blocks) Bar(b.x1, b.y1, b.x2, b.y2);
  // White is the colour of the start-up texts; the redrawn text must use it too, or the pixels
  // differ.
  SetColor(250);
  for (const Line& l : lines) OutTextXY(l.x, l.y, l.text);
  EXPECT_TRUE(drawn == grab());
}

struct FontCase {
  const char* name;
  size_t cwdFontSize;  // 0: no font in the current directory
  // Expected both from TryInit and from the exit chain, which must pass the code through
  // unchanged.
  int code;
  const char* text;
};

// Joins the scratch directory and clean-up of StartupTest with a parameter, so each font case runs
// as a test of its own.
class FontFailure : public StartupTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FontFailure, EndsThroughShutDownWithTheIoCode) {
  const FontCase& c = GetParam();
  std::filesystem::create_directory("empty");
  // Points the data directory at an empty one, so the installed font cannot stand in for the
  // missing or short file.
  ql.DataDirOverride = dir.path() + "/empty";
  // The short file has 4095 bytes, one less than the 4096 that are read, so it opens but the read
  // fails with 100 instead of 2.
  if (c.cwdFontSize != 0) WriteFile("cours16.fnt", std::string(c.cwdFontSize, '\x55'));
  const int code = TryInit();
  ASSERT_EQ(code, c.code);
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunExitProcs(code), c.code);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string("Quarlin: Shutdown. Message: ") + c.text + "\n");
  // Only the shutdown line is there: the font fails before the start line is written, but after
  // ShutDown has been hooked in.
  EXPECT_EQ(LogLines(), std::vector<std::string>{ShutdownLine(c.text)});
}

INSTANTIATE_TEST_SUITE_P(
    Font, FontFailure,
    ::testing::Values(FontCase{"Missing", 0, 2, "DOS error: File not found"},
                      FontCase{"Short", 4095, 100, "I/O error: Disk read error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, FontInTheCurrentDirectoryComesFirst) {
  // Ten bytes more than the font needs: a longer file is accepted and only its first 4096 bytes
  // count.
  std::string font(4096 + 10, '\0');
  for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<char>(i * 7 + 3);
  WriteFile("cours16.fnt", font);
  ASSERT_EQ(TryInit(), -1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ql.FontArray), 4096), font.substr(0, 4096));
}

TEST_F(StartupTest, NoDisplayEndsWith252) {
  // With these variables removed and no host passed to MachineStart, no display can be found.
  const char* keep[] = {"KELMO_HOST", "DISPLAY", "WAYLAND_DISPLAY"};
  // Holds copies of the values, since a pointer from getenv need not stay valid once the variable
  // is removed.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* k : keep) {
    if (const char* v = std::getenv(k)) saved.emplace_back(k, v);
    ::unsetenv(k);
  }
  MachineReset();
  MachineStart();
  testing::internal::CaptureStdout();
  const int code = TryInit();
  const int final = RunExitProcs(code);
  const std::string out = testing::internal::GetCapturedStdout();
  // Restored before the first check, because a failed ASSERT leaves the test at once and would
  // keep the variables unset for later tests.
  for (const auto& [k, v] : saved) ::setenv(k.c_str(), v.c_str(), 1);

  EXPECT_EQ(code, 252);
  EXPECT_EQ(final, 252);
  EXPECT_EQ(out, "InitGraph: Graphics error: " + GraphErrorMsg(grNotDetected) +
                     "\nQuarlin: Shutdown. Message: Unknow # 252\n");
  // Without a host the clock is the system's: compare the messages behind the time stamps.
  std::vector<std::string> messages;
  for (const std::string& l : LogLines()) {
    // The first " - " ends the time stamp, whose own hyphen has no spaces around it. The message
    // starts three characters further on.
    const size_t sep = l.find(" - ");
    ASSERT_NE(sep, std::string::npos) << l;
    EXPECT_EQ(l.substr(0, sep).find_first_not_of("0123456789-: "), std::string::npos) << l;
    messages.push_back(l.substr(sep + 3));
  }
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Init Quarlin: InitGraph: Graphics error. 252",
                          ": -- Quarlin: Shutdown. Message: Unknow # 252 -- 0"}));
}

}  // namespace

namespace {

// A data directory with the font but without the driver file: the graphics start fails with the
// driver-file error and the program ends with 252.
TEST_F(StartupTest, MissingDriverFileEndsWith252) {
  // The font is copied in so that the start gets past it and fails only at the missing driver
  // file.
  std::filesystem::create_directory("data");
  std::filesystem::copy_file(std::string(KELMO_DATADIR) + "/cours16.fnt", "data/cours16.fnt");
  ql.DataDirOverride = dir.path() + "/data";
  testing::internal::CaptureStdout();
  const int code = TryInit();
  const int final = RunExitProcs(code);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 252);
  EXPECT_EQ(final, 252);
  EXPECT_EQ(out, "InitGraph: Graphics error: " + GraphErrorMsg(grFileNotFound) +
                     "\nQuarlin: Shutdown. Message: Unknow # 252\n");
  const std::vector<std::string> lines = LogLines();
  // One line for the failed graphics start and one for the shutdown; the normal start line must be
  // absent.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" - Init Quarlin: InitGraph: Graphics error. 252"), std::string::npos);
}

}  // namespace

namespace {

// The data directory follows where the executable is: inside the build tree (the test programs,
// build/bin/kelmo) the build's data, anywhere else its own prefix's share/kelmo, even while the
// build tree's data directory exists.
TEST(DataDir, BuildTreeProgramsReadTheBuildDataInstalledOnesTheirPrefix) {
  const std::string keep = rt.progDir;
  const std::string tree = std::filesystem::weakly_canonical(KELMO_BINARY_DIR).string();
  // The "-other" case begins with the same characters as the build tree but is a different
  // directory, so comparing plain string prefixes would wrongly choose the build's data. The
  // expected paths keep their ".." as written.
  const struct {
    std::string progDir, want;
  } cases[] = {
      {tree + "/bin", KELMO_DATADIR},
      {tree + "/tests", KELMO_DATADIR},
      {"/usr/bin", "/usr/bin/../share/kelmo"},
      {tree + "-other/bin", tree + "-other/bin/../share/kelmo"},
      {"/tmp/unpacked/usr/bin", "/tmp/unpacked/usr/bin/../share/kelmo"},
  };
  for (const auto& c : cases) {
    rt.progDir = c.progDir;
    EXPECT_EQ(DataDir(), c.want) << c.progDir;
  }
  // Reached even after a mismatch, since EXPECT_EQ does not leave the test, so the real program
  // directory is put back.
  rt.progDir = keep;
}

}  // namespace
