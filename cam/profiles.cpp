// The board houses' limits as data: one row per profile. "home" is the board made at home or
// by a house not named here, with this program's own defaults (the fill clearance as the gap,
// tracks from 0.3 mm, what toner transfer and etching at home still make). The fab rows are the standard
// two-layer service of each house, 1 oz copper, from its published capabilities page (2024):
//   jlcpcb: jlcpcb.com/capabilities/pcb-capabilities: track and gap 0.127 mm (5 mil), drill
//           0.3 to 6.3 mm, annular ring 0.13 mm, copper to the routed edge 0.3 mm, silk line 0.153 mm;
//   oshpark: docs.oshpark.com/services/two-layer: 6 mil track and gap (0.1524 mm), drill 10 mil
//           (0.254 mm) to 6.35 mm, annular ring 5 mil (0.127 mm), copper 15 mil (0.381 mm) from the
//           edge, silk line 5 mil (0.127 mm);
//   aisler: aisler.net/help/design-rules (Beautiful Boards, 2 layers): track and gap 0.125 mm,
//           drill 0.2 to 6.0 mm, annular ring 0.125 mm, copper 0.3 mm from the edge, silk line
//           0.15 mm.
#include <string>
#include <vector>


#include "cam/cam.h"

const std::vector<CamProfile>& CamProfiles() {
  static const std::vector<CamProfile> rows = {
      // name      track   gap     drill from, to  ring   edge   silk
      {"home",     0.3,    0.4,    0.6,  2.0,      0.25,  0.5,   0.15},
      {"jlcpcb",   0.127,  0.127,  0.3,  6.3,      0.13,  0.3,   0.153},
      {"oshpark",  0.1524, 0.1524, 0.254, 6.35,    0.127, 0.381, 0.127},
      {"aisler",   0.125,  0.125,  0.2,  6.0,      0.125, 0.3,   0.15},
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
