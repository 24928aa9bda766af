// The one-line text editor, driven through the keyboard buffer of the headless machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_env.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"

namespace {

// BIOS key words: scan code << 8 | character.
constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBack = 0x0E08;
constexpr uint16_t kLeft = 0x4BE0, kRight = 0x4DE0, kHome = 0x47E0, kEnd = 0x4F00, kDel = 0x53E0;
constexpr uint16_t kUp = 0x48E0;
constexpr uint16_t Ch(uint8_t scan, uint8_t c) { return static_cast<uint16_t>(scan << 8 | c); }

const std::string k42 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEF";

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshMachine();
    ASSERT_EQ(TryInit(), -1);
  }
  void TearDown() override {
    rt.ExitProc = nullptr;
    CloseGraph();
  }
  // Runs the editor on `text` with the keys already waiting; returns its result.
  bool Edit(std::string& text, const std::vector<uint16_t>& keys, const std::string& head = "") {
    for (uint16_t k : keys) FeedKey(k);
    TStr s = TStr::of(text);
    const bool esc = enterstring(s, head, 20, 100);
    text = s.str();
    return esc;
  }
  ScratchDir dir;
};

TEST_F(EntryTest, KeySequences) {
  struct Case {
    const char* name;
    std::string text;
    uint8_t poz;  // before the call
    std::vector<uint16_t> keys;
    std::string result;
    bool esc;
    uint8_t pozAfter;
  } cases[] = {
      {"marker then Enter", "a\x01" "bc", 42, {kEnter}, "abc", false, 2},
      {"first key replaces", "a\x01" "bc", 42, {Ch(0x2C, 'Z'), kEnter}, "Z", false, 1},
      {"insert after moving", "a\x01" "bc", 42, {kRight, Ch(0x2C, 'Z'), kEnter}, "abcZ", false, 4},
      {"full at 42 ignores characters", k42, 42, {Ch(0x2D, 'x'), kRight, Ch(0x15, 'y'), kEnter}, k42,
       false, 42},
      {"full at 10 loses the last", k42, 10, {kLeft, kRight, Ch(0x2D, 'x'), kEnter},
       k42.substr(0, 10) + "x" + k42.substr(10, 31), false, 11},
      {"Esc keeps the text", "abc", 42, {kBack, Ch(0x10, 'q'), kEsc}, "abc", true, 4},
      {"Esc first", "abc", 42, {kEsc}, "abc", true, 1},
      {"editing keys", "ab\x01" "cd", 42,
       {kDel, kBack, kEnd, Ch(0x2D, 'x'), kHome, Ch(0x15, 'y'), kEnter}, "yabx", false, 1},
      {"other extended keys only count as the first key", "abc", 42, {kUp, Ch(0x2C, 'Z'), kEnter},
       "abcZ", false, 4},
      {"backspace and delete at the ends", "abc", 0, {kBack, kEnd, kDel, kEnter}, "abc", false, 3},
      {"Cyrillic bytes, E0h from a letter key included", "", 42,
       {Ch(0x23, 0xE0), Ch(0x21, 0xA0), Ch(0x2C, 0xEF), kEnter}, "\xE0\xA0\xEF", false, 3},
  };
  for (const Case& c : cases) {
    ql.poz = c.poz;
    std::string text = c.text;
    const bool esc = Edit(text, c.keys);
    EXPECT_EQ(text, c.result) << c.name;
    EXPECT_EQ(esc, c.esc) << c.name;
    EXPECT_EQ(ql.poz, c.pozAfter) << c.name;
  }
}

TEST_F(EntryTest, FieldStartsBehindTheHeadAndCursorPositionCarriesOver) {
  const int m = GetMaxColor();
  std::string text = "abcd\x01" "ef";
  EXPECT_FALSE(Edit(text, {kEnter}, "Hd: "));
  EXPECT_EQ(text, "abcdef");
  // The field begins after the 4 cells of the head; the bar stands under its cell 5.
  const int bar = 20 + 8 * 4 + 8 * 5;
  EXPECT_EQ(GetPixel(bar, 113), m);
  EXPECT_EQ(GetPixel(bar + 7, 115), m);
  EXPECT_NE(GetPixel(bar - 1, 114), m);
  EXPECT_NE(GetPixel(bar + 8, 114), m);

  // No marker: the position of the previous call, cut to the new length.
  text = "xyz";
  EXPECT_FALSE(Edit(text, {kEnter}));
  EXPECT_EQ(ql.poz, 3);
  text = "uvwxyz";
  EXPECT_FALSE(Edit(text, {kLeft, Ch(0x10, 'q'), kEnter}));
  EXPECT_EQ(text, "uvqwxyz");
}

TEST(TStrTest, CutTo42Characters) {
  const TStr s = TStr::of(std::string(50, 'a') + "b");
  EXPECT_EQ(s.len, 42);
  EXPECT_EQ(s.str(), std::string(42, 'a'));
  TStr bad;
  bad.len = 200;
  EXPECT_EQ(bad.str().size(), 42u);
}

}  // namespace
