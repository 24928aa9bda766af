// `kelmo-export check` as a user runs it: the report and the exit code for a clean board, a board
// with a fault, the limits taken from the options, the JSON document as jq reads it, and the
// usage errors and unreadable schemes.
#include <gtest/gtest.h>

#include <string>

#include "tests/shell/shell_test_util.h"

using namespace shelltest;

namespace {

const std::string kExport = std::string(KELMO_BINARY_DIR) + "/bin/kelmo-export";

class CheckCli : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = ScratchDir("check-cli");
    // "clean": two nets far apart. "near": a side-0 track 0.3 mm from a pad of another net.
    WriteScheme(
        dir / "clean",
        {{10, 10, kPadRound}, {15, 10, kPadSquare}, {10, 15, kPadRound}, {15, 15, kPadRoundLarge}},
        {{0, 1, kTrackSide0}, {2, 3, kTrackSide1}}, {});
    WriteScheme(
        dir / "near",
        {{10, 10, kPadRound}, {20, 10, kPadRound}, {15, 11.4f, kPadRound}, {15, 20, kPadRound}},
        {{0, 1, kTrackSide0}, {2, 3, kTrackSide1}},
        {{{2, 3}, "\xE0\xA5\xA7\xA8\xE1\xE2\xAE\xE0 R7"}});  // "резистор R7"
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
  // Runs a shell command line in dir, standard error with standard output.
  RunResult Sh(const std::string& line) {
    return RunIn(dir, {"-c", line + " 2>&1"}, {}, 60, "/bin/sh");
  }
  RunResult Check(const std::string& args) { return Sh(kExport + " check " + args); }
};

TEST_F(CheckCli, ReportsAndExitCodes) {
  RunResult r = Check("clean");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "профиль: home\nошибок: 0, предупреждений: 0\n");

  const std::string fault =
      "ошибка: зазор, сторона 0, 15.000 10.400 мм; площадки 2 (резистор R7); дорожки 0; зазор "
      "0.300 мм < 0.400\n";
  r = Check("near");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "профиль: home\n" + fault + "ошибок: 1, предупреждений: 0\n");
  // The gap asked for follows --clearance unless --min-gap is given.
  r = Check("--clearance 0.25 near");
  EXPECT_EQ(r.code, 0) << r.out;
  r = Check("--clearance 0.25 --min-gap 0.35 near");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("зазор 0.300 мм < 0.350"), std::string::npos) << r.out;
  // The track width is the export's: narrower tracks leave a wider gap.
  r = Check("--track-width 0.3 near");
  EXPECT_EQ(r.code, 0) << r.out;
  // The ring asked for: 0.85 - 0.4 = 0.45 mm around the small drill.
  r = Check("--min-ring 0.5 clean");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("ошибка: поясок, 10.000 10.000 мм; площадки 0; поясок 0.450 мм < 0.500"),
            std::string::npos)
      << r.out;
}

TEST_F(CheckCli, JsonIsOneDocumentThatJqReads) {
  if (std::system("command -v jq >/dev/null 2>&1") != 0) GTEST_SKIP() << "jq is not installed";
  RunResult r = Sh(kExport +
                   " check --json near > near.json; echo $?; jq -r "
                   "'[.errors, .warnings, (.violations | length), .violations[0].kind, "
                   ".violations[0].side, .violations[0].x, .violations[0].y, "
                   ".violations[0].pads[0].index, .violations[0].pads[0].comment, "
                   ".violations[0].tracks[0]] | map(tostring) | join(\"|\")' near.json");
  EXPECT_EQ(r.out, "1\n1|0|1|clearance|0|15|10.4|2|резистор R7|0\n");
  r = Sh(kExport + " check --json clean | jq -c '[.errors, .warnings, .violations]'");
  EXPECT_EQ(r.out, "[0,0,[]]\n");
  // A comment with the characters JSON escapes (a quote, a backslash, a tab) reads back whole.
  WriteScheme(dir / "odd", {{10, 10, kPadRound}}, {}, {{{0}, "R1 \"x\"\\y\tz"}});
  r = Sh(kExport +
         " check --json odd | jq -r '.violations[0] | [.kind, .pads[0].comment] | @json'");
  EXPECT_EQ(r.out, "[\"unconnected-pad\",\"R1 \\\"x\\\"\\\\y\\tz\"]\n");
}

TEST_F(CheckCli, UsageErrorsAndUnreadableSchemesEndWithTwo) {
  for (const char* args :
       {"", "clean near", "--min-gap 0 clean", "--min-ring x clean", "--min-gap -1 clean",
        "--json=1 clean", "--frobnicate clean", "--drill 2 clean", "missing"}) {
    const RunResult r = Check(args);
    EXPECT_EQ(r.code, 2) << args << ": " << r.out;
    EXPECT_NE(r.out.find("kelmo-export check"), std::string::npos) << args << ": " << r.out;
  }
  WriteFile(dir / "cut.pin", std::string(13, '\x01'));  // cut inside its second record
  RunResult r = Check("cut");
  EXPECT_EQ(r.code, 2) << r.out;
  r = Check("--help");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("--min-gap"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--json"), std::string::npos) << r.out;
}

}  // namespace
