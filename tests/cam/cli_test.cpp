// kelmo-export gerber as a user runs it, and the set of files written whole or not at all.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tests/cam/cam_fixture.h"

namespace fs = std::filesystem;
using camt::Q;
using camt::Sh;

namespace {

std::string Demo() { return std::string(KELMO_SOURCE_DIR) + "/examples/demo"; }

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> v;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

const std::vector<std::string> kDemoFiles = {"demo.GBL", "demo.GBS", "demo.GKO", "demo.GTL",   "demo.GTO",
                                             "demo.GTS", "demo.XLN", "demo.gbrjob", "demo.ipc"};

TEST(CamCommand, TheExampleExportsWithItsReportAndTheSameBytesEachTime) {
  camt::Scratch d;
  const std::string cmd = "SOURCE_DATE_EPOCH=1700000000 " + Q(camt::Exporter()) + " gerber " + Q(Demo()) + " ";
  const camt::Run r = Sh(cmd + Q(d / "a/b"));  // OUTDIR made, with its parent
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Listing(d / "a/b"), kDemoFiles);
  // The report: the two neutral links with their pads, and the counts.
  EXPECT_NE(r.out.find("Перемычки (не медь, ставятся проводом): 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("площадка 9 ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Отверстий 31"), std::string::npos) << r.out;
  // The side conflict of the example is told, as a warning only.
  EXPECT_NE(r.err.find("предупреждение: дорожка 31 (площадки 8 и 44): конфликт сторон"), std::string::npos) << r.err;
  const std::string side0 = camt::Slurp(d / "a/b/demo.GBL");
  EXPECT_NE(side0.find("%TF.CreationDate,2023-11-14T22:13:20+00:00*%"), std::string::npos);
  EXPECT_NE(side0.find("%TF.GenerationSoftware,Kelmo,kelmo-export,"), std::string::npos);
  EXPECT_NE(side0.find("%FSLAX46Y46*%\n%MOMM*%"), std::string::npos);
  EXPECT_NE(camt::Slurp(d / "a/b/demo.gbrjob").find("\"CreationDate\": \"2023-11-14T22:13:20+00:00\""), std::string::npos);
  // The job file read by jq: every file with its function, the board's size.
  const camt::Run j = Sh("jq -r '.FilesAttributes[] | .Path + \" \" + .FileFunction + \" \" + .FilePolarity' " +
                         Q(d / "a/b/demo.gbrjob"));
  EXPECT_EQ(j.code, 0) << j.err;
  EXPECT_EQ(j.out,
            "demo.GBL Copper,L2,Bot Positive\ndemo.GTL Copper,L1,Top Positive\n"
            "demo.GBS Soldermask,Bot Negative\ndemo.GTS Soldermask,Top Negative\n"
            "demo.GTO Legend,Top Positive\ndemo.GKO Profile,NP Positive\n"
            "demo.XLN Plated,1,2,PTH Positive\n");
  EXPECT_EQ(Sh("jq -r '.GeneralSpecs.Size.X, .GeneralSpecs.LayerNumber' " + Q(d / "a/b/demo.gbrjob")).out, "60.95\n2\n");

  // Again, the scheme named by its pad file as the editor takes it: the same set, byte for byte.
  ASSERT_EQ(Sh("SOURCE_DATE_EPOCH=1700000000 " + Q(camt::Exporter()) + " gerber " + Q(Demo() + ".pin") + " " +
               Q(d / "c")).code, 0);
  EXPECT_EQ(Listing(d / "c"), kDemoFiles);
  for (const std::string& f : kDemoFiles) EXPECT_EQ(camt::Slurp(d / ("a/b/" + f)), camt::Slurp(d / ("c/" + f))) << f;
  // Options reach the files: another clearance changes the fill, not the drill file.
  ASSERT_EQ(Sh(cmd + "--clearance 0.3 " + Q(d / "e")).code, 0);
  EXPECT_NE(camt::Slurp(d / "a/b/demo.GBL"), camt::Slurp(d / "e/demo.GBL"));
  EXPECT_EQ(camt::Slurp(d / "a/b/demo.XLN"), camt::Slurp(d / "e/demo.XLN"));
}

TEST(CamCommand, FaultsEndWithTheirMessageAndLeaveNothing) {
  camt::Scratch d;
  const std::string exe = Q(camt::Exporter()) + " gerber ";
  // A damaged pad file: the loader's message in UTF-8, exit 1, no output directory.
  fs::copy_file(Demo() + ".pin", d / "bad.pin");
  fs::copy_file(Demo() + ".lin", d / "bad.lin");
  fs::copy_file(Demo() + ".det", d / "bad.det");
  fs::resize_file(d / "bad.pin", fs::file_size(d / "bad.pin") - 4);
  camt::Run r = Sh(exe + Q(d / "bad") + " " + Q(d / "out"));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("kelmo-export gerber: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bad.pin"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(d / "out"));
  // A track naming a pad that does not exist: the loader's own words.
  fs::copy_file(Demo() + ".pin", d / "bad.pin", fs::copy_options::overwrite_existing);
  std::string lin = camt::Slurp(d / "bad.lin");
  lin[0] = '\xF0';
  lin[1] = '\x0F';
  std::ofstream(d / "bad.lin", std::ios::binary) << lin;
  r = Sh(exe + Q(d / "bad") + " " + Q(d / "out"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Ошибка файла"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("номер площадки 4080 вне списка площадок"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(d / "out"));
  // No such scheme.
  r = Sh(exe + Q(d / "none") + " " + Q(d / "out"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("none.pin: файл не найден"), std::string::npos) << r.err;
  // OUTDIR is a file.
  std::ofstream(d / "file") << "x";
  r = Sh(exe + Q(Demo()) + " " + Q(d / "file"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(d / "file" + ": это не каталог"), std::string::npos) << r.err;
  // Bad options: the usage line and 2.
  r = Sh(exe + "--clearance=-1 " + Q(Demo()) + " " + Q(d / "out"));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("usage: kelmo-export gerber [OPTION]... SCHEME OUTDIR"), std::string::npos) << r.err;
  EXPECT_EQ(Sh(Q(camt::Exporter()) + " nosuch").code, 2);
  EXPECT_EQ(Sh(Q(camt::Exporter()) + " --version").out.rfind("kelmo-export ", 0), 0u);
}

// A fault at each step of the set's writing: the message names the file, nothing of the run is
// left, and the files of an earlier run are there as they were.
TEST(CamCommand, ASetIsWrittenWholeOrNotAtAll) {
  camt::Scratch d;
  auto s = std::make_unique<Scheme>();
  ASSERT_EQ(LoadSchemeFiles(Demo(), *s), "");
  CamOptions first;
  first.trackWidth = 0.3;
  ASSERT_EQ(WriteCamFiles(*s, first, d / "out", "demo"), "");
  std::vector<std::string> before;
  for (const std::string& f : kDemoFiles) before.push_back(camt::Slurp(d / ("out/" + f)));

  struct Case {
    FileOp op;
    int k;
    int code;
    const char* file;  // named in the message
    const char* cause;
  };
  const Case cases[] = {
      {FileOp::Create, 1, rtAccessDenied, "demo.GBL", "доступ запрещён"},
      {FileOp::Write, 5, rtDiskWrite, "demo.GTO", "нет места на диске"},
      {FileOp::Close, 8, rtDiskWrite, "demo.gbrjob", "ошибка записи"},
      {FileOp::Rename, 4, rtAccessDenied, "demo.GTS", "доступ запрещён"},
  };
  for (const Case& c : cases) {
    FileFaultAt(c.op, c.k, c.code);
    const std::string why = WriteCamFiles(*s, CamOptions{}, d / "out", "demo");
    FileFaultsOff();
    EXPECT_NE(why.find(d / ("out/" + std::string(c.file)) + ": "), std::string::npos) << why;
    EXPECT_NE(why.find(c.cause), std::string::npos) << why;
    EXPECT_EQ(Listing(d / "out"), kDemoFiles) << c.file;
    for (size_t i = 0; i < kDemoFiles.size(); ++i)
      EXPECT_EQ(camt::Slurp(d / ("out/" + kDemoFiles[i])), before[i]) << c.file << " " << kDemoFiles[i];
  }
  // Into a new directory: a failure takes the directory away again.
  FileFaultAt(FileOp::Write, 3, rtDiskWrite);
  EXPECT_NE(WriteCamFiles(*s, CamOptions{}, d / "new/dir", "demo"), "");
  FileFaultsOff();
  EXPECT_FALSE(fs::exists(d / "new"));
  // And without a fault the set is replaced.
  ASSERT_EQ(WriteCamFiles(*s, CamOptions{}, d / "out", "demo"), "");
  EXPECT_NE(camt::Slurp(d / "out/demo.GBL"), before[0]);
  EXPECT_EQ(Listing(d / "out"), kDemoFiles);
}

}  // namespace
