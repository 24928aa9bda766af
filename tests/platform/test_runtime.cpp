// The run-time stand-in: code page 866, range checks, the exit chain, the command line, files
// with their result codes and fault seam, and the heap bounds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "tests/common/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
 public:
  std::string operator/(const std::string& name) const { return (dir_.path() / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      n.push_back(e.path().filename().string());
    return n;
  }

 private:
  kit::ScratchDir dir_{"rt"};
};

std::string Slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void Spit(const std::string& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace

// ---- Code page 866 ---------------------------------------------------------------------------

TEST(Codepage, EveryPrintableByteSurvivesTheRoundTrip) {
  std::string all;
  for (int c = 0x20; c <= 0xFF; ++c) all += static_cast<char>(c);
  EXPECT_EQ(Cp866(Utf8(all)), all);
  // Each byte has its own code point.
  for (int a = 1; a < 256; ++a) {
    for (int b = a + 1; b < 256; ++b) {
      ASSERT_NE(Cp866ToUnicode(static_cast<uint8_t>(a)), Cp866ToUnicode(static_cast<uint8_t>(b)))
          << a << " " << b;
    }
  }
}

TEST(Codepage, KnownCharacters) {
  struct Case {
    uint8_t byte;
    uint32_t unicode;
  } cases[] = {{0x01, 0x263A}, {0x18, 0x2191}, {0x19, 0x2193}, {0x1A, 0x2192}, {0x1B, 0x2190},
               {0x7F, 0x2302}, {0x80, 0x0410}, {0x8D, 0x041D}, {0xA5, 0x0435}, {0xAF, 0x043F},
               {0xB0, 0x2591}, {0xC4, 0x2500}, {0xDB, 0x2588}, {0xE0, 0x0440}, {0xEF, 0x044F},
               {0xF0, 0x0401}, {0xF1, 0x0451}, {0xFC, 0x2116}, {0xFF, 0x00A0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Cp866ToUnicode(c.byte), c.unicode) << int(c.byte);
    EXPECT_EQ(UnicodeToCp866(c.unicode), c.byte) << int(c.byte);
  }
  EXPECT_EQ(Cp866("Не указано"), "\x8D\xA5 \xE3\xAA\xA0\xA7\xA0\xAD\xAE");
  EXPECT_EQ(Cp866("ёЁ№"), "\xF1\xF0\xFC");
  EXPECT_EQ(Cp866("a€b"), "a?b") << "no such character";
  EXPECT_EQ(Cp866("x\xC3"), "x?") << "a cut sequence";
  EXPECT_EQ(UnicodeToCp866(0x20AC), -1);
  // Control bytes in text stay controls; the pictographs are the font's business.
  EXPECT_EQ(Utf8("a\r\n\tb"), "a\r\n\tb");
  EXPECT_EQ(Cp866("\xE2\x98\xBA"), "\x01");
}

// ---- Range checks and the exit chain -------------------------------------------------------------

TEST(RangeChecks, FailingCheckIsRunError201) {
  Arr<int, 3, 5> a;
  a[3] = 1;
  a[5] = 2;
  for (long i : {2L, 6L, -1L}) {
    try {
      a[i] = 0;
      FAIL() << i;
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, rtRangeCheck);
    }
  }
  EXPECT_EQ(ToWord(65535), 65535);
  EXPECT_EQ(ToInt(-32768), -32768);
  EXPECT_THROW(ToWord(65536), RunError);
  EXPECT_THROW(ToInt(32768), RunError);
  EXPECT_THROW(ToByte(-1), RunError);
  try {
    Halt(254);
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, 254);
  }
}

namespace {
std::vector<std::string> ran;
int seenCode = -1;
void Outer();
void Inner() {
  ran.push_back("inner");
  seenCode = rt.ExitCode;
}
void Outer() {
  ran.push_back("outer");
  SetExitProc(Inner);  // hands on to the procedure installed before it
  Halt(7);             // a failure inside an exit procedure sets the new exit code
}
}  // namespace

TEST(ExitChain, RunsEachProcedureOnceAndTakesTheNewCode) {
  rt = RuntimeState{};
  ran.clear();
  SetExitProc(Outer);
  EXPECT_EQ(RunExitProcs(3), 7);
  EXPECT_EQ((std::vector<std::string>{"outer", "inner"}), ran);
  EXPECT_EQ(seenCode, 7);
  EXPECT_EQ(rt.ExitProc, nullptr);
  EXPECT_EQ(RunExitProcs(0), 0) << "an empty chain";
  EXPECT_EQ(ran.size(), 2u);
  rt = RuntimeState{};
}

