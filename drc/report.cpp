// The check's reports: one line a violation with a summary, or one JSON document.
#include <cmath>
#include <cstdio>

#include "drc/drc.h"
#include "platform/runtime.h"

namespace drc {

namespace {

std::string Mm(double v) {
  char b[32];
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
      if (p < static_cast<int>(of.size()) && of[p] < 0) of[p] = d;
    }
  return of;
}

std::string Comment(const Scheme& s, int d) { return Utf8(s.det[d].rem.str()); }

// How the text report names each kind.
const char* KindText(Kind k) {
  switch (k) {
    case Kind::Short: return "замыкание";
    case Kind::Clearance: return "зазор";
    case Kind::SideConflict: return "конфликт сторон";
    case Kind::AnnularRing: return "поясок";
    case Kind::DrillOverlap: return "отверстия";
    case Kind::OutlineGap: return "край платы";
    case Kind::FillNoRegion: return "пустая заливка";
    case Kind::FillJoin: return "заливка соединяет цепи";
    case Kind::NeutralLink: return "перемычка";
    case Kind::LonePad: return "площадка без дорожек";
    case Kind::DuplicateTrack: return "двойная дорожка";
    case Kind::Open: return "цепь не замкнута";
    case Kind::WrongConnection: return "лишнее соединение";
    case Kind::PartMissing: return "нет детали";
    case Kind::ExtraPart: return "лишняя деталь";
  }
  return "?";
}

}  // namespace

std::string TextReport(const Scheme& s, const Result& r) {
  const Vec<int> detail = DetailOfPads(s);
  std::string out;
  for (const Violation& v : r.items) {
    out += IsError(v.kind) ? "ошибка: " : "предупреждение: ";
    out += KindText(v.kind);
    if (v.side >= 0) out += ", сторона " + std::to_string(v.side);
    out += ", " + Mm(v.x) + " " + Mm(v.y) + " мм";
    if (!v.pads.empty()) {
      out += "; площадки ";
      for (size_t k = 0; k < v.pads.size(); ++k) {
        const int p = v.pads[static_cast<long>(k)];
        if (k > 0) out += ", ";
        out += std::to_string(p);
        if (p < static_cast<int>(detail.size()) && detail[p] >= 0) {
          const std::string c = Comment(s, detail[p]);
          out += " (" + (c.empty() ? "деталь " + std::to_string(detail[p]) : c) + ")";
        }
      }
    }
    if (!v.tracks.empty()) {
      out += "; дорожки ";
      for (size_t k = 0; k < v.tracks.size(); ++k)
        out += (k > 0 ? ", " : "") + std::to_string(v.tracks[static_cast<long>(k)]);
    }
    out += "; " + v.note + "\n";
  }
  out += "ошибок: " + std::to_string(r.errors) + ", предупреждений: " + std::to_string(r.warnings) +
         "\n";
  return out;
}

std::string JsonReport(const Scheme& s, const Result& r, const std::string& scheme,
                       const Limits& limits) {
  const Vec<int> detail = DetailOfPads(s);
  std::string o =
      "{\n  \"scheme\": " + JsonString(scheme) + ",\n  \"minGap\": " + Mm(limits.minGap) +
      ",\n  \"minRing\": " + Mm(limits.minRing) + ",\n  \"errors\": " + std::to_string(r.errors) +
      ",\n  \"warnings\": " + std::to_string(r.warnings) + ",\n  \"violations\": [";
  for (size_t i = 0; i < r.items.size(); ++i) {
    const Violation& v = r.items[static_cast<long>(i)];
    o += i > 0 ? ",\n    {" : "\n    {";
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
  o += r.items.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return o;
}

}  // namespace drc
