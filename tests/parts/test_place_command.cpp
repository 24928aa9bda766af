// kelmo-export parts and place as processes: the listing, a part added to a scheme's files with
// the editor's save (read back by the loader), and the refusals that leave the files as they were.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "parts/parts.h"
#include "tests/common/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the export program through the shell and judges it by its exit code, its merged output and
// the files it leaves. Export does the run, while Files and Entries look at the scheme's three
// files and at strays beside them. Placements in one test pile up in the same scheme "b", so the
// expected pad and part indexes depend on the order of the runs. The refusal checks compare a
// snapshot from before a run with one from after it, and the snapshot is retaken once the files
// change on purpose.
struct Outcome {
  int code = -1;
  std::string out;
};

// Runs kelmo-export with `args` (shell words) in `dir`, with the user's parts in dir/user; the
// standard error joins the output.
Outcome Export(const fs::path& dir, const std::string& args) {
  // `args` goes in unquoted so that the shell splits it and honours quotes inside it, as in --ref
  // 'A B'. The cd lets the bare name b resolve inside `dir`.
  const std::string cmd = "cd '" + dir.string() + "' && XDG_DATA_HOME='" + dir.string() +
                          "/user' KELMO_FOOTPRINTS= " KELMO_BINARY_DIR "/bin/kelmo-export " + args +
                          " 2>&1";
  Outcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  // The pipe is drained to its end before pclose, as a child still writing could otherwise block
  // or be cut short.
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  // This is the shell's status: it passes on the exit code of the program, or that of cd if cd
  // fails.
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Files(const fs::path& dir) {
  std::string all;
  // The bar marks where a file ends, so bytes moved from one file to the next still change the
  // result.
  for (const char* ext : {".pin", ".lin", ".det"}) all += Slurp(dir / (std::string("b") + ext)) + "|";
  return all;
}

size_t Entries(const fs::path& dir) {
  size_t n = 0;
  // The "user" directory belongs to the parts set up for Export, not to the scheme.
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename() != "user";
  return n;
}

TEST(PlaceCommand, AddsThePartWithTheEditorsSave) {
  kit::ScratchDir dir("place");
  ASSERT_TRUE(dir.ok());
  Outcome r = Export(dir.path(), "place b DIP8 10 20");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("detail 0  U1 DIP8"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pad 4  pin 5  17.620 27.620  kind 1"), std::string::npos) << r.out;
  r = Export(dir.path(), "place --rotate 90 --mirror --ref R9 b.pin AXIAL0.4 30 5");
  ASSERT_EQ(r.code, 0) << r.out;
  r = Export(dir.path(), "place b PINHDR1x2 0 0");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("drill 1.00 mm"), std::string::npos) << r.out;
  EXPECT_EQ(Entries(dir.path()), 3u) << "the save left a file behind";

  const LoadedScheme got = LoadScheme((dir.path() / "b").string());
  ASSERT_FALSE(got.fault) << got.fault.text;
  const Scheme& s = got.scheme;
  EXPECT_EQ(s.det[0].rem.str(), "U1 DIP8");
  EXPECT_EQ(s.det[1].rem.str(), "R9 AXIAL0.4");
  EXPECT_EQ(s.det[2].rem.str(), "J1 PINHDR1x2");
  EXPECT_EQ(s.det[3].pin[0], NoPin);
  EXPECT_EQ(s.pin[8].x, 30.0f);  // AXIAL0.4 turned and mirrored: pin 2 straight above pin 1
  EXPECT_EQ(s.pin[9].x, 30.0f);
  // 0.4 inch is 10.16 mm, so pin 2 lands at 5 - 10.16 = -5.16, narrowed to float like the stored
  // value.
  EXPECT_EQ(s.pin[9].y, static_cast<float>(5 - 10.16));
  // Pads run on across parts: DIP8 takes 0 to 7, AXIAL0.4 takes 8 and 9, PINHDR1x2 takes 10 and
  // 11, so the end mark is at 12.
  EXPECT_EQ(s.pin[12].p, kPadEnd);
  EXPECT_EQ(s.det[1].pin[1], 9);
}

TEST(PlaceCommand, RefusalsLeaveTheFilesAsTheyWere) {
  kit::ScratchDir dir("place");
  ASSERT_TRUE(dir.ok());
  ASSERT_EQ(Export(dir.path(), "place b DIP40 0 0").code, 0);
  const std::string before = Files(dir.path());
  struct Case {
    const char* args;
    int code;
    const char* says;
  };
  // Code 2 goes with a bad command line, code 1 with a well-formed one whose part or reference is
  // refused.
  const Case cases[] = {
      {"place b NOSUCH 0 0", 1, "NOSUCH"},
      {"place b PINHDR2x20 1e30 0", 2, "X and Y"},
      {"place --rotate 45 b DIP8 0 0", 2, "--rotate"},
      {"place b DIP8 0", 2, "needs"},
      {"place --bogus b DIP8 0 0", 2, "--bogus"},
      {"place --ref 'A B' b DIP8 0 0", 1, "A B"},
  };
  for (const Case& c : cases) {
    const Outcome r = Export(dir.path(), c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(Files(dir.path()), before) << c.args;
  }
  {  // the scheme open in an editor: its lock held, the part refused and the holder named
    // `held` lives only to the end of this block, because the 29 placements below need the lock
    // themselves.
    const SchemeLockResult held = LockScheme((dir.path() / "b").string(), "kelmo");
    ASSERT_TRUE(held);
    const Outcome r = Export(dir.path(), "place b DIP8 0 0");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("kelmo, pid"), std::string::npos) << r.out;
    EXPECT_EQ(Files(dir.path()), before);
  }
  // Full: 29 more DIP40s fill the pads (30 x 40 = 1200); the next is refused.
  for (int k = 0; k < 29; ++k) ASSERT_EQ(Export(dir.path(), "place b DIP40 0 0").code, 0);
  const std::string full = Files(dir.path());
  Outcome r = Export(dir.path(), "place b LED3 0 0");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("1200"), std::string::npos) << r.out;
  EXPECT_EQ(Files(dir.path()), full);
  // Damaged: a pad file cut inside a record.
  fs::resize_file(dir.path() / "b.pin", 13);
  // Taken after the cut, so the comparison shows that the refused run neither repairs nor rewrites
  // the damaged file.
  const std::string damaged = Files(dir.path());
  r = Export(dir.path(), "place b LED3 0 0");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(Files(dir.path()), damaged);
  EXPECT_EQ(Entries(dir.path()), 3u);
}

TEST(PartsCommand, ListsNamePinsAndOrigin) {
  kit::ScratchDir dir("parts");
  ASSERT_TRUE(dir.ok());
  fs::create_directories(dir.path() / "user/kelmo/parts");
  // The temporary stream closes at the end of this statement, so the file is complete before
  // Export reads it.
  std::ofstream(dir.path() / "user/kelmo/parts/my.parts") << "part DIP8\nprefix U\nrow 8 0 0 2.54 0\n";
  Outcome r = Export(dir.path(), "parts 'DIP8*'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("DIP8                                       8  user  "), std::string::npos) << r.out;
  r = Export(dir.path(), "parts tact");
  EXPECT_NE(r.out.find("TACT6                                      4  built-in  "), std::string::npos) << r.out;
  EXPECT_EQ(Export(dir.path(), "parts NoSuchPartAnywhere").code, 1);
  EXPECT_EQ(Export(dir.path(), "parts a b").code, 2);
}

}  // namespace
