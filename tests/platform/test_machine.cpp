// The DOS machine on the headless host: DAC, CMOS clock, tick counter, keyboard service and its
// key words, mouse driver with its press-hold rule and scale, the script and screenshots.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/runtime.h"

namespace {

class Machine : public ::testing::Test {
 protected:
  void SetUp() override { Fresh("2026-01-05 12:00:00"); }
  void TearDown() override {
    MachineReset();
    ::unsetenv("KELMO_CLOCK");
  }
  static void Fresh(const char* clock) {
    ::setenv("KELMO_CLOCK", clock, 1);
    MachineReset();
    MachineStart(&kHeadlessHost);
  }
  static Regs Call33(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ax = ax, r.cx = cx, r.dx = dx;
    Int33(r);
    return r;
  }
  // The mouse set up as the program does: range (max-16) * scale, one mickey per 8 pixels.
  static void MouseAsProgram(int scale) {
    ASSERT_EQ(Call33(0).ax, 0xFFFF);
    Call33(7, 0, static_cast<uint16_t>((kVideoW - 1 - 16) * scale));
    Call33(0x0F, 1, 1);
    Call33(8, 0, static_cast<uint16_t>((kVideoH - 1 - 16) * scale));
    Call33(2);
  }
  static uint16_t Buttons() { return Call33(3).bx; }
  static bool KeyWaiting(uint16_t* word = nullptr) {
    Regs r;
    r.ax = 0x1100;
    Int16(r);
    if (word != nullptr) *word = r.ax;
    return !r.zf;
  }
  static uint16_t ReadKey() {
    Regs r;
    r.ax = 0x1000;
    Int16(r);
    return r.ax;
  }
};

uint8_t Cmos(uint8_t reg) {
  PortOut(0x70, reg);
  return PortIn(0x71);
}

}  // namespace

TEST_F(Machine, DacAdvancesAfterEveryThirdByte) {
  PortOut(0x3C8, 254);
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 0xFF, 9};
  for (uint8_t b : bytes) PortOut(0x3C9, b);
  uint8_t r, g, b;
  DacRead(254, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{1, 2, 3}));
  DacRead(255, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{4, 5, 6}));
  DacRead(0, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{7, 63, 9})) << "wraps, 6 bits kept";
  PortOut(0x3C7, 255);
  EXPECT_EQ(PortIn(0x3C9), 4);
  EXPECT_EQ(PortIn(0x3C9), 5);
  EXPECT_EQ(PortIn(0x3C9), 6);
  EXPECT_EQ(PortIn(0x3C9), 7);
}

TEST_F(Machine, CmosHoldsLocalTimeInBcd) {
  Fresh("2026-03-05 21:47:08");
  struct Case {
    uint8_t reg, value;
  } cases[] = {{0, 0x08}, {2, 0x47}, {4, 0x21}, {7, 0x05}, {8, 0x03}, {9, 0x26}};
  for (const Case& c : cases) EXPECT_EQ(Cmos(c.reg), c.value) << int(c.reg);
  MachineIdle(2000);
  EXPECT_EQ(Cmos(0), 0x10);
  Fresh("1999-12-31 23:59:59");
  MachineIdle(1000);
  EXPECT_EQ(Cmos(9), 0x00);
  EXPECT_EQ(Cmos(8), 0x01);
  EXPECT_EQ(Cmos(4), 0x00);
}

TEST_F(Machine, TickCounterRunsAt18Point2AndRestartsAtMidnight) {
  Fresh("2026-01-05 00:00:00");
  const uint32_t t0 = MemL(0, 0x46C);
  EXPECT_EQ(t0, 0u);
  MachineIdle(10000);
  const uint32_t t10 = MemL(0x40, 0x6C);
  EXPECT_EQ(t10, 182u) << "10 s";
  EXPECT_EQ(MemL(0, 0x46C), t10) << "both addresses";
  EXPECT_EQ(MemB(0, 0x46C), 182);

  Fresh("2026-01-05 23:59:59");
  const uint32_t before = MemL(0, 0x46C);
  EXPECT_EQ(before, 1573023u);  // 86399 s * 18.2065
  MachineIdle(1000);
  EXPECT_LE(MemL(0, 0x46C), 1u) << "a new day starts at 0";
  // Each read lets a millisecond pass: a program waiting for the next tick gets it.
  const uint32_t t = MemL(0, 0x46C);
  int reads = 0;
  while (MemL(0, 0x46C) == t) ++reads;
  EXPECT_LE(reads, 56);
}

