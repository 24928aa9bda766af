// The texts of the files: Gerber X2 layers (coordinates in mm, format 4.6), the Excellon drill
// file and the Gerber job file. Every file carries the same creation date, taken from
// SOURCE_DATE_EPOCH when it is set, so that a scheme always gives the same bytes.
#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cam/cam.h"
#include "cam/round.h"

namespace {

constexpr double kProfileLine = 0.1;  // width of the outline's line, mm

std::string Fixed(double v, int decimals) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  std::string s = b;
  if (s == "-0" || s.rfind("-0.", 0) == 0) {
    bool zero = true;
    for (char ch : s)
      if (ch >= '1' && ch <= '9') zero = false;
    if (zero) s.erase(0, 1);
  }
  return s;
}

using cam_round::HalfAway;

// Writes v's decimal digits at p as std::to_chars(p, end, v) does and returns their end; the
// coordinates (0 .. 10^10) below 2^32 two digits at a time, without its count of the digits.
char* PutInteger(char* p, char* end, long long v) {
  if (v < 0 || v > 0xFFFFFFFFLL) return std::to_chars(p, end, v).ptr;
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839404142434445464748495"
      "051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
  uint32_t u = static_cast<uint32_t>(v);
  const ptrdiff_t n = u < 100000 ? (u < 100 ? (u < 10 ? 1 : 2) : (u < 1000 ? 3 : u < 10000 ? 4 : 5))
                                 : (u < 10000000 ? (u < 1000000 ? 6 : 7) : (u < 100000000 ? 8 : u < 1000000000 ? 9 : 10));
  if (end - p < n) return std::to_chars(p, end, v).ptr;
  char* q = p + n;
  while (u >= 100) {
    const uint32_t r = u % 100 * 2;
    u /= 100;
    *--q = kPairs[r + 1];
    *--q = kPairs[r];
  }
  if (u >= 10) {
    *--q = kPairs[u * 2 + 1];
    *--q = kPairs[u * 2];
  } else {
    *--q = static_cast<char>('0' + u);
  }
  return p + n;
}

// Appends v with six decimals, from its whole number of 1e-6 (the geometry keeps |v| below 1e4):
// as Fixed(v, 6) without the formatting of a floating-point number.
void AppendMicro6(std::string& out, double v) {
  long long u = HalfAway(v * 1e6);
  std::array<char, 32> b;
  size_t n = 0;
  if (u < 0) b[n++] = '-', u = -u;
  n = static_cast<size_t>(std::to_chars(b.data() + n, b.data() + 24, u / 1000000).ptr - b.data());
  b[n++] = '.';
  long long frac = u % 1000000;
  for (int k = 5; k >= 0; --k, frac /= 10) b[n + static_cast<size_t>(k)] = static_cast<char>('0' + frac % 10);
  out.append(b.data(), n + 6);
}

// Appends "X<x>Y<y>" and then op to out, the coordinates in the 4.6 format (integers of 1e-6 mm,
// leading zeros left out; the geometry keeps every coordinate within 0..kCamMaxCoord), the digits
// written in place: a pour over the board has tens of thousands of points.
template <size_t N>
void AppendXY(std::string& out, CamPoint p, const char (&op)[N]) {
  std::array<char, 48 + N> b;  // two numbers of at most 20 digits and a sign, the letters, op
  size_t n = 0;
  const auto put = [&](char letter, double mm) {
    b[n++] = letter;
    n = static_cast<size_t>(PutInteger(b.data() + n, b.data() + n + 24, HalfAway(mm * 1e6)) - b.data());
  };
  put('X', p.x);
  put('Y', p.y);
  std::copy(op, op + N - 1, b.data() + n);
  out.append(b.data(), n + N - 1);
}

// ISO 8601 in UTC.
std::string CreationDate() {
  const std::time_t t = OutputDate();
  std::tm tm{};
  gmtime_r(&t, &tm);
  char b[40];
  std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
  return b;
}

// A name as a field of an attribute: no commas, asterisks, percent signs or non-ASCII bytes.
void AppendField(std::string& out, const std::string& s) {
  for (unsigned char ch : s) out += (ch >= 0x20 && ch < 0x7F && ch != ',' && ch != '*' && ch != '%') ? static_cast<char>(ch) : '_';
  if (s.empty()) out += '_';
}
std::string Field(const std::string& s) {
  std::string r;
  for (unsigned char ch : s) r += (ch >= 0x20 && ch < 0x7F && ch != ',' && ch != '*' && ch != '%') ? static_cast<char>(ch) : '_';
  return r.empty() ? "_" : r;
}

