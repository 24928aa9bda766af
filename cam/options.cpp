// The export options and the command line shared by the kelmo-export subcommands.
#include <getopt.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cam/cam.h"

#ifndef KELMO_VERSION
#define KELMO_VERSION "1.0.0"
#endif

namespace {

// The smallest copper size (diameter or side) of the drilled kinds that take the small or the
// large drill.
double SmallestDrilledPad(bool large) {
  double best = 1e9;
  for (int k = 1; k <= kPadKindCount; ++k) {
    const PadGeometry g = PadGeometryOf(static_cast<uint8_t>(k));
    if (g.drilled && g.large == large) best = std::min(best, CamPadSize(static_cast<uint8_t>(k)));
  }
  return best;
}

std::string Mm(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// The shared options: long name, whether it takes a value, help line.
struct Shared {
  const char* name;
  bool value;
  const char* help;
};
const Shared kShared[] = {
    {"track-width", true, "ширина дорожек, мм (0.5)"},
    {"drill", true, "сверло площадок 1 и 3, мм (0.8)"},
    {"drill-large", true, "сверло площадок 5 и 6, мм (1.0)"},
    {"clearance", true, "зазор заливки до меди, мм (0.4)"},
    {"margin", true, "поле платы за медью, мм (2.0)"},
    {"mask-margin", true, "окно маски за площадкой, мм (0.05)"},
    {"top", true, "верхняя сторона (сторона деталей): 0 или 1 (1)"},
    {"view-from-bottom", false, "рисунок редактора - вид снизу: зеркально по x"},
    {"fill-joined", false, "заливка соединяется с медью вокруг неё"},
    {"help", false, "эта справка"},
    {"version", false, "версия программы"},
};
constexpr int kSharedCount = sizeof kShared / sizeof kShared[0];

}  // namespace

double CamPadSize(uint8_t kind) { return std::round(2 * PadGeometryOf(kind).half * 1e6) / 1e6; }

std::string CamVersion() { return KELMO_VERSION; }

std::string CamUsageError(const std::string& command, const std::string& operands,
                          const std::string& why) {
  const std::string prog = "kelmo-export " + command;
  return prog + ": " + why + "\nИспользование: " + prog + " [ПАРАМЕТРЫ] " + operands +
         "\nПодробнее: " + prog + " --help\n";
}

std::string CheckCamOptions(const CamOptions& o) {
  const struct {
    const char* name;
    double v;
  } values[] = {{"track-width", o.trackWidth}, {"drill", o.drill},
                {"drill-large", o.drillLarge}, {"clearance", o.clearance},
                {"margin", o.margin},          {"mask-margin", o.maskMargin}};
  for (const auto& v : values)
    if (!(v.v > 0) || !std::isfinite(v.v) || v.v > 1000)
      return std::string("--") + v.name + ": нужно число больше 0 и не больше 1000";
  if (o.drill >= SmallestDrilledPad(false))
    return "--drill: сверло должно быть меньше площадки (" + Mm(SmallestDrilledPad(false)) + " мм)";
  if (o.drillLarge >= SmallestDrilledPad(true))
    return "--drill-large: сверло должно быть меньше площадки (" + Mm(SmallestDrilledPad(true)) +
           " мм)";
  if (o.top != 0 && o.top != 1) return "--top: нужно 0 или 1";
  return "";
}

CamArgs ParseCamArgs(const std::string& command, const std::string& operands, int argc,
                     char** argv, const std::vector<CamExtraOption>& extra) {
  CamArgs a;
  const std::string prog = "kelmo-export " + command;
  const std::string usage = "Использование: " + prog + " [ПАРАМЕТРЫ] " + operands + "\n";
  auto bad = [&](const std::string& why) {
    a.exitCode = 2;
    a.err = CamUsageError(command, operands, why);
    return a;
  };

  std::vector<option> longs;
  for (const Shared& s : kShared) longs.push_back({s.name, s.value ? required_argument : no_argument, nullptr, 0});
  for (const CamExtraOption& e : extra)
    longs.push_back({e.name.c_str(), e.takesValue ? required_argument : no_argument, nullptr, 0});
  longs.push_back({nullptr, 0, nullptr, 0});

  optind = 0;  // a fresh scan each call (glibc)
  opterr = 0;
  bool help = false, version = false;
  for (;;) {
    int index = -1;
    const int c = getopt_long(argc, argv, "+:", longs.data(), &index);
    if (c == -1) break;
    if (c == ':' || c == '?' || index < 0) {
      const std::string arg = optind >= 1 && optind - 1 < argc ? argv[optind - 1] : "";
      if (c == ':') return bad("параметру «" + arg + "» нужно значение");
      return bad("неизвестный параметр «" + arg + "»");
    }
    const std::string name = longs[static_cast<size_t>(index)].name;
    const std::string val = optarg != nullptr ? optarg : "";
    if (index >= kSharedCount) {
      a.extra.emplace_back(name, val);
      continue;
    }
    if (name == "help") {
      help = true;
      continue;
    }
    if (name == "version") {
      version = true;
      continue;
    }
    if (name == "view-from-bottom") {
      a.opt.viewFromBottom = true;
      continue;
    }
    if (name == "fill-joined") {
      a.opt.fillJoined = true;
      continue;
    }
    if (name == "top") {
      if (val != "0" && val != "1") return bad("--top: нужно 0 или 1, а не «" + val + "»");
      a.opt.top = val[0] - '0';
      continue;
    }
    char* end = nullptr;
    const double v = std::strtod(val.c_str(), &end);
    if (val.empty() || end == nullptr || *end != '\0' || !std::isfinite(v))
      return bad("--" + name + ": «" + val + "» не число");
    if (name == "track-width") a.opt.trackWidth = v;
    if (name == "drill") a.opt.drill = v;
    if (name == "drill-large") a.opt.drillLarge = v;
    if (name == "clearance") a.opt.clearance = v;
    if (name == "margin") a.opt.margin = v;
    if (name == "mask-margin") a.opt.maskMargin = v;
  }
  if (help) {
    a.exitCode = 0;
    a.out = usage + "Параметры (размеры в миллиметрах, в скобках - по умолчанию):\n";
    auto line = [&](const std::string& name, bool value, const std::string& text) {
      std::string l = "  --" + name + (value ? " N" : "");
      if (l.size() < 24) l.resize(24, ' ');
      a.out += l + " " + text + "\n";
    };
    for (const Shared& s : kShared) line(s.name, s.value && std::string(s.name) != "top", s.help);
    for (const CamExtraOption& e : extra) line(e.name, e.takesValue, e.help);
    return a;
  }
  if (version) {
    a.exitCode = 0;
    a.out = "kelmo-export " + CamVersion() + "\n";
    return a;
  }
  if (const std::string why = CheckCamOptions(a.opt); !why.empty()) return bad(why);
  for (int i = optind; i < argc; ++i) a.operands.emplace_back(argv[i]);
  size_t want = 0;
  for (size_t i = 0; i < operands.size(); ++i)
    if (operands[i] != ' ' && (i == 0 || operands[i - 1] == ' ')) ++want;
  if (a.operands.size() != want)
    return bad(a.operands.size() < want ? "не хватает операндов" : "лишний операнд «" + a.operands[want] + "»");
  return a;
}