TEST_F(Machine, KeyBufferHoldsSixteenWords) {
  EXPECT_FALSE(KeyWaiting());
  for (int i = 0; i < 17; ++i) FeedKey(static_cast<uint16_t>(0x1E00 + i));
  uint16_t w = 0;
  ASSERT_TRUE(KeyWaiting(&w));
  EXPECT_EQ(w, 0x1E00);
  EXPECT_TRUE(KeyWaiting(&w)) << "a look does not take the key";
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ReadKey(), 0x1E00 + i);
  EXPECT_FALSE(KeyWaiting()) << "the 17th key was lost";
  FeedKey(0x011B);
  EXPECT_EQ(ReadKey(), 0x011B) << "room again";
}

TEST_F(Machine, ReadingAKeyWaitsForIt) {
  HeadlessSetScript("wait 50\nkey a\nwait 1000\n");
  EXPECT_EQ(ReadKey(), 0x1E61);
  EXPECT_GE(HeadlessNowMs(), 50);
  EXPECT_LT(HeadlessNowMs(), 60);
}

TEST(KeyWords, BiosWordsOfKeys) {
  constexpr int S = kKeyShift, C = kKeyCtrl, A = kKeyAlt;
  struct Case {
    uint8_t scan;
    bool ext;
    int mods;
    bool num, caps;
    uint16_t word;
  } cases[] = {
      {0x01, false, 0, false, false, 0x011B},  // Esc
      {0x1C, false, 0, false, false, 0x1C0D},  // Enter
      {0x0E, false, 0, false, false, 0x0E08},  // Backspace
      {0x0F, false, 0, false, false, 0x0F09},  // Tab
      {0x0F, false, S, false, false, 0x0F00},  // Shift+Tab
      {0x39, false, 0, false, false, 0x3920},  // Space
      {0x1E, false, 0, false, false, 0x1E61},  // a
      {0x1E, false, S, false, false, 0x1E41},  // A
      {0x1E, false, 0, false, true, 0x1E41},   // Caps Lock
      {0x1E, false, S, false, true, 0x1E61},   // Caps Lock and Shift
      {0x1F, false, C, false, false, 0x1F13},  // Ctrl+S
      {0x2C, false, C, false, false, 0x2C1A},  // Ctrl+Z
      {0x1E, false, A, false, false, 0x1E00},  // Alt+A
      {0x02, false, 0, false, true, 0x0231},   // 1, Caps Lock does not shift digits
      {0x02, false, S, false, false, 0x0221},  // !
      {0x35, false, 0, false, false, 0x352F},  // /
      {0x4B, true, 0, false, false, 0x4BE0},   // Left of the cursor block
      {0x4B, true, 0, true, false, 0x4BE0},    // ... whatever Num Lock says
      {0x4B, true, C, false, false, 0x73E0},   // Ctrl+Left
      {0x53, true, 0, false, false, 0x53E0},   // Del
      {0x47, true, 0, false, false, 0x47E0},   // Home
      {0x51, true, 0, false, false, 0x51E0},   // PgDn
      {0x4B, false, 0, false, false, 0x4B00},  // keypad 4, Num Lock off
      {0x4B, false, 0, true, false, 0x4B34},   // keypad 4, Num Lock on
      {0x4B, false, S, true, false, 0x4B00},   // ... with Shift
      {0x52, false, 0, false, false, 0x5200},  // keypad Ins
      {0x1C, true, 0, false, false, 0xE00D},   // keypad Enter
      {0x3B, false, 0, false, false, 0x3B00},  // F1
      {0x44, false, 0, false, false, 0x4400},  // F10
      {0x57, false, 0, false, false, 0x8500},  // F11
      {0x58, false, 0, false, false, 0x8600},  // F12
      {0x3B, false, S, false, false, 0x5400},  // Shift+F1
      {0x1D, false, 0, false, false, 0x0000},  // Ctrl alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BiosKeyWord(c.scan, c.ext, c.mods, c.num, c.caps), c.word)
        << std::hex << int(c.scan) << " " << c.ext << " " << c.mods;
  }
}

