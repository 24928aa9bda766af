// The command line of every program: --help and --version answer on standard output with exit
// code 0 and start nothing else; an unknown option or a refused name gives one line on standard
// error and exit code 2; a scheme named by one of its files opens the scheme.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "tests/shell/shell_test_util.h"

using namespace shelltest;

namespace {

struct Case {
  std::vector<std::string> args;
  int code;
  std::string out;  // standard output starts with this ("" = must be empty)
  std::string err;  // standard error starts with this ("" = must be empty); one line when set
};

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> v;
  std::stringstream ss(s);
  for (std::string l; std::getline(ss, l);) v.push_back(l);
  return v;
}

// Runs `program` with each case in a scratch directory of its own, headless and without a script.
void RunTable(const std::string& program, const std::vector<Case>& cases) {
  const std::string exe = std::string(KELMO_BINARY_DIR) + "/bin/" + program;
  ASSERT_TRUE(fs::exists(exe)) << exe;
  for (const Case& c : cases) {
    std::string shown = program;
    for (const auto& a : c.args) shown += " " + a;
    const fs::path dir = ScratchDir("options");
    std::vector<std::string> argv = {"-c", "exec \"$0\" \"$@\" 2>stderr.txt", exe};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult res =
        RunIn(dir, argv, {{"KELMO_HOST", "headless"}, {"KELMO_SCRIPT", ""}, {"DISPLAY", ""},
                          {"WAYLAND_DISPLAY", ""}},
              60, "sh");
    const std::string err = ReadFile(dir / "stderr.txt");
    EXPECT_EQ(res.code, c.code) << shown << "\n" << res.out << err;
    if (c.out.empty()) {
      EXPECT_EQ(res.out, "") << shown;
    } else {
      EXPECT_TRUE(res.out.starts_with(c.out)) << shown << ": " << res.out;
    }
    if (c.err.empty()) {
      EXPECT_EQ(err, "") << shown;
    } else {
      EXPECT_TRUE(err.starts_with(c.err)) << shown << ": " << err;
      EXPECT_EQ(Lines(err).size(), 1u) << shown << ": " << err;
      EXPECT_NE(err.find("; usage: " + program), std::string::npos) << shown << ": " << err;
    }
    // An answer from the command line alone never starts the library (it would write its log).
    EXPECT_FALSE(fs::exists(dir / "Quarlin.log")) << shown;
    fs::remove_all(dir);
  }
}

const std::string kVersion = KELMO_VERSION;

std::vector<Case> EditorCases(const std::string& p) {
  const std::string unknown = p + ": unknown option ";
  const std::string dash = p + ": a scheme name may not begin with '-'";
  return {
      {{"--help"}, 0, "Usage: " + p + " [OPTION]... NAME [P]\n", ""},
      {{"-h"}, 0, "Usage: " + p + " ", ""},
      {{"--help", "board"}, 0, "Usage: " + p + " ", ""},
      {{"--version"}, 0, p + " " + kVersion + "\n", ""},
      {{"-V"}, 0, p + " " + kVersion + "\n", ""},
      {{"--vers"}, 0, p + " " + kVersion + "\n", ""},  // a unique abbreviation
      {{"--bogus"}, 2, "", unknown + "'--bogus'"},
      {{"--help=yes"}, 2, "", unknown + "'--help=yes'"},
      {{"-x"}, 2, "", unknown + "'-x'"},
      {{"-xh"}, 2, "", unknown + "'-x'"},
      {{"-q", "board"}, 2, "", unknown + "'-q'"},
      {{"-"}, 2, "", dash},
      {{"--", "-board"}, 2, "", dash},
      {{"--", "-"}, 2, "", dash},
  };
}

TEST(Options, Kelmo) { RunTable("kelmo", EditorCases("kelmo")); }
TEST(Options, Kelmo1) { RunTable("kelmo1", EditorCases("kelmo1")); }

TEST(Options, Prn2Png) {
  const std::string unknown = "prn2png: unknown option ";
  RunTable("prn2png", {
                          {{"--help"}, 0, "Usage: prn2png [OPTION]... JOB PNG\n", ""},
                          {{"-h"}, 0, "Usage: prn2png ", ""},
                          {{"--version"}, 0, "prn2png " + kVersion + "\n", ""},
                          {{"-V"}, 0, "prn2png " + kVersion + "\n", ""},
                          {{"--bogus"}, 2, "", unknown + "'--bogus'"},
                          {{"-x", "a", "b"}, 2, "", unknown + "'-x'"},
                          {{}, 2, "", "prn2png: needs two files"},
                          {{"a"}, 2, "", "prn2png: needs two files"},
                          {{"a", "b", "c"}, 2, "", "prn2png: needs two files"},
                      });
}

