// The language of the texts: which catalogue the environment chooses, and the look-up of a text
// in the built English catalogue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/runtime.h"
#include "tests/common/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct Env {
  const char* language;
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  const char* want;  // "" = the program's own (Russian) texts
};

TEST(Language, TheEnvironmentChoosesOwnTextsEnglishOrAnExistingCatalogue) {
  // A catalogue directory with English and German.
  const fs::path dir = kit::MakeScratchDir("locale");
  ASSERT_FALSE(dir.empty());
  for (const char* l : {"en", "de"}) {
    fs::create_directories(dir / l / "LC_MESSAGES");
    std::ofstream(dir / l / "LC_MESSAGES" / "kelmo.mo") << "x";
  }
  fs::create_directories(dir / "fr" / "LC_MESSAGES" / "kelmo.mo");  // a directory is no catalogue
  const Env cases[] = {
      {nullptr, nullptr, nullptr, nullptr, ""},  // nothing set: the C locale
      {"", "", "", "", ""},
      {nullptr, nullptr, nullptr, "C", ""},
      {nullptr, nullptr, nullptr, "C.UTF-8", ""},
      {nullptr, nullptr, nullptr, "POSIX", ""},
      {nullptr, nullptr, nullptr, "ru_RU.UTF-8", ""},
      {nullptr, nullptr, nullptr, "ru", ""},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", "en"},
      {nullptr, nullptr, nullptr, "en_GB", "en"},
      {nullptr, nullptr, nullptr, "de_AT.UTF-8@euro", "de"},  // de_AT falls back to de
      {nullptr, nullptr, nullptr, "fr_FR.UTF-8", "en"},  // no French catalogue: English
      {nullptr, nullptr, nullptr, "ja_JP.eucJP", "en"},
      {nullptr, nullptr, nullptr, "russian", "en"},  // not a language code
      // LC_ALL before LC_MESSAGES before LANG
      {nullptr, "C", "de_DE", "de_DE", ""},
      {nullptr, "de_DE", "ru_RU", "ru_RU", "de"},
      {nullptr, nullptr, "ru_RU.UTF-8", "en_US.UTF-8", ""},
      {nullptr, nullptr, "en_US.UTF-8", "ru_RU.UTF-8", "en"},
      // LANGUAGE, a list tried in order, outside the C locale only
      {"ru", nullptr, nullptr, "de_DE.UTF-8", ""},
      {"fr:de:en", nullptr, nullptr, "en_US.UTF-8", "de"},
      {"fr:ru:en", nullptr, nullptr, "en_US.UTF-8", ""},
      {"fr", nullptr, nullptr, "en_US.UTF-8", "en"},
      {"::de", nullptr, nullptr, "en_US.UTF-8", "de"},
      {"en", nullptr, nullptr, "C", ""},
      {"en", "POSIX", nullptr, "en_US.UTF-8", ""},
  };
  for (const Env& e : cases) {
    auto s = [](const char* v) { return v == nullptr ? std::string("unset") : '"' + std::string(v) + '"'; };
    EXPECT_EQ(ChooseLanguage(e.language, e.lcAll, e.lcMessages, e.lang, dir.string()), e.want)
        << "LANGUAGE=" << s(e.language) << " LC_ALL=" << s(e.lcAll)
        << " LC_MESSAGES=" << s(e.lcMessages) << " LANG=" << s(e.lang);
  }
  fs::remove_all(dir);
}

// Back to the program's own texts at the end of each test.
class LanguageSet : public ::testing::Test {
 protected:
  void TearDown() override { SetLanguage("", LocaleDir()); }
};

TEST_F(LanguageSet, TextsComeFromTheBuiltCatalogueForTheScreenInCodePage866AndAsUtf8) {
  ASSERT_TRUE(fs::exists(LocaleDir() + "/en/LC_MESSAGES/kelmo.mo")) << LocaleDir();
  const char* was = std::getenv("LANGUAGE");
  const std::string language = was == nullptr ? "(unset)" : was;
  EXPECT_EQ(Tr("Масштаб"), Cp866("Масштаб"));
  EXPECT_EQ(TrUtf8("замыкание"), "замыкание");
  SetLanguage("en", LocaleDir());
  EXPECT_EQ(Language(), "en");
  EXPECT_EQ(Tr("Масштаб"), "Zoom");
  EXPECT_EQ(TrUtf8("замыкание"), "short");
  EXPECT_EQ(Tr("Сетка 1.25"), "Grid 1.25");
  // A text the catalogue lacks comes back as it is, in the destination's encoding.
  EXPECT_EQ(Tr("нет такого текста"), Cp866("нет такого текста"));
  EXPECT_EQ(TrUtf8("нет такого текста"), "нет такого текста");
  // The empty text stays empty (the catalogue's header is not a text).
  EXPECT_EQ(Tr(""), "");
  EXPECT_EQ(TrUtf8(""), "");
  // Numbers are still written with a point: only the messages' category is set.
  EXPECT_EQ(std::to_string(1.5).substr(0, 3), "1.5");
  SetLanguage("", LocaleDir());
  EXPECT_EQ(Tr("Масштаб"), Cp866("Масштаб"));
  // The environment the programs this one starts see is as it was.
  const char* now = std::getenv("LANGUAGE");
  EXPECT_EQ(now == nullptr ? "(unset)" : now, language);
}

}  // namespace