TEST_F(Machine, QuitEndsTheProgramAtItsNextPoll) {
  FeedQuit();
  try {
    KeyWaiting();
    FAIL() << "no end";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, 0);
  }
  // The exit procedures may still poll.
  EXPECT_FALSE(KeyWaiting());
  Buttons();
  MemL(0, 0x46C);
  EXPECT_EQ(ReadKey(), 0) << "no wait for a key that cannot come";
  // A later script ends its own run again.
  HeadlessSetScript("wait 5\n");
  EXPECT_THROW(
      {
        for (int i = 0; i < 10; ++i) MachineIdle(1);
      },
      RunError);
}

TEST_F(Machine, NoHostMeansNoGraphics) {
  MachineReset();
  const char* saved[] = {"KELMO_HOST", "DISPLAY", "WAYLAND_DISPLAY"};
  std::vector<std::string> values;
  for (const char* n : saved) {
    const char* v = std::getenv(n);
    values.push_back(v != nullptr ? v : std::string("\x01"));
    ::unsetenv(n);
  }
  EXPECT_EQ(ChooseHost(), nullptr);
  MachineStart();
  EXPECT_EQ(VideoOpen(kVideoW, kVideoH), -2);
  ::setenv("KELMO_HOST", "headless", 1);
  EXPECT_EQ(ChooseHost(), &kHeadlessHost);
  ::setenv("KELMO_HOST", "sdl", 1);
  EXPECT_EQ(ChooseHost(), &kSdlHost);
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] == "\x01") {
      ::unsetenv(saved[i]);
    } else {
      ::setenv(saved[i], values[i].c_str(), 1);
    }
  }
}

// ---- Mouse --------------------------------------------------------------------------------------

TEST_F(Machine, MouseDriverPresenceAndRange) {
  SetMousePresent(false);
  EXPECT_EQ(Call33(0).ax, 0);
  SetMousePresent(true);
  const Regs r = Call33(0);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_GE(r.bx, 2);
  MouseAsProgram(8);
  // Default build: the position read, divided by 8, is the host pointer itself.
  const int points[][2] = {{0, 0}, {1, 1}, {333, 517}, {1007, 751}, {1023, 767}, {-5, 2000}};
  const int expect[][2] = {{0, 0}, {1, 1}, {333, 517}, {1007, 751}, {1007, 751}, {0, 751}};
  for (size_t i = 0; i < std::size(points); ++i) {
    FeedPointer(points[i][0], points[i][1]);
    const Regs p = Call33(3);
    EXPECT_EQ(p.cx / 8, expect[i][0]) << i;
    EXPECT_EQ(p.dx / 8, expect[i][1]) << i;
  }
  // Back and forth many times: no drift.
  for (int k = 0; k < 200; ++k) FeedPointer(400 + (k * 37) % 300, 300 + (k * 11) % 200);
  FeedPointer(401, 302);
  EXPECT_EQ(Call33(3).cx, 401 * 8);
  EXPECT_EQ(Call33(3).dx, 302 * 8);
}

TEST_F(Machine, AlternativeBuildMovesEightPixelsAMickey) {
  MouseAsProgram(1);
  EXPECT_TRUE(MouseRelative());
  const Regs start = Call33(3);
  FeedPointerDelta(1, 0);
  EXPECT_EQ(Call33(3).cx, start.cx + 8);
  FeedPointerDelta(0, -2);
  EXPECT_EQ(Call33(3).dx, start.dx - 16);
  // Absolute host positions count by their differences.
  FeedPointer(100, 100);
  const Regs a = Call33(3);
  FeedPointer(103, 99);
  const Regs b = Call33(3);
  EXPECT_EQ(b.cx - a.cx, 24);
  EXPECT_EQ(b.dx - a.dx, -8);
  // The range holds: far moves stop at its ends.
  FeedPointerDelta(5000, 5000);
  EXPECT_EQ(Call33(3).cx, kVideoW - 1 - 16);
  EXPECT_EQ(Call33(3).dx, kVideoH - 1 - 16);
  FeedPointerDelta(-5000, -5000);
  EXPECT_EQ(Call33(3).cx, 0);
  FeedPointerDelta(1, 0);
  EXPECT_EQ(Call33(3).cx, 8) << "no slack collected beyond the edge";
  // The program's own range makes the default build absolute again.
  MouseAsProgram(8);
  EXPECT_FALSE(MouseRelative());
}

