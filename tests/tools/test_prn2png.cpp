// prn2png: a raster job as a 1-bit PNG at 300 dpi, and its refusals of malformed jobs.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/scratch_dir.h"
#include "tests/tools/png_picture.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using pngtest::Picture;
using pngtest::ReadPicture;

class Prn2Png : public ::testing::Test {
 protected:
  kit::ScratchDir scratch{"prn2png"};
  const fs::path dir = scratch.path();
  void SetUp() override { ASSERT_TRUE(scratch.ok()); }
  // Runs the tool on `job`; returns its exit code and fills `err` with its standard error.
  int Run(const std::string& job, std::string& err, const std::string& args = "job.prn out.png") {
    std::ofstream(dir / "job.prn", std::ios::binary) << job;
    const std::string cmd = "cd '" + dir.string() + "' && '" KELMO_BINARY_DIR "/bin/prn2png' " +
                            args + " 2> err.txt";
    const int st = std::system(cmd.c_str());
    std::ifstream in(dir / "err.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    err = ss.str();
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
};

const std::string kStart = "\x1B*r1A";

TEST_F(Prn2Png, RowsBecomeOneBitPixelsAt300Dpi) {
  // Header as the editor writes it; rows of 2, 0 and 1 bytes; page end and a reset after the end.
  const std::string job = std::string("\x1B&k0G\x1B&l8C\x1B&s0C\x1B*p+0Y\x1B*p0X\x1B*t300R\x1B*b0M") +
                          kStart + "\x1B*b2W\x81\x40" + "\x1B*b0W" + "\x1B*b1W\xF0" +
                          "\x1B*rbC\x0C\x0D\x0A\x1B" "E";
  std::string err;
  ASSERT_EQ(Run(job, err), 0) << err;
  Picture pic;
  ASSERT_TRUE(ReadPicture((dir / "out.png").string(), pic));
  EXPECT_EQ(pic.w, 16u);
  EXPECT_EQ(pic.h, 3u);
  EXPECT_EQ(pic.depth, 1);
  EXPECT_EQ(pic.colorType, PNG_COLOR_TYPE_GRAY);
  EXPECT_EQ(pic.resX, 11811u);
  EXPECT_EQ(pic.resY, 11811u);
  EXPECT_EQ(pic.unit, PNG_RESOLUTION_METER);
  std::string seen;
  for (png_uint_32 y = 0; y < pic.h; ++y) {
    for (png_uint_32 x = 0; x < pic.w; ++x) seen += pic.black(x, y) ? '#' : '.';
    seen += '\n';
  }
  EXPECT_EQ(seen,
            "#......#.#......\n"
            "................\n"
            "####............\n");
}

TEST_F(Prn2Png, MalformedJobsNameTheOffset) {
  struct Case {
    const char* what;
    std::string job;
    size_t offset;
  } cases[] = {
      {"row cut short", kStart + "\x1B*b4W\x01\x02"s, 5},
      // A row one byte short takes in the ESC of what follows: the fault is the row's.
      {"row one byte short before the end", kStart + "\x1B*b3W\x01\x02\x1B*rbC"s, 5},
      {"row one byte short before a row", kStart + "\x1B*b1W\x00\x1B*b3W\x01\x02\x1B*b1W\x00\x1B*rbC"s, 11},
      {"row one byte short at the end", kStart + "\x1B*b3W\x01\x02\x1B*rB"s, 5},
      {"count below the data", kStart + "\x1B*b1W\x01\x02\x1B*rbC"s, 11},
      {"count not a number", kStart + "\x1B*bxW\x1B*rbC", 5},
      {"unknown sequence in the raster", kStart + "\x1B*b1W\x00\x1B&l8C\x1B*rbC"s, 11},
      {"no end of raster", kStart + "\x1B*b1W\x00"s, 11},
      {"no start of raster", "\x1B&k0G", 5},
      {"text before the raster", "A" + kStart, 0},
      {"bytes after the end", kStart + "\x1B*b1W\x00\x1B*rbCX"s, 16},
      {"compressed rows", "\x1B*b2M" + kStart + "\x1B*rbC", 0},
      {"cut inside a sequence", "\x1B*t30", 0},
  };
  for (const Case& c : cases) {
    std::string err;
    fs::remove(dir / "out.png");
    EXPECT_EQ(Run(c.job, err), 1) << c.what;
    EXPECT_NE(err.find("offset " + std::to_string(c.offset) + ":"), std::string::npos)
        << c.what << ": " << err;
    EXPECT_FALSE(fs::exists(dir / "out.png")) << c.what;
  }
}

TEST_F(Prn2Png, EmptyJobAndBadCommandLineWriteNoPicture) {
  std::string err;
  EXPECT_EQ(Run(kStart + "\x1B*rbC\x0C\x0D\x0A", err), 1);
  EXPECT_NE(err.find("no raster dots"), std::string::npos) << err;
  EXPECT_EQ(Run(kStart + "\x1B*rbC", err, "job.prn"), 2);
  EXPECT_NE(err.find("usage"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "out.png"));
}

}  // namespace

namespace {

// A job without end (a device) is refused at a stated size, soon; the picture goes beside its name
// and is renamed over it, so a link under the name is replaced and its target left alone.
TEST_F(Prn2Png, AnEndlessJobIsRefusedAndALinkedPictureIsNotWrittenThrough) {
  std::string err;
  EXPECT_EQ(Run("", err, "/dev/zero out.png"), 1);
  EXPECT_NE(err.find("larger than 256 MB"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "out.png"));
  std::ofstream(dir / "target") << "someone else's";
  fs::create_symlink(dir / "target", dir / "out.png");
  ASSERT_EQ(Run(kStart + "\x1B*b1W\xF0\x1B*rbC", err), 0) << err;
  EXPECT_FALSE(fs::is_symlink(dir / "out.png"));
  std::ifstream t(dir / "target");
  std::string s;
  std::getline(t, s);
  EXPECT_EQ(s, "someone else's");
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().find(".tmp~") != std::string::npos;
  EXPECT_EQ(n, 0);
}

}  // namespace
