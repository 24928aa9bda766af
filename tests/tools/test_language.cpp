// The English catalogue against the sources: it passes msgfmt --check, every Russian text of the
// program is given to the translation call, and every such text has an English translation; the
// reports of kelmo-export in English hold no Cyrillic letter, in Russian they are as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "tests/shell/shell_test_util.h"

using namespace shelltest;

namespace {

bool Have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// A Cyrillic letter (U+0400..U+04FF) in UTF-8 text.
bool HasCyrillic(const std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
    if (a >= 0xD0 && a <= 0xD3 && b >= 0x80 && b <= 0xBF) return true;
  }
  return false;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

// The messages of a .pot file (written unwrapped): message id -> where the sources have it.
std::map<std::string, std::string> Messages(const fs::path& pot) {
  std::map<std::string, std::string> m;
  std::istringstream in(ReadFile(pot));
  std::string where;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#: ", 0) == 0) where += (where.empty() ? "" : " ") + line.substr(3);
    if (line.rfind("msgid \"", 0) == 0 && line.size() >= 8) {
      const std::string id = Unescape(line.substr(7, line.size() - 8));
      if (!id.empty()) m[id] = where;
      where.clear();
    }
  }
  return m;
}

// The program's sources; the example's maker (its detail comments are the example's data) and
// the library's demo are not the program.
std::string Sources() {
  return "cd '" + std::string(KELMO_SOURCE_DIR) +
         "' && find platform quarlin board view shell cam art drc parts netlist tools "
         "\\( -name '*.cpp' -o -name '*.h' \\) ! -name mkexample.cpp ! -name qdemo.cpp 2>/dev/null | "
         "LC_ALL=C sort";
}

class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* t : {"xgettext", "msgfmt"})
      if (!Have(t)) GTEST_SKIP() << t << " is not installed (apt-get install gettext)";
    dir = ScratchDir("catalogue");
  }
  void TearDown() override {
    SetLanguage("", LocaleDir());
    if (!dir.empty()) fs::remove_all(dir);
  }
  // xgettext over the sources with these options into dir/name, unwrapped.
  fs::path Extract(const std::string& name, const std::string& options) {
    const fs::path out = dir / name;
    const std::string cmd = Sources() + " | xargs xgettext --from-code=UTF-8 --language=C++ " +
                            options + " --no-wrap -o '" + out.string() + "' 2>'" + (dir / "xgettext.txt").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd << "\n" << ReadFile(dir / "xgettext.txt");
    return out;
  }
  fs::path dir;
};

TEST_F(Catalogue, EveryCatalogueOfPoPassesMsgfmtCheck) {
  const std::string po = std::string(KELMO_SOURCE_DIR) + "/po/";
  std::istringstream langs(ReadFile(po + "LINGUAS"));
  int n = 0;
  for (std::string l; langs >> l;) {
    const std::string cmd = "msgfmt --check --statistics -o /dev/null '" + po + l + ".po' 2>'" +
                            (dir / "out.txt").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadFile(dir / "out.txt");
    // No untranslated and no fuzzy entries.
    const std::string stats = ReadFile(dir / "out.txt");
    EXPECT_EQ(stats.find("untranslated"), std::string::npos) << l << ": " << stats;
    EXPECT_EQ(stats.find("fuzzy"), std::string::npos) << l << ": " << stats;
    ++n;
  }
  EXPECT_GE(n, 1) << "po/LINGUAS names no catalogue";
}

TEST_F(Catalogue, EveryRussianTextOfTheSourcesReachesTheEnglishCatalogue) {
  const auto marked = Messages(Extract("marked.pot", "--keyword= --keyword=Tr --keyword=TrUtf8 --keyword=N_"));
  const auto all = Messages(Extract("all.pot", "--extract-all"));
  ASSERT_GT(marked.size(), 100u);
  std::string unmarked, untranslated;
  for (const auto& [id, where] : all)
    if (HasCyrillic(id) && marked.count(id) == 0) unmarked += "  " + where + ": \"" + id + "\"\n";
  SetLanguage("en", LocaleDir());
  for (const auto& [id, where] : marked)
    if (HasCyrillic(TrUtf8(id.c_str()))) untranslated += "  msgid \"" + id + "\"  (" + where + ")\n";
  EXPECT_TRUE(unmarked.empty()) << "Russian texts not given to Tr, TrUtf8 or N_ (they would stay Russian "
                             "in English):\n"
                          << unmarked;
  EXPECT_TRUE(untranslated.empty()) << "texts without an English translation in po/en.po (run "
                                 "scripts/po-update, translate, rebuild):\n"
                              << untranslated;
}

// A scheme with a finding of each kind the check reports on its own, and export warnings.
void WriteFaultyScheme(const fs::path& base) {
  WriteScheme(base,
              {{10, 10, kPadRound}, {11, 10, kPadRound},    // 0, 1: a short
               {20, 10, kPadRound}, {30, 10, kPadPoint1},   // 2, 3: side conflict
               {40, 10, kPadRound},                         // 4: lone pad
               {10, 20, kPadRound}, {20, 20, kPadRound},    // 5, 6: neutral link, twice
               {10.5f, 10, kPadFill0}, {200, 200, kPadFill1},  // fill in copper, far out
               {20, 30, kPadRound}},
              {{0, 2, kTrackSide0}, {1, 9, kTrackSide1}, {2, 3, kTrackSide0}, {5, 6, kTrackNeutral},
               {6, 5, kTrackNeutral}},
              {{{5, 6}, ""}});
}

TEST(ExportLanguage, ReportsAndWarningsInEnglishHoldNoCyrillicAndStayRussianOtherwise) {
  const fs::path dir = ScratchDir("export-lang");
  WriteFaultyScheme(dir / "b");
  const std::string exe = std::string(KELMO_BINARY_DIR) + "/bin/kelmo-export";
  auto run = [&](const std::string& lang, const std::vector<std::string>& args) {
    std::vector<std::string> a = {"-c", "exec \"$0\" \"$@\" 2>&1", exe};
    a.insert(a.end(), args.begin(), args.end());
    return RunIn(dir, a, {{"LANG", lang}, {"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}, 60,
                 "/bin/sh");
  };
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", "b"}, {"check", "--json", "b"}, {"gerber", "b", "out"},
        {"artwork", "b", "out/b.pdf"}, {"check", "missing"}, {"gerber", "b", "b.pin"}}) {
    std::string shown;
    for (const auto& a : args) shown += " " + a;
    const RunResult en = run("en_US.UTF-8", args);
    EXPECT_FALSE(HasCyrillic(en.out)) << "kelmo-export" << shown << ":\n" << en.out;
    const RunResult ru = run("ru_RU.UTF-8", args);
    EXPECT_EQ(ru.code, en.code) << shown;
    EXPECT_TRUE(HasCyrillic(ru.out)) << "kelmo-export" << shown << ":\n" << ru.out;
    EXPECT_EQ(run("C", args).out, ru.out) << shown;
  }
  const RunResult en = run("de_DE.UTF-8", {"check", "b"});
  for (const char* line : {"error: short, side 0", "error: side conflict", "warning: neutral link",
                           "warning: pad without tracks", "warning: double track", "errors: "})
    EXPECT_NE(en.out.find(line), std::string::npos) << line << " in\n" << en.out;
  fs::remove_all(dir);
}

}  // namespace