TEST_F(Machine, ShortPressIsHeldForTwoReadsAndSixtyMilliseconds) {
  MouseAsProgram(8);
  // Released at once: seen by the reads of two polls (input turns) and until 60 ms have passed;
  // reads within one poll count once.
  FeedButton(0, true);
  FeedButton(0, false);
  EXPECT_EQ(Buttons(), 1);
  EXPECT_EQ(Buttons(), 1) << "a second read in the same poll";
  EXPECT_EQ(Buttons(), 1);
  MachineIdle(100);
  EXPECT_EQ(Buttons(), 1) << "the read of the second poll, although 100 ms passed";
  MachineIdle(1);
  EXPECT_EQ(Buttons(), 0);

  FeedButton(1, true);
  MachineIdle(5);
  FeedButton(1, false);
  EXPECT_EQ(Buttons(), 2);
  MachineIdle(1);
  EXPECT_EQ(Buttons(), 2);
  MachineIdle(1);
  EXPECT_EQ(Buttons(), 2) << "reads in three polls, but only 7 ms";
  MachineIdle(60);
  EXPECT_EQ(Buttons(), 0);

  // A long press is reported as it is.
  FeedButton(0, true);
  for (int i = 0; i < 5; ++i) {
    MachineIdle(50);
    EXPECT_EQ(Buttons(), 1);
  }
  FeedButton(0, false);
  EXPECT_EQ(Buttons(), 0) << "released after its minimum";
  // Both buttons at once.
  FeedButton(0, true);
  FeedButton(1, true);
  FeedButton(0, false);
  FeedButton(1, false);
  EXPECT_EQ(Buttons(), 3);
}

TEST_F(Machine, PressesComeOutOneByOne) {
  MouseAsProgram(8);
  // Three clicks 40 ms apart, all over before the first read: three presses, each held for its
  // minimum and each followed by a read that shows the button up.
  for (int i = 0; i < 3; ++i) {
    FeedButton(0, true);
    MachineIdle(20);
    FeedButton(0, false);
    MachineIdle(20);
  }
  std::string seen;
  for (int i = 0; i < 40; ++i) {
    seen += Buttons() == 1 ? '#' : '.';
    MachineIdle(10);
  }
  // Read 1 at 120 ms: the first press (since 0 ms) shows for two reads; the next press waits for
  // one read of the release, then holds until its 60 ms from 40 ms and two reads have passed.
  EXPECT_EQ(seen, "##.##.##" + std::string(32, '.'));
  // A second press still held when its turn comes: shown after one read of the first one's
  // release, and until it is let go.
  FeedButton(1, true);
  FeedButton(1, false);
  FeedButton(1, true);
  std::string right;
  for (int i = 0; i < 12; ++i) {
    right += Buttons() == 2 ? '#' : '.';
    MachineIdle(10);
  }
  FeedButton(1, false);
  for (int i = 0; i < 3; ++i) right += Buttons() == 2 ? '#' : '.';
  EXPECT_EQ(right, "######.#####...");
}

// A program that reads the buttons several times in each of its polls (its cursor put back by the
// clock and the indicators, then the poll's own read) sees every press at the end of a poll, and a
// release between two presses, however long it was busy while they were queued.
TEST_F(Machine, PressesQueuedWhileBusyReachTheEndOfAPoll) {
  MouseAsProgram(8);
  for (int i = 0; i < 3; ++i) {  // three clicks 40 ms apart while the program draws
    FeedButton(0, true);
    MachineIdle(20);
    FeedButton(0, false);
    MachineIdle(20);
  }
  std::string seen;  // the last read of each poll
  for (int poll = 0; poll < 10; ++poll) {
    MachineIdle(10);
    int last = 0;
    for (int read = 0; read < 4; ++read) last = Buttons();
    seen += last == 1 ? '#' : '.';
  }
  EXPECT_EQ(seen, "#.#.#.....");
}

