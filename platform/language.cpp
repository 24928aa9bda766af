// The language of the texts: the choice from the environment, and the look-up of a text in the
// chosen catalogue through the C library's gettext.
#include <libintl.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "platform/runtime.h"

namespace {

constexpr const char* kDomain = "kelmo";
std::string gLang;  // "" = the texts of the sources
int gGeneration = 0;  // counts the changes of language, for Tr's cache

bool Set(const char* v) { return v != nullptr && v[0] != '\0'; }

// "de_DE.UTF-8@euro" -> "de_DE"
std::string Bare(const std::string& name) {
  return name.substr(0, name.find_first_of(".@"));
}

bool IsOwn(const std::string& bare) {
  return bare == "C" || bare == "POSIX" || bare == "ru" || bare.rfind("ru_", 0) == 0;
}

bool HasCatalogue(const std::string& dir, const std::string& lang) {
  struct stat st{};
  const std::string mo = dir + "/" + lang + "/LC_MESSAGES/" + kDomain + ".mo";
  return ::stat(mo.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Lookup(const char* msgid) {
  // An empty id would give the catalogue's header.
  return gLang.empty() || msgid[0] == '\0' ? std::string(msgid) : std::string(dgettext(kDomain, msgid));
}

}  // namespace

std::string ChooseLanguage(const char* language, const char* lcAll, const char* lcMessages,
                           const char* lang, const std::string& localeDir) {
  // The locale of the messages, as the C library takes it; LANGUAGE counts only outside the C
  // locale, as GNU gettext has it.
  const char* locale = Set(lcAll) ? lcAll : Set(lcMessages) ? lcMessages : Set(lang) ? lang : "C";
  if (IsOwn(Bare(locale))) return "";
  const std::string list = Set(language) ? language : locale;
  size_t from = 0;
  while (from <= list.size()) {
    size_t to = list.find(':', from);
    if (to == std::string::npos) to = list.size();
    const std::string bare = Bare(list.substr(from, to - from));
    from = to + 1;
    if (bare.empty()) continue;
    if (IsOwn(bare)) return "";
    if (HasCatalogue(localeDir, bare)) return bare;
    const std::string ll = bare.substr(0, bare.find('_'));
    if (HasCatalogue(localeDir, ll)) return ll;
  }
  return "en";
}

void SetLanguage(const std::string& lang, const std::string& localeDir) {
  // LANGUAGE as the program found it, put back when the own texts are chosen again.
  static const std::string kLanguage = Set(std::getenv("LANGUAGE")) ? std::getenv("LANGUAGE") : "";
  gLang = lang;
  ++gGeneration;
  if (lang.empty()) {
    if (kLanguage.empty()) unsetenv("LANGUAGE");
    else setenv("LANGUAGE", kLanguage.c_str(), 1);
    return;
  }
  bindtextdomain(kDomain, localeDir.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
  // gettext finds the catalogue by LANGUAGE, which it reads only outside the C locale; only the
  // messages' category is set, so numbers are written as before.
  setenv("LANGUAGE", lang.c_str(), 1);
  if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) std::setlocale(LC_MESSAGES, "");
  // Tell gettext that its cached look-ups are stale (the catalogue may have changed).
  textdomain(kDomain);
}

void InitLanguage() {
  const std::string dir = LocaleDir();
  SetLanguage(ChooseLanguage(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                             std::getenv("LANG"), dir),
              dir);
}

std::string Language() { return gLang; }

std::string LocaleDir() {
#ifdef KELMO_DATADIR
  const std::string built = std::string(KELMO_DATADIR) + "/../locale";
  std::error_code ec;
  if (std::filesystem::is_directory(built, ec)) return built;
#endif
  const std::string dir = rt.progDir.empty() ? std::string(".") : rt.progDir;
  // A program of libexec/kelmo/ (kelmo-export's artwork) finds its prefix's share/ two levels up.
  const std::string inner = dir + "/../../share/locale";
  std::error_code fault;
  if (!std::filesystem::is_directory(dir + "/../share/locale", fault) && std::filesystem::is_directory(inner, fault))
    return inner;
  return dir + "/../share/locale";
}

// The screen redraws its counters and labels often: each text is looked up and converted once per
// language (the cache is bounded, should a caller pass texts made at run time).
std::string Tr(const char* msgid) {
  static std::unordered_map<std::string, std::string> cache;
  static int generation = -1;
  if (generation != gGeneration || cache.size() >= 4096) {
    cache.clear();
    generation = gGeneration;
  }
  const auto it = cache.find(msgid);
  if (it != cache.end()) return it->second;
  return cache.emplace(msgid, Cp866(Lookup(msgid))).first->second;
}
std::string TrUtf8(const char* msgid) { return Lookup(msgid); }