struct Meta {
  std::string name, date;
  const CamGeometry* g = nullptr;
  const CamOptions* o = nullptr;
};

std::string FileFunction(CamFile k, const CamOptions& o) {
  const bool topIs0 = o.top == 0;
  switch (k) {
    case kFileSide0: return topIs0 ? "Copper,L1,Top" : "Copper,L2,Bot";
    case kFileSide1: return topIs0 ? "Copper,L2,Bot" : "Copper,L1,Top";
    case kFileMask0: return topIs0 ? "Soldermask,Top" : "Soldermask,Bot";
    case kFileMask1: return topIs0 ? "Soldermask,Bot" : "Soldermask,Top";
    case kFileSilk: return "Legend,Top";
    case kFileOutline: return "Profile,NP";
    case kFileDrill: return "Plated,1,2,PTH";
    default: return "";
  }
}
const char* Polarity(CamFile k) { return k == kFileMask0 || k == kFileMask1 ? "Negative" : "Positive"; }

// An attribute as the options ask: the standard X2 form, a comment that X2 readers take as the
// attribute and plain RS-274X readers skip, or nothing.
std::string Attr(CamX2 x2, const std::string& a) {
  switch (x2) {
    case CamX2::Attributes: return "%" + a + "*%\n";
    case CamX2::Comments: return "G04 #@! " + a + "*\n";
    case CamX2::None: break;
  }
  return "";
}

// One Gerber layer: the header, the apertures as they are first asked for, then the objects.
struct Layer {
  CamX2 x2;
  std::string head, apertures, body;
  struct Aperture {
    std::string fn, tmpl;
    int code;
  };
  std::vector<Aperture> defined;      // in the order of their codes
  std::map<std::string, int> codes;  // "function|template" -> D code, for a layer of many apertures
  int next = 10, current = -1;
  std::string net, pin;  // the object attributes now set ("" for none)
  std::string usedFn, usedTmpl;  // the aperture last selected (current)

  Layer(const Meta& m, const std::string& what, const std::string& fileFunction, const char* polarity)
      : x2(m.o->x2) {
    head = "G04 Kelmo " + Field(m.name) + ": " + what + "*\n";
    head += A("TF.GenerationSoftware,Kelmo,kelmo-export," + CamVersion());
    head += A("TF.CreationDate," + m.date);
    head += A("TF.ProjectId," + Field(m.name) + "," + CamJobGuid(m.name) + ",1");
    head += A("TF.SameCoordinates," + Field(m.name));
    head += A("TF.FileFunction," + fileFunction);
    head += A(std::string("TF.FilePolarity,") + polarity);
    head += "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\nG01*\n";
  }
  std::string A(const std::string& a) const { return Attr(x2, a); }
  // Selects the aperture (defined on first use) with its function ("" for none).
  void Use(const std::string& fn, const std::string& tmpl) {
    if (current >= 0 && tmpl == usedTmpl && fn == usedFn) return;  // selected already
    usedFn = fn, usedTmpl = tmpl;
    // A layer has a few apertures: those are looked up in turn, many through the map.
    int code = -1;
    if (defined.size() <= 32) {
      for (const Aperture& a : defined)
        if (a.tmpl == tmpl && a.fn == fn) code = a.code;
    } else {
      const auto it = codes.find(fn + "|" + tmpl);
      if (it != codes.end()) code = it->second;
    }
    if (code < 0) {
      if (!fn.empty()) apertures += A("TA.AperFunction," + fn);
      apertures += "%ADD" + std::to_string(next) + tmpl + "*%\n";
      if (!fn.empty()) apertures += A("TD.AperFunction");
      code = next++;
      codes.emplace(fn + "|" + tmpl, code);
      defined.push_back({fn, tmpl, code});
    }
    if (code != current) {
      body += 'D';
      body += std::to_string(code);
      body += "*\n";
    }
    current = code;
  }
  // The object attributes of what follows: its net and its component pin ("REF,PIN").
  void Object(const std::string& n, const std::string& p) {
    if (n != net) {
      if (n.empty())
        body += A("TD.N");
      else
        AppendAttr("TO.N,", n, true);
      net = n;
    }
    if (p != pin) {
      if (p.empty())
        body += A("TD.P");
      else
        AppendAttr("TO.P,", p, false);
      pin = p;
    }
  }
  // Appends Attr(x2, what + value) to the body, the value taken as Field(value) when `field`.
  void AppendAttr(const char* what, const std::string& value, bool field) {
    if (x2 == CamX2::None) return;
    body += x2 == CamX2::Attributes ? "%" : "G04 #@! ";
    body += what;
    if (field)
      AppendField(body, value);
    else
      body += value;
    body += x2 == CamX2::Attributes ? "*%\n" : "*\n";
  }
  void Flash(CamPoint p) { AppendXY(body, p, "D03*\n"); }
  void Draw(CamPoint a, CamPoint b) {
    AppendXY(body, a, "D02*\n");
    AppendXY(body, b, "D01*\n");
  }
  void Polyline(const CamRing& r, bool closed) {
    if (r.empty()) return;
    body.reserve(body.size() + 24 * (r.size() + 1));
    AppendXY(body, r[0], "D02*\n");
    for (size_t i = 1; i < r.size(); ++i) AppendXY(body, r[i], "D01*\n");
    if (closed) AppendXY(body, r[0], "D01*\n");
  }
  void Region(const CamRing& r) {
    body += "G36*\n";
    Polyline(r, true);
    body += "G37*\n";
  }
  std::string Text() {
    std::string t;
    t.reserve(head.size() + apertures.size() + body.size() + 32);
    t += head;
    t += apertures;
    t += body;
    if (!net.empty() || !pin.empty()) t += A("TD");
    return t += "M02*\n";
  }
};