// ---- The script ----------------------------------------------------------------------------------

namespace {

// Reads a PNG: width, height and the RGB of one pixel.
bool ReadPngPixel(const std::string& path, int x, int y, int& w, int& h, uint32_t& rgb) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&img, path.c_str()) == 0) return false;
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
  if (png_image_finish_read(&img, nullptr, px.data(), 0, nullptr) == 0) return false;
  w = static_cast<int>(img.width), h = static_cast<int>(img.height);
  const size_t at = (static_cast<size_t>(y) * img.width + static_cast<size_t>(x)) * 3;
  rgb = static_cast<uint32_t>(px[at] << 16 | px[at + 1] << 8 | px[at + 2]);
  return true;
}

}  // namespace

// The wheel as the wheel-mouse drivers report it: nothing in BH until function 11h asks for it,
// then the steps since the last read (signed, held to a byte), with the buttons still in BL;
// function 0 turns it off again. The headless script turns it with "wheel up|down [N]".
TEST_F(Machine, WheelStepsInBhAfterFunction11h) {
  MouseAsProgram(8);
  FeedWheel(-2);
  EXPECT_EQ(Call33(3).bx >> 8, 0) << "not asked for: no report";
  const Regs w = Call33(0x11);
  EXPECT_EQ(w.ax, 0x574D);
  EXPECT_EQ(w.cx & 1, 1) << "one wheel";
  EXPECT_EQ(Call33(3).bx >> 8, 0) << "steps before the request are not reported";
  const struct {
    int steps;
    int8_t reported;
  } cases[] = {{-1, -1}, {3, 3}, {-500, -127}, {400, 127}};
  for (const auto& c : cases) {
    FeedWheel(c.steps);
    FeedButton(0, true);
    const Regs r = Call33(3);
    EXPECT_EQ(static_cast<int8_t>(r.bx >> 8), c.reported) << c.steps;
    EXPECT_EQ(r.bx & 0xFF, 1) << "the left button beside it";
    EXPECT_EQ(Call33(3).bx >> 8, 0) << "reported once";
    FeedButton(0, false);
    for (int i = 0; i < 100 && (Call33(3).bx & 1) != 0; ++i) MachineIdle(10);
  }
  FeedWheel(5);
  Call33(0);
  FeedWheel(5);
  EXPECT_EQ(Call33(3).bx >> 8, 0) << "a reset turns the report off";
  Call33(0x11);
  HeadlessSetScript("wheel up 3\nwheel down\nwheel sideways\nwheel up 0\nwait 50\n");
  int sum = 0;
  for (int i = 0; i < 40; ++i) {
    MachineIdle(1);
    sum += static_cast<int8_t>(Call33(3).bx >> 8);
  }
  EXPECT_EQ(sum, -3 + 1) << "up is away from the user; bad lines are skipped";
}

