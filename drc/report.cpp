// The check's reports: one line a violation with a summary, or one JSON document.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drc/drc.h"
#include "platform/runtime.h"

namespace drc {

namespace {

// Turns a finished check result into text, either a line for each violation with a closing summary
// or a JSON document assembled by hand. Both forms keep the order of the result's items and first
// build a table from pad to detail, so that a pad index can be shown with its detail's comment.
// The JSON form also lists the scheme's nets, which it works out from the scheme and not from the
// result. Nothing is measured or judged here, and the scheme and result are only read.
std::string Mm(double v) {
  char b[32];
  // Values that would round to zero are set to 0.0 first, so that -0.0002 prints as "0.000" and
  // not "-0.000".
  std::snprintf(b, sizeof b, "%.3f", std::fabs(v) < 5e-4 ? 0.0 : v);
  return b;
}

// The first detail that lists each pad (-1 for none).
Vec<int> DetailOfPads(const Scheme& s) {
  Vec<int> of(static_cast<size_t>(PadCount(s)), -1);
  const int nd = DetailCount(s);
  for (int d = 0; d < nd; ++d)
    for (int k = 0; k <= MaxPinD && s.det[d].pin[k] != NoPin; ++k) {
      const int p = s.det[d].pin[k];
      // A pin past the end of the pad list is skipped, since indexing the Vec with it would end
      // the program. The test for < 0 keeps the first owner: if details 2 and 5 both list pad 7,
      // of[7] stays 2.
      if (p < static_cast<int>(of.size()) && of[p] < 0) of[p] = d;
    }
  return of;
}

std::string Comment(const Scheme& s, int d) { return Utf8(s.det[d].rem.str()); }

// How the text report names each kind.
const char* KindText(Kind k) {
  // The names are returned untranslated and TextReport passes them through TrUtf8. A kind without
  // a case here prints as "?".
  switch (k) {
    case Kind::Short: return N_("замыкание");
    case Kind::Clearance: return N_("зазор");
    case Kind::SideConflict: return N_("конфликт сторон");
    case Kind::AnnularRing: return N_("поясок");
    case Kind::DrillOverlap: return N_("отверстия");
    case Kind::DrillSize: return N_("сверло");
    case Kind::TrackWidth: return N_("ширина дорожек");
    case Kind::OutlineGap: return N_("край платы");
    case Kind::FillNoRegion: return N_("пустая заливка");
    case Kind::FillJoin: return N_("заливка соединяет цепи");
    case Kind::NeutralLink: return N_("перемычка");
    case Kind::LonePad: return N_("площадка без дорожек");
    case Kind::DuplicateTrack: return N_("двойная дорожка");
    case Kind::Open: return N_("цепь не замкнута");
    case Kind::WrongConnection: return N_("лишнее соединение");
    case Kind::PartMissing: return N_("нет детали");
    case Kind::ExtraPart: return N_("лишняя деталь");
  }
  return "?";
}

}  // namespace

std::string TextReport(const Scheme& s, const Result& r) {
  const Vec<int> detail = DetailOfPads(s);
  std::string out;
  for (const Violation& v : r.items) {
    out += IsError(v.kind) ? TrUtf8("ошибка: ") : TrUtf8("предупреждение: ");
    out += TrUtf8(KindText(v.kind));
    if (v.side >= 0) out += TrUtf8(", сторона ") + std::to_string(v.side);
    out += ", " + Mm(v.x) + " " + Mm(v.y) + TrUtf8(" мм");
    if (!v.pads.empty()) {
      out += TrUtf8("; площадки ");
      for (size_t k = 0; k < v.pads.size(); ++k) {
        const int p = v.pads[static_cast<long>(k)];
        if (k > 0) out += ", ";
        out += std::to_string(p);
        if (p < static_cast<int>(detail.size()) && detail[p] >= 0) {
          const std::string c = Comment(s, detail[p]);
          // A detail with an empty comment is shown by its number: pad 3 of detail 4 gives "3
          // (деталь 4)", or "3 (R1)" when the comment is R1.
          out += " (" + (c.empty() ? TrUtf8("деталь ") + std::to_string(detail[p]) : c) + ")";
        }
      }
    }
    if (!v.tracks.empty()) {
      out += TrUtf8("; дорожки ");
      for (size_t k = 0; k < v.tracks.size(); ++k)
        out += (k > 0 ? ", " : "") + std::to_string(v.tracks[static_cast<long>(k)]);
    }
    out += "; " + v.note + "\n";
  }
  // The totals come from r and are not counted again from the items, so code that adds violations
  // must keep both in step.
  out += TrUtf8("ошибок: ") + std::to_string(r.errors) + TrUtf8(", предупреждений: ") + std::to_string(r.warnings) +
         "\n";
  return out;
}

std::string JsonReport(const Scheme& s, const Result& r, const std::string& scheme,
                       const Limits& limits) {
  const Vec<int> detail = DetailOfPads(s);
  std::string o =
      "{\n  \"scheme\": " + JsonString(scheme) + ",\n  \"minGap\": " + Mm(limits.minGap) +
      ",\n  \"minRing\": " + Mm(limits.minRing) + ",\n  \"edgeClearance\": " + Mm(limits.edgeClearance) +
      ",\n  \"profile\": " + JsonString(limits.profile) + ",\n  \"errors\": " + std::to_string(r.errors) +
      ",\n  \"warnings\": " + std::to_string(r.warnings) + ",\n  \"violations\": [";
  for (size_t i = 0; i < r.items.size(); ++i) {
    const Violation& v = r.items[static_cast<long>(i)];
    o += i > 0 ? ",\n    {" : "\n    {";
    // KindName goes between the quotes without JsonString, so its names must hold no character
    // that JSON needs escaped. A side of -1 becomes null.
    o += "\"severity\": \"" + std::string(IsError(v.kind) ? "error" : "warning") +
         "\", \"kind\": \"" + KindName(v.kind) +
         "\", \"side\": " + (v.side >= 0 ? std::to_string(v.side) : "null") +
         ", \"x\": " + Mm(v.x) + ", \"y\": " + Mm(v.y) + ", \"pads\": [";
    for (size_t k = 0; k < v.pads.size(); ++k) {
      const int p = v.pads[static_cast<long>(k)];
      o += k > 0 ? ", " : "";
      o += "{\"index\": " + std::to_string(p);
      if (p < static_cast<int>(detail.size()) && detail[p] >= 0)
        o += ", \"detail\": " + std::to_string(detail[p]) +
             ", \"comment\": " + JsonString(Comment(s, detail[p]));
      // padNetName is empty without a netlist, so the size test also leaves the key out then.
      // These are the netlist's names and may differ from those in the "nets" list at the end.
      if (p >= 0 && p < static_cast<int>(r.padNetName.size()) &&
          !r.padNetName[static_cast<size_t>(p)].empty())
        o += ", \"net\": " + JsonString(r.padNetName[static_cast<size_t>(p)]);
      o += "}";
    }
    o += "], \"tracks\": [";
    for (size_t k = 0; k < v.tracks.size(); ++k)
      o += (k > 0 ? ", " : "") + std::to_string(v.tracks[static_cast<long>(k)]);
    o += "]";
    if (!v.nets.empty()) {
      o += ", \"nets\": [";
      for (size_t k = 0; k < v.nets.size(); ++k) o += (k > 0 ? ", " : "") + JsonString(v.nets[k]);
      o += "]";
    }
    o += ", \"note\": " + JsonString(v.note) + "}";
  }
  // With no violations the bracket closes on the same line, giving "[]".
  o += r.items.empty() ? "],\n  \"nets\": [" : "\n  ],\n  \"nets\": [";
  // The nets by name, as the manufacturing files name them, each with its pads.
  const std::vector<std::string> names = PadNetNames(s);
  std::vector<std::pair<std::string, std::vector<int>>> nets;
  // The map gives each name's position in nets, while the vector keeps the order of first pads;
  // walking the map instead would put N10 before N2. Names "N1", "", "N2", "N1" give N1 with pads
  // 0 and 3, and N2 with pad 2.
  std::map<std::string, size_t> at;
  for (size_t p = 0; p < names.size(); ++p) {
    if (names[p].empty()) continue;
    // nets.size() is taken before the push, so it is the index the new entry gets on the next
    // line. For a known name try_emplace leaves the stored index alone.
    const auto [it, fresh] = at.try_emplace(names[p], nets.size());
    if (fresh) nets.push_back({names[p], {}});
    nets[it->second].second.push_back(static_cast<int>(p));
  }
  for (size_t i = 0; i < nets.size(); ++i) {
    // The std::string is needed because the conditional gives a plain pointer, and two pointers
    // cannot be joined with +.
    o += (i > 0 ? ",\n    {" : "\n    {") + std::string("\"name\": ") + JsonString(nets[i].first) + ", \"pads\": [";
    for (size_t k = 0; k < nets[i].second.size(); ++k) o += (k > 0 ? ", " : "") + std::to_string(nets[i].second[k]);
    o += "]}";
  }
  o += nets.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return o;
}

}  // namespace drc
