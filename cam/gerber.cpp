// The texts of the files: Gerber X2 layers (coordinates in mm, format 4.6), the Excellon drill
// file and the Gerber job file. Every file carries the same creation date, taken from
// SOURCE_DATE_EPOCH when it is set, so that a scheme always gives the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "cam/cam.h"

namespace {

enum CamFile { kFileSide0, kFileSide1, kFileMask0, kFileMask1, kFileSilk, kFileOutline, kFileDrill, kFileJob, kFiles };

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

// A coordinate in the 4.6 format: an integer of 1e-6 mm, leading zeros left out.
std::string Coord(double mm) { return std::to_string(std::llround(mm * 1e6)); }
std::string XY(CamPoint p) { return "X" + Coord(p.x) + "Y" + Coord(p.y); }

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
std::string Field(const std::string& s) {
  std::string r;
  for (unsigned char ch : s) r += (ch >= 0x20 && ch < 0x7F && ch != ',' && ch != '*' && ch != '%') ? static_cast<char>(ch) : '_';
  return r.empty() ? "_" : r;
}

struct Meta {
  std::string name, date;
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

// An attribute, written as a standard comment: X2 readers take it as the attribute, and readers of
// plain RS-274X (gerbv among them) as a comment, without complaint.
std::string Attr(const std::string& a) { return "G04 #@! " + a + "*\n"; }

// One Gerber layer: the header, the apertures as they are first asked for, then the objects.
struct Layer {
  std::string head, apertures, body;
  std::map<std::string, int> codes;  // "function|template" -> D code
  int next = 10, current = -1;
  std::string function;  // of the aperture attributes now set