TEST_F(Machine, ScriptDrivesPointerButtonsKeysAndShots) {
  const std::string shot = (std::filesystem::temp_directory_path() /
                            ("kelmo-shot-" + std::to_string(::getpid()) + ".png"))
                               .string();
  ASSERT_EQ(VideoOpen(kVideoW, kVideoH), 0);
  VideoMemory()[5 * kVideoW + 7] = 200;
  VideoTouch();
  PortOut(0x3C8, 200);
  PortOut(0x3C9, 63), PortOut(0x3C9, 32), PortOut(0x3C9, 1);
  MouseAsProgram(8);
  HeadlessSetScript(
      "# a comment\n"
      "move 300 200\n"
      "wait 10\n"
      "click left 30\n"
      "key ctrl+s   # trailing comment\n"
      "key KP4\n"
      "key shift+F1\n"
      "hold lshift on\nwait 5\n"
      "key a\n"
      "hold lshift off\n"
      "lock caps on\n"
      "key b\n"
      "text Да! #\n"
      "shot " + shot + "\n"
      "wait 100\n");
  std::vector<uint16_t> keys;
  int x = -1, y = -1, pressedAt = -1;
  uint8_t shiftSeen = 0;
  bool ended = false;
  for (int i = 0; i < 100000 && !ended; ++i) {
    try {
      if (KeyWaiting()) keys.push_back(ReadKey());
      const Regs m = Call33(3);
      x = m.cx / 8, y = m.dx / 8;
      if (m.bx == 1 && pressedAt < 0) pressedAt = static_cast<int>(HeadlessNowMs());
      shiftSeen |= MemB(0x40, 0x17);
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, 0);
      ended = true;
    }
  }
  ASSERT_TRUE(ended) << "the end of the script ends the run";
  EXPECT_GE(HeadlessNowMs(), 10 + 30 + 5 + 5 * 10 + 100);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
  EXPECT_GE(pressedAt, 10);
  EXPECT_EQ(shiftSeen, 0x42) << "left Shift and Caps Lock were seen";
  const std::vector<uint16_t> expect = {0x1F13, 0x4B00, 0x5400, 0x1E41, 0x3042,
                                        0x2684,  // Д on the key of l
                                        0x21A0,  // а on the key of f
                                        0x0221, 0x3920, 0x0423};
  EXPECT_EQ(keys, expect);
  int w = 0, h = 0;
  uint32_t rgb = 0;
  ASSERT_TRUE(ReadPngPixel(shot, 7, 5, w, h, rgb));
  EXPECT_EQ(w, kVideoW);
  EXPECT_EQ(h, kVideoH);
  EXPECT_EQ(rgb, 0xFF8204u) << "63, 32, 1 widened to 8 bits";
  std::remove(shot.c_str());
  VideoClose();
}

TEST_F(Machine, ScriptTimesAndNoScriptNoEnd) {
  // Without a script the machine never ends by itself.
  for (int i = 0; i < 50; ++i) MachineIdle(100);
  EXPECT_EQ(HeadlessNowMs(), 5000);
  HeadlessSetScript("at 300\nkey x\nwait 200\nkey y\n");
  MachineIdle(299);
  EXPECT_EQ(HeadlessNowMs(), 5299);
  uint16_t w = 0;
  // "at" counts from the start of the script; the check's millisecond brings the key.
  ASSERT_TRUE(KeyWaiting(&w));
  EXPECT_EQ(HeadlessNowMs(), 5300);
  EXPECT_EQ(ReadKey(), 0x2D78);
  MachineIdle(150);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_THROW(
      {
        for (int i = 0; i < 100; ++i) MachineIdle(1);
      },
      RunError)
      << "the end of the script";
  EXPECT_TRUE(KeyWaiting(&w));
  EXPECT_EQ(w, 0x1579);
}

// The window's scale on start: the largest whole number whose window fits the usable desktop
// (what the panels leave), or the user's setting.
TEST(WindowScale, LargestThatFitsTheDesktopOrTheSetting) {
  struct Case {
    const char* setting;
    int w, h, scale;
  };
  const Case cases[] = {
      {nullptr, 1366, 768, 1},    // the picture alone already fills it
      {nullptr, 1366, 728, 1},    // less than the picture: still 1
      {nullptr, 800, 600, 1},
      {nullptr, 1920, 1050, 1},
      {nullptr, 2560, 1400, 1},   // 2 would need 1536 rows
      {nullptr, 2560, 1536, 2},   // exactly twice the picture
      {nullptr, 2560, 1560, 2},
      {nullptr, 2047, 1600, 1},   // one column short of twice
      {nullptr, 3840, 2120, 2},
      {nullptr, 5120, 2840, 3},
      {nullptr, 7680, 4320, 5},
      {nullptr, 16384, 12288, 8}, // at most 8
      {"3", 1366, 768, 3},        // the setting wins, even where it does not fit
      {"1", 3840, 2120, 1},
      {"8", 1366, 768, 8},
      {"0", 2560, 1560, 2},       // out of range or not a number: the fit
      {"9", 2560, 1560, 2},
      {"big", 2560, 1560, 2},
      {"", 3840, 2120, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowScale(c.setting, c.w, c.h, kVideoW, kVideoH), c.scale)
        << (c.setting ? c.setting : "-") << " " << c.w << "x" << c.h;
}
