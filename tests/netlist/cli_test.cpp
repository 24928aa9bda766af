// `kelmo-export netlist` and `check` with a netlist, against the real tools: lepton-netlist's
// tEDAx and PCB back ends on a schematic written here in its format, read into NAME.nets and
// checked against a board; the copper's nets written as tEDAx and read back by pcb-rnd.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cam/cam.h"
#include "netlist/netlist.h"
#include "tests/shell/shell_test_util.h"

using namespace shelltest;

namespace {

const std::string kExport = std::string(KELMO_BINARY_DIR) + "/bin/kelmo-export";

bool Have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// 40 resistors R1..R40 with footprint R025: pin 1 of each on GND, pin 2 of R1 and R2 on VCC,
// pin 2 of every other one on a net of its own, N3 .. N40.
std::string Schematic() {
  std::string o = "v 20210407 2\n";
  for (int k = 1; k <= 40; ++k) {
    const std::string y = std::to_string(1000 + 1000 * k), ya = std::to_string(1100 + 1000 * k),
                      yt = std::to_string(1300 + 1000 * k);
    o += "C 1000 " + y + " 1 0 0 resistor-1.sym\n{\nT 1200 " + yt + " 8 10 1 1 0 0 1\nrefdes=R" +
         std::to_string(k) + "\nT 1200 " + yt + " 8 10 0 1 0 0 1\nfootprint=R025\n}\n";
    o += "N 1000 " + ya + " 500 " + ya + " 4\n{\nT 600 " + ya + " 5 10 1 1 0 0 1\nnetname=GND\n}\n";
    o += "N 1900 " + ya + " 2400 " + ya + " 4\n{\nT 2000 " + ya + " 5 10 1 1 0 0 1\nnetname=" +
         (k <= 2 ? std::string("VCC") : "N" + std::to_string(k)) + "\n}\n";
  }
  return o;
}

class NetlistCli : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = ScratchDir("netlist-cli");
    // R1, R2, R3 as on the schematic; GND joins R1-1 and R2-1 (side 0) but not R3-1; VCC
    // joins R1-2 and R2-2 (side 1).
    WriteScheme(dir / "b",
                {{10, 10, kPadRound}, {20, 10, kPadRound}, {10, 20, kPadRound}, {20, 20, kPadRound},
                 {10, 30, kPadRound}, {20, 30, kPadRound}},
                {{0, 2, kTrackSide0}, {1, 3, kTrackSide1}},
                {{{0, 1}, "R1 1k"}, {{2, 3}, "R2 1k"}, {{4, 5}, "R3 1k"}});
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
  RunResult Sh(const std::string& line) {
    return RunIn(dir, {"-c", line + " 2>&1"}, {}, 120, "/bin/sh");
  }
  netlist::Netlist Read(const std::string& file) {
    netlist::Netlist n;
    const netlist::ReadFault f = netlist::ReadNetlist(ReadFile(dir / file), n);
    EXPECT_FALSE(f) << file << ": " << f.text;
    return n;
  }
};

TEST_F(NetlistCli, LeptonNetlistsImportedAndCheckedAgainstTheBoard) {
  if (!Have("lepton-netlist")) GTEST_SKIP() << "lepton-netlist is not installed (apt-get install lepton-eda)";
  WriteFile(dir / "amp.sch", Schematic());
  RunResult r = Sh("lepton-netlist -g tEDAx -o amp.tdx amp.sch && lepton-netlist -g PCB -o amp.pcb amp.sch");
  ASSERT_EQ(r.code, 0) << r.out;
  // The PCB back end continues the long GND line; both readers give the same circuit.
  EXPECT_NE(ReadFile(dir / "amp.pcb").find(" \\\n"), std::string::npos) << "a continued line";
  const netlist::Netlist tedax = Read("amp.tdx"), pcb = Read("amp.pcb");
  ASSERT_EQ(tedax.nets.size(), 40u);
  EXPECT_EQ(tedax.nets, pcb.nets);
  EXPECT_EQ(tedax.comps.size(), 40u);
  EXPECT_EQ(tedax.comps[0].footprint, "R025");
  ASSERT_EQ(tedax.nets[0].name, "GND");
  EXPECT_EQ(tedax.nets[0].nodes.size(), 40u);

  // Imported: 3 of 40 parts matched, so exit 1; the scheme's files untouched, NAME.nets written.
  const std::string pin = ReadFile(dir / "b.pin");
  r = Sh(kExport + " netlist b amp.pcb");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("сопоставлено: 3, размещено: 0, не размещено: 37"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("нет детали: R40\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir / "b.pin"), pin);
  netlist::Netlist nets;
  bool found = false;
  ASSERT_FALSE(netlist::LoadNets((dir / "b").string(), nets, found));
  EXPECT_EQ(nets.nets, pcb.nets);

  // The check: GND open (R3-1 apart), 37 parts missing; the JSON names the pads' nets.
  r = Sh(kExport + " check b");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("ошибка: цепь не замкнута, 10.000 10.000 мм; площадки 0 (R1 1k), 2 (R2 1k), "
                       "4 (R3 1k); цепь GND на 2 частях меди: 0, 2 | 4\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("предупреждение: нет детали, 0.000 0.000 мм; R9: в схеме есть"),
            std::string::npos)
      << r.out;
  r = Sh(kExport + " check --json b");
  EXPECT_NE(r.out.find("\"kind\": \"open\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"comment\": \"R3 1k\", \"net\": \"GND\"}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"nets\": [\"GND\"]"), std::string::npos) << r.out;
  r = Sh(kExport + " check --no-netlist b");
  EXPECT_EQ(r.out.find("цепь не замкнута"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("нет детали"), std::string::npos) << r.out;
}

TEST_F(NetlistCli, DamagedNetlistsChangeNothing) {
  WriteFile(dir / "cut.net", "(export (version \"E\")\n  (nets\n    (net (code \"1\") (name \"GND\"\n");
  WriteFile(dir / "ok.tdx", "tEDAx v1\nbegin netlist v1 x\n conn GND R1 1\n conn GND R2 1\nend netlist\n");
  RunResult r = Sh(kExport + " netlist b cut.net");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("cut.net: строка 3: скобка не закрыта"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir / "b.nets"));
  r = Sh(kExport + " netlist b ok.tdx");
  EXPECT_EQ(r.code, 0) << r.out;  // both components matched (the detail R3 is only extra)
  const std::string nets = ReadFile(dir / "b.nets");
  for (const std::string& bad : {std::string("cut.net"), std::string("/dev/null"), std::string("fifo")}) {
    if (bad == "fifo") {
      ASSERT_EQ(Sh("mkfifo fifo").code, 0);
    }
    r = Sh(kExport + " netlist b " + bad);
    EXPECT_EQ(r.code, 2) << bad << ": " << r.out;
    EXPECT_EQ(ReadFile(dir / "b.nets"), nets) << bad;
  }
  r = Sh(kExport + " netlist --write pads b out");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("usage: kelmo-export netlist"), std::string::npos) << r.out;
  {  // the scheme open in an editor: its lock held, the import refused and the holder named
    const SchemeLockResult held = LockScheme((dir / "b").string(), "kelmo");
    ASSERT_TRUE(held);
    r = Sh(kExport + " netlist b ok.tdx");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("kelmo, pid"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir / "b.nets"), nets);
  }
}