// The manufacturing outputs: options of the program and of each subcommand.
TEST(Options, KelmoExport) {
  const std::string p = "kelmo-export";
  const std::string dash = ": a scheme name may not begin with '-'";
  RunTable(p, {
                  {{"--help"}, 0, "Usage: kelmo-export COMMAND [OPTION]... SCHEME", ""},
                  {{"-h"}, 0, "Usage: kelmo-export COMMAND ", ""},
                  {{"--version"}, 0, p + " " + kVersion + "\n", ""},
                  {{"-V"}, 0, p + " " + kVersion + "\n", ""},
                  {{}, 2, "", p + ": needs a command"},
                  {{"--bogus"}, 2, "", p + ": unknown command '--bogus'"},
                  {{"frob", "board"}, 2, "", p + ": unknown command 'frob'"},
                  {{"gerber", "--help"}, 0, "Usage: kelmo-export gerber [OPTION]... SCHEME OUTDIR\n", ""},
                  {{"gerber", "--version"}, 0, p + " " + kVersion + "\n", ""},
                  {{"gerber", "--bogus", "b", "o"}, 2, "", p + " gerber: unknown option '--bogus'"},
                  {{"gerber", "board"}, 2, "", p + " gerber: needs SCHEME OUTDIR"},
                  {{"gerber", "--", "-board", "out"}, 2, "", p + " gerber" + dash},
                  {{"gerber", "-", "out"}, 2, "", p + " gerber" + dash},
                  {{"check", "--help"}, 0, "Usage: kelmo-export check [OPTION]... SCHEME\n", ""},
                  {{"check", "--bogus", "b"}, 2, "", p + " check: unknown option '--bogus'"},
                  {{"check", "--", "-board"}, 2, "", p + " check" + dash},
              });
}

// kelmo-export runs its artwork subcommand as ../libexec/kelmo/kelmo-artwork and loads neither cairo
// nor libzip at its start (they come with that program and with the first zip). A copy without
// that program beside it still does the rest, and its artwork fails with exit code 2, naming the
// program it looked for.
TEST(Options, KelmoExportArtworkIsItsOwnProgram) {
  const std::string exe = std::string(KELMO_BINARY_DIR) + "/bin/kelmo-export";
  ASSERT_TRUE(fs::exists(std::string(KELMO_BINARY_DIR) + "/libexec/kelmo/kelmo-artwork"));
  const fs::path dir = ScratchDir("options");
  const RunResult libs = RunIn(dir, {"-c", "ldd \"$0\"", exe}, {}, 60, "sh");
  EXPECT_EQ(libs.code, 0) << libs.out;
  EXPECT_EQ(libs.out.find("libcairo"), std::string::npos) << libs.out;
  EXPECT_EQ(libs.out.find("libzip"), std::string::npos) << libs.out;
  fs::create_directories(dir / "bin");
  fs::copy_file(exe, dir / "bin/kelmo-export");
  const std::map<std::string, std::string> env = {{"KELMO_HOST", "headless"}, {"LANGUAGE", "en"}};
  const RunResult help = RunIn(dir, {"gerber", "--help"}, env, 60, (dir / "bin/kelmo-export").string());
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: kelmo-export gerber")) << help.out;
  const RunResult art = RunIn(dir, {"-c", "exec \"$0\" artwork board board.pdf 2>stderr.txt", (dir / "bin/kelmo-export").string()},
                              env, 60, "sh");
  EXPECT_EQ(art.code, 2);
  const std::string err = ReadFile(dir / "stderr.txt");
  EXPECT_TRUE(err.starts_with("kelmo-export artwork: " + (dir / "bin").string() + "/../libexec/kelmo/kelmo-artwork: "))
      << err;
}

