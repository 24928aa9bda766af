// The board houses' limits as data: one row per profile. "home" is the board made at home or
// by a house not named here, with this program's own defaults (the fill clearance as the gap,
// tracks from 0.3 mm, what toner transfer and etching at home still make). The fab rows are the
// standard two-layer service of each house, 1 oz copper, as its published rules give them:
//   jlcpcb: its PCB capabilities page: drills 0.3 (the two-layer via) to 6.3 mm, a ring of 0.25 mm
//           about a plated pad's hole, track and gap 0.127 mm (5 mil), copper 0.3 mm from the
//           routed edge, legend lines from 0.153 mm;
//   oshpark: its two-layer service rules: 6 mil track and gap (0.1524 mm), 13 mil drill
//           (0.3302 mm) and up, 7 mil ring (0.1778 mm), copper 15 mil (0.381 mm) from the edge;
//           silk lines from 5 mil (0.127 mm), drills up to 6.35 mm;
//   aisler: its "2 Layer Simple" design rules (March 2024): track 0.2 mm, gap 0.15 mm, plated
//           drills 0.5 to 5.6 mm, ring 0.3 mm, copper 0.3 mm from the edge, silk from 0.15 mm.
#include <string>
#include <vector>

#include "cam/cam.h"

const std::vector<CamProfile>& CamProfiles() {
  static const std::vector<CamProfile> rows = {
      // name      track   gap     drill from, to  ring   edge   silk
      {"home",     0.3,    0.4,    0.6,    2.0,    0.25,   0.5,   0.15},
      {"jlcpcb",   0.127,  0.127,  0.3,    6.3,    0.25,   0.3,   0.153},
      {"oshpark",  0.1524, 0.1524, 0.3302, 6.35,   0.1778, 0.381, 0.127},
      {"aisler",   0.2,    0.15,   0.5,    5.6,    0.3,    0.3,   0.15},
  };
  return rows;
}

const CamProfile* FindCamProfile(const std::string& name) {
  for (const CamProfile& p : CamProfiles())
    if (name == p.name) return &p;
  return nullptr;
}

double CamSilkLine(const CamOptions& o) {
  const CamProfile* p = FindCamProfile(o.profile);
  return p != nullptr && p->silkLine > kFrameLine ? p->silkLine : kFrameLine;
}