  Layer(const Meta& m, const std::string& what, const std::string& fileFunction, const char* polarity) {
    head = "G04 Kelmo " + Field(m.name) + ": " + what + "*\n";
    head += Attr("TF.GenerationSoftware,Kelmo,kelmo-export," + CamVersion());
    head += Attr("TF.CreationDate," + m.date);
    head += Attr("TF.SameCoordinates," + Field(m.name));
    head += Attr("TF.FileFunction," + fileFunction);
    head += Attr(std::string("TF.FilePolarity,") + polarity);
    head += "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\nG01*\n";
  }
  // Selects the aperture (defined on first use) with its function ("" for none).
  void Use(const std::string& fn, const std::string& tmpl) {
    const std::string key = fn + "|" + tmpl;
    auto it = codes.find(key);
    if (it == codes.end()) {
      if (!fn.empty()) apertures += Attr("TA.AperFunction," + fn);
      apertures += "%ADD" + std::to_string(next) + tmpl + "*%\n";
      if (!fn.empty()) apertures += Attr("TD");
      it = codes.emplace(key, next++).first;
    }
    if (it->second != current) body += "D" + std::to_string(it->second) + "*\n";
    current = it->second;
  }
  void Flash(CamPoint p) { body += XY(p) + "D03*\n"; }
  void Draw(CamPoint a, CamPoint b) { body += XY(a) + "D02*\n" + XY(b) + "D01*\n"; }
  void Polyline(const CamRing& r, bool closed) {
    if (r.empty()) return;
    body += XY(r[0]) + "D02*\n";
    for (size_t i = 1; i < r.size(); ++i) body += XY(r[i]) + "D01*\n";
    if (closed) body += XY(r[0]) + "D01*\n";
  }
  void Region(const CamRing& r) {
    body += "G36*\n";
    Polyline(r, true);
    body += "G37*\n";
  }
  std::string Text() const { return head + apertures + body + "M02*\n"; }
};

std::string Circle(double d) { return "C," + Fixed(d, 6); }
std::string Rect(double s) { return "R," + Fixed(s, 6) + "X" + Fixed(s, 6); }
std::string Template(const CamFlash& f, double grow) {
  return f.shape == CamShape::Round ? Circle(f.size + 2 * grow) : Rect(f.size + 2 * grow);
}

std::string Copper(const CamGeometry& g, const CamOptions& o, const Meta& m, int side) {
  Layer l(m, "copper side " + std::to_string(side), FileFunction(side == 0 ? kFileSide0 : kFileSide1, o), "Positive");
  const CamSide& s = g.side[side];
  // Fills first, outer regions before the ones inside their holes; each hole cleared right after
  // its region, before any pad or track is drawn over it.
  if (!s.fills.empty()) {
    const std::string fn = o.fillJoined ? "Conductor" : "NonConductor";
    for (const CamRegion& r : s.fills) {
      l.body += Attr("TA.AperFunction," + fn);
      l.Region(r.outer);
      l.body += Attr("TD");
      if (r.holes.empty()) continue;
      l.body += "%LPC*%\n";
      for (const CamRing& h : r.holes) l.Region(h);
      l.body += "%LPD*%\n";
    }
  }
  for (const CamTrack& t : s.tracks) {
    l.Use("Conductor", Circle(t.width));
    l.Draw(t.a, t.b);
  }
  for (const CamFlash& f : s.flashes) {
    l.Use(f.throughHole ? "ComponentPad" : "Conductor", Template(f, 0));
    l.Flash(f.at);
  }
  return l.Text();
}

std::string Mask(const CamGeometry& g, const CamOptions& o, const Meta& m, int side) {
  Layer l(m, "solder mask side " + std::to_string(side), FileFunction(side == 0 ? kFileMask0 : kFileMask1, o), "Negative");
  for (const CamFlash& f : g.side[side].flashes) {
    if (!f.throughHole) continue;
    l.Use("ComponentPad", Template(f, o.maskMargin));
    l.Flash(f.at);
  }
  return l.Text();
}

std::string Silk(const CamGeometry& g, const CamOptions& o, const Meta& m) {
  Layer l(m, "silkscreen, detail frames", FileFunction(kFileSilk, o), "Positive");
  for (const CamBox& b : g.frames) {
    l.Use("", Circle(kFrameLine));
    l.Polyline({{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2}}, true);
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
  t += "; #@! TF.GenerationSoftware,Kelmo,kelmo-export," + CamVersion() + "\n";
  t += "; #@! TF.CreationDate," + m.date + "\n";
  t += "; #@! TF.SameCoordinates," + Field(m.name) + "\n";
  t += "; #@! TF.FileFunction," + FileFunction(kFileDrill, o) + "\n";
  t += "; #@! TF.FilePolarity,Positive\n";
  t += "FMAT,2\nMETRIC,LZ\n";
  std::vector<double> tools;
  for (const CamHole& h : g.holes) {
    bool known = false;
    for (double d : tools) known = known || d == h.tool;
    if (!known) tools.push_back(h.tool);
  }
  std::sort(tools.begin(), tools.end());
  for (size_t i = 0; i < tools.size(); ++i) {
    t += "; #@! TA.AperFunction,Plated,PTH,ComponentDrill\n";
    t += "T" + std::to_string(i + 1) + "C" + Fixed(tools[i], 3) + "\n";
  }
  t += "%\nG90\nG05\n";
  for (size_t i = 0; i < tools.size(); ++i) {
    t += "T" + std::to_string(i + 1) + "\n";
    for (const CamHole& h : g.holes)
      if (h.tool == tools[i]) t += "X" + Fixed(h.at.x, 6) + "Y" + Fixed(h.at.y, 6) + "\n";
  }
  return t + "M30\n";
}

std::string Job(const CamGeometry& g, const CamOptions& o, const Meta& m, const std::vector<std::string>& names) {
  std::string t = "{\n  \"Header\": {\n    \"GenerationSoftware\": {\n";
  t += "      \"Vendor\": \"Kelmo\",\n      \"Application\": \"kelmo-export\",\n";
  t += "      \"Version\": " + JsonString(CamVersion()) + "\n    },\n";
  t += "    \"CreationDate\": " + JsonString(m.date) + "\n  },\n";
  t += "  \"GeneralSpecs\": {\n    \"ProjectId\": {\n      \"Name\": " + JsonString(m.name) + "\n    },\n";
  t += "    \"Size\": {\n      \"X\": " + Fixed(g.outline.x2 - g.outline.x1, 6) + ",\n      \"Y\": " +
       Fixed(g.outline.y2 - g.outline.y1, 6) + "\n    },\n";
  t += "    \"LayerNumber\": 2\n  },\n  \"FilesAttributes\": [\n";
  for (int k = 0; k < kFileJob; ++k) {
    t += "    {\n      \"Path\": " + JsonString(names[static_cast<size_t>(k)]) + ",\n";
    t += "      \"FileFunction\": " + JsonString(FileFunction(static_cast<CamFile>(k), o)) + ",\n";
    t += std::string("      \"FilePolarity\": \"") + Polarity(static_cast<CamFile>(k)) + "\"\n    }";
    t += k + 1 < kFileJob ? ",\n" : "\n";
  }
  return t + "  ]\n}\n";
}

}  // namespace

std::vector<std::string> CamFileNames(const std::string& name) {
  const size_t slash = name.rfind('/');
  const std::string n = slash == std::string::npos ? name : name.substr(slash + 1);
  return {n + "-side0.gbr", n + "-side1.gbr", n + "-mask0.gbr",   n + "-mask1.gbr",
          n + "-silk.gbr",  n + "-outline.gbr", n + ".drl",       n + ".gbrjob"};
}

std::vector<std::string> CamFileContents(const CamGeometry& g, const CamOptions& o, const std::string& name) {
  const std::vector<std::string> names = CamFileNames(name);
  const size_t slash = name.rfind('/');
  const Meta m{slash == std::string::npos ? name : name.substr(slash + 1), CreationDate()};
  std::vector<std::string> out(kFiles);
  out[kFileSide0] = Copper(g, o, m, 0);
  out[kFileSide1] = Copper(g, o, m, 1);
  out[kFileMask0] = Mask(g, o, m, 0);
  out[kFileMask1] = Mask(g, o, m, 1);
  out[kFileSilk] = Silk(g, o, m);
  out[kFileOutline] = Outline(g, o, m);
  out[kFileDrill] = Drill(g, o, m);
  out[kFileJob] = Job(g, o, m, names);
  return out;
}

std::time_t OutputDate() {
  std::time_t t = std::time(nullptr);
  if (const char* e = std::getenv("SOURCE_DATE_EPOCH"); e != nullptr && *e != '\0') {
    char* end = nullptr;
    const long long v = std::strtoll(e, &end, 10);
    if (end != nullptr && *end == '\0' && v >= 0) t = static_cast<std::time_t>(v);
  }
  return t;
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