// Without any parameter the editor keeps its own answer: the message on standard output after
// the graphics mode closed, exit code 0.
TEST(Options, KelmoWithoutParametersKeepsItsMessage) {
  const fs::path dir = ScratchDir("options");
  const RunResult r = RunIn(dir, {}, {{"KELMO_HOST", "headless"}, {"KELMO_SCRIPT", ""},
                                      {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.starts_with("Не указано обязательное имя схемы.\n")) << r.out;
  fs::remove_all(dir);
}

// Options end at the scheme name: what follows it are the program's parameters, whatever they
// look like (the second one draws the cursor's trail).
TEST(Options, OptionsEndAtTheSchemeName) {
  const struct {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> params;
  } cases[] = {
      {{"board", "-q"}, -1, {"board", "-q"}},
      {{"board", "X", "-V"}, -1, {"board", "X", "-V"}},
      {{"board", "--help"}, -1, {"board", "--help"}},
      {{"board.pin", "--", "x"}, -1, {"board", "--", "x"}},
      {{"--", "board", "-h"}, -1, {"board", "-h"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"kelmo"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    EXPECT_EQ(KelmoCommandLine("kelmo", static_cast<int>(words.size()), argv.data()), c.code)
        << words[1];
    EXPECT_EQ(rt.args, c.params) << words[1];
  }
  rt.args.clear();
}

// --new: a fresh scheme boardN in the folder Kelmo of the documents folder (made when missing),
// the first N of which no file is there, its name in the message strip; with a NAME it opens
// that scheme; without a home it ends with 1.
TEST(Options, NewOpensAFreshSchemeInTheDocumentsFolder) {
  const fs::path dir = ScratchDir("options");
  const fs::path home = dir / "home", docs = home / "Мои документы", kelmo = docs / "Kelmo";
  fs::create_directories(home / "cfg");
  WriteFile(home / "cfg" / "user-dirs.dirs",
            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Мои документы\"\n");
  const std::map<std::string, std::string> env = {
      {"KELMO_HOST", "headless"},         {"KELMO_SCRIPT", (dir / "script.txt").string()},
      {"HOME", home.string()},            {"XDG_CONFIG_HOME", (home / "cfg").string()},
      {"XDG_DOCUMENTS_DIR", ""},          {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  WriteFile(dir / "script.txt", "wait 300\nshot strip.png\nkey s\nwait 300\nquit\n");

  RunResult r = RunIn(dir, {"--new"}, env);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(fs::exists(kelmo / "board1.pin")) << "the folder made, the scheme saved there";
  fs::remove(kelmo / "board1.pin");
  fs::remove(kelmo / "board1.lin");  // board1.det alone still takes the name
  r = RunIn(dir, {"--new"}, env);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(fs::exists(kelmo / "board2.pin"));
  const std::string strip =
      "\xFF" "3" + Cp866("Новая схема: ") + Cp866((kelmo / "board2").string());
  EXPECT_EQ(TextDiff(ReadPng(kelmo / "strip.png"), 20, kMaxY - 110, strip, M), "");

  r = RunIn(dir, {"--new", "mine"}, env);  // as the desktop entry passes a file
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir / "mine.pin"));
  EXPECT_FALSE(fs::exists(kelmo / "board3.pin"));

  std::map<std::string, std::string> homeless = env;
  homeless["HOME"] = "";
  r = RunIn(dir, {"--new"}, homeless);
  EXPECT_EQ(r.code, 1);
  fs::remove_all(dir);
}

TEST(SchemeName, AFileOfTheSchemeNamesTheScheme) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"board", "board"},         {"board.pin", "board"},     {"board.lin", "board"},
      {"board.det", "board"},     {"dir/board.pin", "dir/board"}, {"a.pin.det", "a.pin"},
      {"board.PIN", "board.PIN"}, {"board.prn", "board.prn"}, {"board.pin2", "board.pin2"},
      {".pin", ".pin"},           {"dir/.lin", "dir/.lin"},   {"pin", "pin"},
  };
  for (const auto& [arg, name] : cases) EXPECT_EQ(SchemeNameOf(arg), name) << arg;
}

// Started as "demo.pin", the editor edits the scheme demo: a pad added and saved lands in demo.pin
// beside the pads it had, and no demo.pin.pin is made.
TEST(SchemeName, OpeningAFileOfTheSchemeEditsTheScheme) {
  const fs::path dir = ScratchDir("options");
  CopyDemo(dir);
  const std::string before = ReadFile(dir / "demo.pin");
  const RunResult r = RunScript(
      dir, {"demo.pin"}, "wait 300\nmove 700 500\nwait 100\nkey p\nwait 300\nkey s\nwait 300\nquit\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(fs::exists(dir / "demo.pin.pin"));
  const std::string after = ReadFile(dir / "demo.pin");
  EXPECT_EQ(after.size(), before.size() + 9);  // one 9-byte pad record more
  EXPECT_EQ(after.substr(0, before.size() - 9), before.substr(0, before.size() - 9));
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