std::string Circle(double d) { return "C," + Fixed(d, 6); }
std::string Rect(double s) { return "R," + Fixed(s, 6) + "X" + Fixed(s, 6); }
std::string Template(const CamFlash& f, double grow) {
  return f.shape == CamShape::Round ? Circle(f.size + 2 * grow) : Rect(f.size + 2 * grow);
}
// The templates of the flashes, each made once.
struct Templates {
  std::map<std::pair<int, double>, std::string> made;
  const std::string& Of(const CamFlash& f, double grow) {
    auto [it, fresh] = made.try_emplace({static_cast<int>(f.shape), f.size + 2 * grow});
    if (fresh) it->second = Template(f, grow);
    return it->second;
  }
};

const std::string& NetOf(const CamOptions& o, long pad) {
  static const std::string none;
  return pad >= 0 && pad < static_cast<long>(o.padNets.size()) ? o.padNets[static_cast<size_t>(pad)] : none;
}
// The pad's "REF,PIN" into out ("" for none).
void PinOf(const CamGeometry& g, long pad, std::string& out) {
  out.clear();
  if (pad < 0 || pad >= static_cast<long>(g.padRef.size()) || g.padRef[static_cast<size_t>(pad)].empty()) return;
  AppendField(out, g.padRef[static_cast<size_t>(pad)]);
  out += ',';
  char b[16];
  const auto r = std::to_chars(b, b + sizeof b, g.padPin[static_cast<size_t>(pad)]);
  out.append(b, r.ptr);
}

std::string Copper(const CamGeometry& g, const CamOptions& o, const Meta& m, int side, const Scheme* s) {
  Layer l(m, "copper side " + std::to_string(side), FileFunction(side == 0 ? kFileSide0 : kFileSide1, o), "Positive");
  const CamSide& cs = g.side[side];
  // Fills first, outer regions before the ones inside their holes; each hole cleared right after
  // its region, before any pad or track is drawn over it.
  if (!cs.fills.empty()) {
    const std::string fn = o.fillJoined ? "Conductor" : "NonConductor";
    for (const CamRegion& r : cs.fills) {
      l.body += l.A("TA.AperFunction," + fn);
      l.Region(r.outer);
      l.body += l.A("TD.AperFunction");
      if (r.holes.empty()) continue;
      l.body += "%LPC*%\n";
      for (const CamRing& h : r.holes) l.Region(h);
      l.body += "%LPD*%\n";
    }
  }
  double lastWidth = -1;
  std::string round;  // the aperture of the last width, made once for each width in turn
  for (const CamTrack& t : cs.tracks) {
    if (t.width != lastWidth) round = Circle(t.width), lastWidth = t.width;
    l.Use("Conductor", round);
    // A track's net is that of its ends' pads.
    static const std::string none;
    const std::string* n = &none;
    if (s != nullptr && t.track < MaxLines) {
      n = &NetOf(o, s->lines[t.track].p1);
      if (n->empty()) n = &NetOf(o, s->lines[t.track].p2);
    }
    l.Object(*n, none);
    l.Draw(t.a, t.b);
  }
  Templates tmpl;
  const std::string pad = "ComponentPad", conductor = "Conductor";
  std::string pin;
  for (const CamFlash& f : cs.flashes) {
    l.Use(f.throughHole ? pad : conductor, tmpl.Of(f, 0));
    if (f.throughHole)
      PinOf(g, f.pad, pin);
    else
      pin.clear();
    l.Object(NetOf(o, f.pad), pin);
    l.Flash(f.at);
  }
  return l.Text();
}