TEST(CommandLine, ParamStrIsOneBased) {
  char a0[] = "/usr/bin/kelmo", a1[] = "board", a2[] = "P";
  char* argv[] = {a0, a1, a2, nullptr};
  SetCommandLine(3, argv);
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(1), "board");
  EXPECT_EQ(ParamStr(2), "P");
  EXPECT_EQ(ParamStr(3), "");
  EXPECT_EQ(ParamStr(0), "");
  EXPECT_FALSE(rt.progDir.empty());
  rt = RuntimeState{};
}

// ---- Files ------------------------------------------------------------------------------------------

TEST(Files, ResultCodes) {
  TempDir d;
  DosFile f;
  EXPECT_EQ(FOpenRead(f, d / "missing.pin"), rtFileNotFound);
  EXPECT_EQ(FOpenAppend(f, d / "missing.log"), rtFileNotFound);
  EXPECT_EQ(FOpenRead(f, d / "nodir/x.pin"), rtPathNotFound);
  Spit(d / "plain", "abc");
  EXPECT_EQ(FOpenRead(f, d / "plain/x"), rtPathNotFound) << "a file used as a directory";
  fs::create_directory(d / "sub");
  EXPECT_EQ(FOpenRead(f, d / "sub"), rtAccessDenied) << "a directory is no file";
  EXPECT_EQ(FCreate(f, d / "nodir/x"), rtPathNotFound);
  EXPECT_EQ(FRead(f, nullptr, 1), rtFileNotOpen);
  EXPECT_EQ(FClose(f), rtFileNotOpen);
  EXPECT_FALSE(FExists(d / "missing.pin"));
  EXPECT_TRUE(FExists(d / "plain"));
  EXPECT_EQ(FErase(d / "missing.pin"), rtFileNotFound);

  // Short read: 100, and how much came.
  ASSERT_EQ(FOpenRead(f, d / "plain"), 0);
  char buf[8];
  size_t got = 99;
  EXPECT_EQ(FRead(f, buf, 2, &got), 0);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(FRead(f, buf, 4, &got), rtDiskRead);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(FWrite(f, "x", 1), rtNotOpenOutput);
  EXPECT_EQ(FSeek(f, 0), 0);
  EXPECT_EQ(FRead(f, buf, 3, &got), 0);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(FClose(f), 0);

  // Append adds at the end; create truncates.
  ASSERT_EQ(FOpenAppend(f, d / "plain"), 0);
  EXPECT_EQ(FRead(f, buf, 1), rtNotOpenInput);
  EXPECT_EQ(FWrite(f, "de", 2), 0);
  EXPECT_EQ(FClose(f), 0);
  EXPECT_EQ(Slurp(d / "plain"), "abcde");
  ASSERT_EQ(FCreate(f, d / "plain"), 0);
  EXPECT_EQ(FClose(f), 0);
  EXPECT_EQ(Slurp(d / "plain"), "");
  EXPECT_EQ(FErase(d / "plain"), 0);
  EXPECT_FALSE(FExists(d / "plain"));
}

TEST(Files, ExclusiveCreateRefusesAnyExistingName) {
  TempDir d;
  DosFile f;
  ASSERT_EQ(FCreateExclusive(f, d / "lp.prn"), 0);
  EXPECT_EQ(FClose(f), 0);
  EXPECT_EQ(FCreateExclusive(f, d / "lp.prn"), rtAccessDenied);
  // A dangling link is not followed to create its target.
  ASSERT_EQ(::symlink((d / "target").c_str(), (d / "link").c_str()), 0);
  EXPECT_NE(FCreateExclusive(f, d / "link"), 0);
  EXPECT_FALSE(fs::exists(d / "target"));
}

