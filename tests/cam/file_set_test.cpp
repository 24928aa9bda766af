// The whole-set replacement on hostile ground: a file system without hard links (as vfat and many
// FUSE file systems are: link(2) fails, simulated here for this program), links planted under the
// outputs' names and under the names their temporaries had, and the permissions of what is made.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/runtime.h"
#include "tests/cam/cam_fixture.h"

namespace fs = std::filesystem;

namespace {
std::atomic<bool> linksFail{false};
}  // namespace

// While linksFail is set, making a hard link fails as on a file system that has none.
extern "C" int link(const char* from, const char* to) {
  if (linksFail) {
    errno = EPERM;
    return -1;
  }
  return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}

namespace {

std::string Demo() { return std::string(KELMO_SOURCE_DIR) + "/examples/demo"; }

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// The set under Kelmo's own names (the replacement does not depend on the names).
const std::vector<std::string> kDemoFiles = {"demo-mask0.gbr", "demo-mask1.gbr", "demo-outline.gbr", "demo-side0.gbr",
                                             "demo-side1.gbr", "demo-silk.gbr",  "demo.drl",         "demo.gbrjob",
                                             "demo.ipc"};
CamOptions KelmoNames() {
  CamOptions o;
  o.names = CamNames::Kelmo;
  return o;
}

struct NoLinks {
  NoLinks() { linksFail = true; }
  ~NoLinks() { linksFail = false; }
};

struct Umask {
  mode_t old;
  explicit Umask(mode_t m) : old(::umask(m)) {}
  ~Umask() { ::umask(old); }
};

mode_t Mode(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::unique_ptr<Scheme> LoadDemo() {
  auto s = std::make_unique<Scheme>();
  EXPECT_EQ(LoadSchemeFiles(Demo(), *s), "");
  return s;
}

// Without hard links a failure at any step of the set leaves every file of the earlier run as it
// was, and nothing of this run (nor of the earlier files' keeping) behind.
TEST(FileSet, WithoutHardLinksAFailedExportKeepsEveryEarlierFile) {
  camt::Scratch d;
  const auto s = LoadDemo();
  CamOptions first = KelmoNames();
  first.trackWidth = 0.3;
  ASSERT_EQ(WriteCamFiles(*s, first, d / "out", "demo"), "");
  std::vector<std::string> before;
  for (const std::string& f : kDemoFiles) before.push_back(camt::Slurp(d / ("out/" + f)));
  const NoLinks noLinks;
  ASSERT_NE(::link((d / "out/demo.drl").c_str(), (d / "probe").c_str()), 0) << "the simulation is off";

  struct Case {
    FileOp op;
    int k, code;
  } cases[] = {{FileOp::Rename, 1, rtAccessDenied}, {FileOp::Rename, 4, rtAccessDenied},
               {FileOp::Rename, 9, rtDiskWrite},    {FileOp::Write, 6, rtDiskWrite}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.op)) + " " + std::to_string(c.k));
    FileFaultAt(c.op, c.k, c.code);
    EXPECT_NE(WriteCamFiles(*s, KelmoNames(), d / "out", "demo"), "");
    FileFaultsOff();
    EXPECT_EQ(Listing(d / "out"), kDemoFiles);
    for (size_t i = 0; i < kDemoFiles.size(); ++i)
      EXPECT_TRUE(camt::Slurp(d / ("out/" + kDemoFiles[i])) == before[i]) << kDemoFiles[i] << " changed";
  }
  // And without a fault the set is replaced there too.
  ASSERT_EQ(WriteCamFiles(*s, KelmoNames(), d / "out", "demo"), "");
  EXPECT_EQ(Listing(d / "out"), kDemoFiles);
  EXPECT_NE(camt::Slurp(d / "out/demo-side0.gbr"), before[3]);
}

// What lies under an output's name, or under the name its temporary had when temporaries were
// named after the process: the export writes only its own new files, never through a link, and
// gives them 0666 less the umask, or the permissions of the regular file it replaces.
TEST(FileSet, LinksUnderTheNamesAreNotWrittenThroughAndModesAreTheUsers) {
  const Umask um(027);
  const auto s = LoadDemo();
  const std::string pid = std::to_string(static_cast<long>(::getpid()));
  enum Plant { Nothing, RegularFile0604, HardLinkAtName, SymlinkAtName, NullDeviceAtName, HardLinkAtTemp,
               SymlinkAtTemp };
  struct Case {
    Plant plant;
    mode_t mode;  // of the new demo-side0.gbr
  } cases[] = {{Nothing, 0640},        {RegularFile0604, 0604}, {HardLinkAtName, 0600}, {SymlinkAtName, 0640},
               {NullDeviceAtName, 0640}, {HardLinkAtTemp, 0640}, {SymlinkAtTemp, 0640}};
  for (const bool noLinks : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.plant) + (noLinks ? " without hard links" : ""));
      camt::Scratch d;
      fs::create_directory(d / "out");
      const std::string name = d / "out/demo-side0.gbr", victim = d / "victim";
      std::ofstream(victim) << "keep me";
      ::chmod(victim.c_str(), 0600);
      switch (c.plant) {
        case Nothing: break;
        case RegularFile0604:
          std::ofstream(name) << "old";
          ::chmod(name.c_str(), 0604);
          break;
        case HardLinkAtName: ASSERT_EQ(::linkat(AT_FDCWD, victim.c_str(), AT_FDCWD, name.c_str(), 0), 0); break;
        case SymlinkAtName: ASSERT_EQ(::symlink(victim.c_str(), name.c_str()), 0); break;
        case NullDeviceAtName: ASSERT_EQ(::symlink("/dev/null", name.c_str()), 0); break;
        case HardLinkAtTemp:
          ASSERT_EQ(::linkat(AT_FDCWD, victim.c_str(), AT_FDCWD, (name + ".tmp~" + pid).c_str(), 0), 0);
          break;
        case SymlinkAtTemp: ASSERT_EQ(::symlink(victim.c_str(), (name + ".tmp~" + pid).c_str()), 0); break;
      }
      if (noLinks) linksFail = true;
      const std::string why = WriteCamFiles(*s, KelmoNames(), d / "out", "demo");
      linksFail = false;
      ASSERT_EQ(why, "");
      EXPECT_TRUE(camt::Slurp(victim) == "keep me") << "written through";
      EXPECT_EQ(Mode(victim), S_IFREG | 0600);
      EXPECT_TRUE(S_ISCHR(Mode("/dev/null")));
      EXPECT_EQ(Mode(name), S_IFREG | c.mode);
      EXPECT_NE(camt::Slurp(name).find("%FSLAX46Y46*%"), std::string::npos);
      EXPECT_EQ(Mode(d / "out/demo.drl"), S_IFREG | 0640) << "a new file";
      std::vector<std::string> want = kDemoFiles;
      if (c.plant == HardLinkAtTemp || c.plant == SymlinkAtTemp) {
        want.push_back("demo-side0.gbr.tmp~" + pid);  // the user's, left alone
        std::sort(want.begin(), want.end());
      }
      EXPECT_EQ(Listing(d / "out"), want);
    }
  }
}

}  // namespace