std::string Mask(const CamGeometry& g, const CamOptions& o, const Meta& m, int side) {
  Layer l(m, "solder mask side " + std::to_string(side), FileFunction(side == 0 ? kFileMask0 : kFileMask1, o), "Negative");
  Templates tmpl;
  for (const CamFlash& f : g.side[side].flashes) {
    if (!f.throughHole) continue;
    l.Use("ComponentPad", tmpl.Of(f, o.maskMargin));
    l.Flash(f.at);
  }
  return l.Text();
}

std::string Silk(const CamGeometry& g, const CamOptions& o, const Meta& m) {
  Layer l(m, "silkscreen, detail frames and references", FileFunction(kFileSilk, o), "Positive");
  const std::string line = Circle(CamSilkLine(o));
  for (const CamStroke& st : g.silk) {
    l.Use("", line);
    if (st.a.x == st.b.x && st.a.y == st.b.y)
      l.Flash(st.a);
    else
      l.Draw(st.a, st.b);
  }
  return l.Text();
}

std::string Outline(const CamGeometry& g, const CamOptions& o, const Meta& m) {
  Layer l(m, "board outline", FileFunction(kFileOutline, o), "Positive");
  const CamBox& b = g.outline;
  l.Use("Profile", Circle(kProfileLine));
  l.Polyline({{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2}}, true);
  return l.Text();
}

std::string Drill(const CamGeometry& g, const CamOptions& o, const Meta& m) {
  std::string t = "M48\n";
  t += "; Kelmo " + Field(m.name) + ": plated holes\n";
  // Drill files carry their attributes as comments in every case.
  auto attr = [&](const std::string& a) {
    if (o.x2 != CamX2::None) t += "; #@! " + a + "\n";
  };
  attr("TF.GenerationSoftware,Kelmo,kelmo-export," + CamVersion());
  attr("TF.CreationDate," + m.date);
  attr("TF.ProjectId," + Field(m.name) + "," + CamJobGuid(m.name) + ",1");
  attr("TF.SameCoordinates," + Field(m.name));
  attr("TF.FileFunction," + FileFunction(kFileDrill, o));
  attr("TF.FilePolarity,Positive");
  t += "FMAT,2\nMETRIC,LZ\n";
  std::vector<double> tools;
  for (const CamHole& h : g.holes) {
    bool known = false;
    for (double d : tools) known = known || d == h.tool;
    if (!known) tools.push_back(h.tool);
  }
  std::sort(tools.begin(), tools.end());
  for (size_t i = 0; i < tools.size(); ++i) {
    attr("TA.AperFunction,Plated,PTH,ComponentDrill");
    t += "T" + std::to_string(i + 1) + "C" + Fixed(tools[i], 4) + "\n";
  }
  t += "%\nG90\nG05\n";
  for (size_t i = 0; i < tools.size(); ++i) {
    t += "T" + std::to_string(i + 1) + "\n";
    for (const CamHole& h : g.holes)
      if (h.tool == tools[i]) {
        t += 'X';
        AppendMicro6(t, h.at.x);
        t += 'Y';
        AppendMicro6(t, h.at.y);
        t += '\n';
      }
  }
  return t + "M30\n";
}