TEST_F(NetlistCli, CopperWrittenAsTedaxIsReadByPcbRnd) {
  if (!Have("pcb-rnd")) GTEST_SKIP() << "pcb-rnd is not installed (apt-get install pcb-rnd)";
  RunResult r = Sh(kExport + " netlist --write tedax b out.tdx");
  ASSERT_EQ(r.code, 0) << r.out;
  r = Sh("printf 'LoadFrom(Netlist, out.tdx)\\nSaveTedax(netlist, back.tdx)\\n' | "
         "pcb-rnd --gui batch");
  ASSERT_EQ(r.code, 0) << r.out;
  const netlist::Netlist ours = Read("out.tdx"), theirs = Read("back.tdx");
  EXPECT_EQ(ours.nets, theirs.nets);
  ASSERT_EQ(ours.nets.size(), 2u);
  EXPECT_EQ(ours.nets[0].nodes.size(), 2u);
  r = Sh(kExport + " netlist --write kicad b out.net");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Read("out.net").nets, ours.nets);
}

}  // namespace

namespace {

TEST_F(NetlistCli, PlaceAddsTheMissingPartsBesideTheBoard) {
  WriteFile(dir / "p.tdx",
            "tEDAx v1\nbegin netlist v1 x\n footprint R1 AXIAL0.4\n footprint C1 RADIAL2.5\n"
            " value C1 100n\n footprint U1 Package_DIP:DIP-8_W7.62mm\n value U1 NE555P\n"
            " footprint X1 NO_SUCH_FOOTPRINT\n conn GND C1 2\n conn GND U1 1\n conn GND X1 1\n"
            " conn VCC R1 1\n conn VCC U1 8\n conn IN D1 1\nend netlist\n");
  const bool kicad = fs::exists("/usr/share/kicad/footprints/Package_DIP.pretty");
  RunResult r = Sh(kExport + " netlist --place b p.tdx");
  EXPECT_EQ(r.code, 1) << r.out;  // D1 and X1 stay without detail
  EXPECT_NE(r.out.find("не размещено: D1: посадочное место не названо\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("не размещено: X1 (NO_SUCH_FOOTPRINT): нет в библиотеке\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(kicad ? "сопоставлено: 1, размещено: 2, не размещено: 2"
                             : "сопоставлено: 1, размещено: 1, не размещено: 3"),
            std::string::npos)
      << r.out;
  Scheme s;
  ASSERT_EQ(LoadSchemeFiles((dir / "b").string(), s), "");
  int dets = 0;
  while (s.det[dets].pin[0] != NoPin) ++dets;
  ASSERT_EQ(dets, kicad ? 5 : 4);
  EXPECT_EQ(s.det[3].rem.str(), "C1 100n");
  for (int d = 3; d < dets; ++d)
    for (int k = 0; k <= MaxPinD && s.det[d].pin[k] != NoPin; ++k) {
      const TOncePin& p = s.pin[s.det[d].pin[k]];
      EXPECT_GT(p.x, 20 + 2.54) << "to the right of the board";
      if (k == 0) {
        EXPECT_NEAR(std::remainder(p.x, 2.54), 0, 1e-4) << "pin 1 on the 2.54 mm grid";
        EXPECT_NEAR(std::remainder(p.y, 2.54), 0, 1e-4);
      }
    }
  if (kicad) {
    EXPECT_EQ(s.det[4].rem.str(), "U1 NE555P");
  }
  // The check now finds the parts placed and their nets open; no part missing but D1 and X1.
  r = Sh(kExport + " check b");
  EXPECT_NE(r.out.find("цепь GND на"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("нет детали, 0.000 0.000 мм; C1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("нет детали, 0.000 0.000 мм; X1"), std::string::npos) << r.out;
}

}  // namespace