TEST(Files, ReplaceKeepsTheOldFileUntilCommit) {
  TempDir d;
  const std::string target = d / "board.pin";
  Spit(target, "old");
  ::chmod(target.c_str(), 0640);
  DosFile f;
  ASSERT_EQ(FCreateReplace(f, target), 0);
  EXPECT_EQ(FWrite(f, "new data", 8), 0);
  EXPECT_EQ(Slurp(target), "old");
  EXPECT_EQ(FCommit(f), 0);
  EXPECT_EQ(Slurp(target), "new data");
  EXPECT_EQ(d.Names(), std::vector<std::string>{"board.pin"}) << "no temporary left";
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the permissions of the file replaced";

  // Abandoned: the old file stays, the temporary goes.
  ASSERT_EQ(FCreateReplace(f, target), 0);
  EXPECT_EQ(FWrite(f, "half", 4), 0);
  FAbandon(f);
  EXPECT_EQ(Slurp(target), "new data");
  EXPECT_EQ(d.Names().size(), 1u);

  // A new name needs no old file.
  ASSERT_EQ(FCreateReplace(f, d / "fresh.lin"), 0);
  EXPECT_EQ(FCommit(f, false), 0);
  EXPECT_TRUE(FExists(d / "fresh.lin"));
}

TEST(Files, FaultSeamFailsTheKthOperationOfItsKindOnce) {
  TempDir d;
  const std::string target = d / "board.det";
  Spit(target, "old");
  DosFile f;
  FileFaultAt(FileOp::Write, 2, rtDiskWrite);
  ASSERT_EQ(FCreateReplace(f, target), 0);
  EXPECT_EQ(FWrite(f, "a", 1), 0);
  EXPECT_EQ(FWrite(f, "b", 1), rtDiskWrite);
  EXPECT_EQ(FWrite(f, "c", 1), 0) << "the fault fires once";
  FAbandon(f);

  struct Case {
    FileOp op;
    int code;
  } commitFaults[] = {{FileOp::Flush, rtDiskWrite}, {FileOp::Close, rtDiskWrite},
                      {FileOp::Rename, rtAccessDenied}};
  for (const Case& c : commitFaults) {
    FileFaultAt(c.op, 1, c.code);
    ASSERT_EQ(FCreateReplace(f, target), 0);
    EXPECT_EQ(FWrite(f, "new", 3), 0);
    EXPECT_EQ(FCommit(f), c.code);
    EXPECT_EQ(Slurp(target), "old") << "a failed commit leaves the old file";
    EXPECT_EQ(d.Names().size(), 1u) << "and no temporary";
  }

  FileFaultAt(FileOp::Open, 1, rtAccessDenied);
  EXPECT_EQ(FOpenRead(f, target), rtAccessDenied);
  FileFaultAt(FileOp::Create, 1, rtTooManyFiles);
  EXPECT_EQ(FCreate(f, d / "x"), rtTooManyFiles);
  FileFaultAt(FileOp::Read, 1, rtDiskRead);
  FileFaultAt(FileOp::Read, 0, rtDiskRead);  // k = 0: off again
  ASSERT_EQ(FOpenRead(f, target), 0);
  char buf[3];
  EXPECT_EQ(FRead(f, buf, 3), 0);
  FileFaultAt(FileOp::Close, 1, rtDiskWrite);
  FileFaultsOff();
  EXPECT_EQ(FClose(f), 0);
}

// ---- Heap -------------------------------------------------------------------------------------------

TEST(Heap, BoundsFollowTheMemoryInUse) {
  const HeapBounds before = GetHeapBounds();
  EXPECT_GT(before.end, before.start);
  EXPECT_GE(before.top, before.start);
  EXPECT_LE(before.top, before.end);
  constexpr size_t kBig = 32u << 20;
  auto block = std::make_unique<char[]>(kBig);
  block[kBig - 1] = 1;
  const HeapBounds during = GetHeapBounds();
  EXPECT_GE(during.top - before.top, kBig * 0.9);
  EXPECT_LE(during.top, during.end);
  block.reset();
  const HeapBounds after = GetHeapBounds();
  EXPECT_LT(after.top, during.top - kBig * 0.9);
}

namespace {

// Names in messages: a well-formed UTF-8 name becomes code page 866 (and so comes back whole in
// the message's UTF-8), other names keep their bytes.
TEST(Cp866Name, Utf8NamesComeThroughMessagesAsTheyAre) {
  for (const std::string name : {"плата.det", "board", "dir/Схема 1.pin"})
    EXPECT_EQ(Utf8(Cp866Name(name)), name) << name;
  EXPECT_EQ(Cp866Name("\x8F\xAB\xA0\xE2\xA0"), "\x8F\xAB\xA0\xE2\xA0");  // not UTF-8: as it is
  EXPECT_EQ(Cp866Name("a\xD0"), "a\xD0");                                // cut sequence
  EXPECT_EQ(Cp866Name("€.pin"), "?.pin");  // no such character in the code page
}

}  // namespace