std::string Job(const CamGeometry& g, const CamOptions& o, const Meta& m, const std::vector<std::string>& names) {
  const CamProfile* p = FindCamProfile(o.profile);
  if (p == nullptr) p = &CamProfiles()[0];
  std::string t = "{\n  \"Header\": {\n    \"GenerationSoftware\": {\n";
  t += "      \"Vendor\": \"Kelmo\",\n      \"Application\": \"kelmo-export\",\n";
  t += "      \"Version\": " + JsonString(CamVersion()) + "\n    },\n";
  t += "    \"CreationDate\": " + JsonString(m.date) + "\n  },\n";
  t += "  \"GeneralSpecs\": {\n    \"ProjectId\": {\n      \"Name\": " + JsonString(m.name) + ",\n";
  t += "      \"GUID\": " + JsonString(CamJobGuid(m.name)) + ",\n      \"Revision\": \"1\"\n    },\n";
  t += "    \"Size\": {\n      \"X\": " + Fixed(g.outline.x2 - g.outline.x1, 6) + ",\n      \"Y\": " +
       Fixed(g.outline.y2 - g.outline.y1, 6) + "\n    },\n";
  t += "    \"LayerNumber\": 2,\n    \"BoardThickness\": " + Fixed(o.thickness, 3) + "\n  },\n";
  t += "  \"DesignRules\": [\n    {\n      \"Layers\": \"Outer\",\n";
  t += "      \"PadToPad\": " + Fixed(p->minGap, 4) + ",\n      \"PadToTrack\": " + Fixed(p->minGap, 4) + ",\n";
  t += "      \"TrackToTrack\": " + Fixed(p->minGap, 4) + ",\n      \"MinLineWidth\": " + Fixed(p->minTrack, 4) + ",\n";
  t += "      \"TrackToRegion\": " + Fixed(std::max(p->minGap, o.clearance), 4) + ",\n";
  t += "      \"RegionToRegion\": " + Fixed(std::max(p->minGap, o.clearance), 4) + "\n    }\n  ],\n";
  t += "  \"FilesAttributes\": [\n";
  for (int k = 0; k < kFileJob; ++k) {
    t += "    {\n      \"Path\": " + JsonString(names[static_cast<size_t>(k)]) + ",\n";
    t += "      \"FileFunction\": " + JsonString(FileFunction(static_cast<CamFile>(k), o)) + ",\n";
    t += std::string("      \"FilePolarity\": \"") + Polarity(static_cast<CamFile>(k)) + "\"\n    }";
    t += k + 1 < kFileJob ? ",\n" : "\n";
  }
  t += "  ],\n  \"MaterialStackup\": [\n";
  const double copper = 0.035, mask = 0.01;
  const struct {
    const char* type;
    const char* name;
    double thick;  // 0: none given
    const char* extra;
  } layers[] = {
      {"Legend", "Top Silkscreen", 0, "\"Color\": \"White\""},
      {"SolderMask", "Top Solder Mask", mask, "\"Color\": \"Green\""},
      {"Copper", "Top Copper", copper, nullptr},
      {"Dielectric", "Core", std::max(0.01, o.thickness - 2 * copper - 2 * mask), "\"Material\": \"FR4\""},
      {"Copper", "Bottom Copper", copper, nullptr},
      {"SolderMask", "Bottom Solder Mask", mask, "\"Color\": \"Green\""},
  };
  for (size_t i = 0; i < std::size(layers); ++i) {
    t += std::string("    {\n      \"Type\": \"") + layers[i].type + "\",\n      \"Name\": \"" + layers[i].name + "\"";
    if (layers[i].thick > 0) t += ",\n      \"Thickness\": " + Fixed(layers[i].thick, 3);
    if (layers[i].extra != nullptr) t += std::string(",\n      ") + layers[i].extra;
    t += i + 1 < std::size(layers) ? "\n    },\n" : "\n    }\n";
  }
  return t + "  ]\n}\n";
}

}  // namespace

std::string CamJobGuid(const std::string& name) {
  // Two 64-bit FNV-1a hashes of the name, as a version-5-shaped GUID: the same name, the same GUID.
  auto fnv = [&](uint64_t h) {
    for (unsigned char ch : name) h = (h ^ ch) * 0x100000001b3ULL;
    return h;
  };
  const uint64_t a = fnv(0xcbf29ce484222325ULL), b = fnv(0x84222325cbf29ce4ULL);
  char out[40];
  std::snprintf(out, sizeof out, "%08x-%04x-5%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFF),
                static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  return out;
}

std::vector<std::string> CamFileNames(const std::string& name, const CamOptions& o) {
  const size_t slash = name.rfind('/');
  const std::string n = slash == std::string::npos ? name : name.substr(slash + 1);
  const bool topIs0 = o.top == 0;
  std::vector<std::string> r;
  switch (o.names) {
    case CamNames::Protel:
      r = {n + (topIs0 ? ".GTL" : ".GBL"), n + (topIs0 ? ".GBL" : ".GTL"), n + (topIs0 ? ".GTS" : ".GBS"),
           n + (topIs0 ? ".GBS" : ".GTS"), n + ".GTO", n + ".GKO", n + ".XLN", n + ".gbrjob", n + ".ipc"};
      break;
    case CamNames::Kicad:
      r = {n + (topIs0 ? "-F_Cu.gbr" : "-B_Cu.gbr"), n + (topIs0 ? "-B_Cu.gbr" : "-F_Cu.gbr"),
           n + (topIs0 ? "-F_Mask.gbr" : "-B_Mask.gbr"), n + (topIs0 ? "-B_Mask.gbr" : "-F_Mask.gbr"),
           n + "-F_Silkscreen.gbr", n + "-Edge_Cuts.gbr", n + "-PTH.drl", n + "-job.gbrjob", n + ".ipc"};
      break;
    case CamNames::Kelmo:
      r = {n + "-side0.gbr", n + "-side1.gbr", n + "-mask0.gbr", n + "-mask1.gbr", n + "-silk.gbr",
           n + "-outline.gbr", n + ".drl", n + ".gbrjob", n + ".ipc"};
      break;
  }
  if (o.zip) r.push_back(n + "-gerber.zip");
  return r;
}

std::vector<std::string> CamFileContents(const CamGeometry& g, const CamOptions& o, const std::string& name,
                                         const Scheme* s) {
  if (!g.fault.empty()) return {};
  const std::vector<std::string> names = CamFileNames(name, o);
  const size_t slash = name.rfind('/');
  Meta m{slash == std::string::npos ? name : name.substr(slash + 1), CreationDate(), &g, &o};
  std::vector<std::string> out(kFileIpc + 1);
  out[kFileSide0] = Copper(g, o, m, 0, s);
  out[kFileSide1] = Copper(g, o, m, 1, s);
  out[kFileMask0] = Mask(g, o, m, 0);
  out[kFileMask1] = Mask(g, o, m, 1);
  out[kFileSilk] = Silk(g, o, m);
  out[kFileOutline] = Outline(g, o, m);
  out[kFileDrill] = Drill(g, o, m);
  out[kFileJob] = Job(g, o, m, names);
  out[kFileIpc] = CamIpcNetlist(g, o, m.name, m.date);
  if (o.zip) {
    std::vector<std::string> inZip(names.begin(), names.begin() + kFileIpc + 1);
    std::string zip;
    if (!CamZip(inZip, out, OutputDate(), zip).empty()) return {};
    out.push_back(std::move(zip));
  }
  return out;
}

namespace {
constexpr long long kLastDate = 253402300799LL;  // 9999-12-31T23:59:59Z
// SOURCE_DATE_EPOCH's value: 1 and *v when it is a whole number in range, 0 when unset, -1 bad.
int DateFromEnvironment(long long* v) {
  const char* e = std::getenv("SOURCE_DATE_EPOCH");
  if (e == nullptr || *e == '\0') return 0;
  for (const char* c = e; *c != '\0'; ++c)
    if (*c < '0' || *c > '9') return -1;
  errno = 0;
  char* end = nullptr;
  *v = std::strtoll(e, &end, 10);
  return errno == 0 && *end == '\0' && *v <= kLastDate ? 1 : -1;
}
}  // namespace

std::time_t OutputDate() {
  long long v = 0;
  return DateFromEnvironment(&v) == 1 ? static_cast<std::time_t>(v) : std::time(nullptr);
}

std::string OutputDateFault() {
  long long v = 0;
  if (DateFromEnvironment(&v) >= 0) return "";
  return "SOURCE_DATE_EPOCH: needs a whole number of seconds from 0 to " + std::to_string(kLastDate) + ", not '" +
         std::getenv("SOURCE_DATE_EPOCH") + "'";
}

std::string JsonString(const std::string& s) {
  std::string r = "\"";
  for (unsigned char ch : s) {
    if (ch == '"' || ch == '\\') {
      r += '\\';
      r += static_cast<char>(ch);
    } else if (ch < 0x20 || ch == 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", ch);
      r += b;
    } else {
      r += static_cast<char>(ch);
    }
  }
  return r + "\"";
}
