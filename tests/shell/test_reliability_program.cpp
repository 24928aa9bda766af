// The real program against bad files and unwritable places: damaged scheme files end it with
// their message on the console and in the log and the code of the fault; a save onto a full
// disk, into a read-only or missing directory or over files that cannot be replaced fails with
// the error's text in the log, the old files kept, and the editor goes on; so does a print whose
// job cannot be written, which leaves no job behind. Where the machine cannot make the place (no mount, no immutable flag), the case
// is skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "tests/shell/shell_test_util.h"

using namespace shelltest;

namespace {

const std::vector<Pad> kPads = {{10, 10, kPadRound}, {12.5f, 10, kPadSquare}, {15, 10, kPadPoint0}};
const std::vector<Track> kTracks = {{0, 1, kTrackSide0}, {1, 2, kTrackSide0}};
const std::vector<Detail> kDets = {{{0, 1}, "R1"}};
const std::string kShutdown = "Quarlin: Shutdown. Message: ";

std::string Raw(const std::vector<uint16_t>& words, int entries, const std::string& rem) {
  std::string s;
  for (int i = 0; i < entries; ++i)
    Put(s, static_cast<uint16_t>(i < static_cast<int>(words.size()) ? words[i] : 0xFFFF));
  Put(s, static_cast<uint8_t>(rem.size()));
  return s + rem + std::string(42 - rem.size(), '\0');
}

// The three files of `base`, in the order pad, track, detail file.
std::vector<std::string> Files(const fs::path& base) {
  return {ReadFile(base.string() + ".pin"), ReadFile(base.string() + ".lin"),
          ReadFile(base.string() + ".det")};
}

// Names in a directory other than the scheme's own files and the test's.
std::vector<std::string> Strays(const fs::path& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename();
    if (n.starts_with("t.") && n.size() == 5) continue;
    // the recovery scheme that keeps the unsaved work of a run whose save failed
    if (n.starts_with("t.recovered.") && n.size() == 15) continue;
    if (n == "Quarlin.log" || n == "stdout.txt" || n == "script.txt" || n == "filler" ||
        e.is_directory())
      continue;
    v.push_back(n);
  }
  return v;
}

// A script that adds a pad at a free grid point of the opening view, so that the save differs
// from what is on disk, then runs `command` and waits.
std::string EditThen(const std::string& command) {
  return "wait 300\nmove 700 500\nwait 100\nkey p\nwait 300\n" + command + "\nwait 2000\nquit\n";
}

class Reliability : public ::testing::Test {
 protected:
  fs::path dir;
  std::vector<fs::path> mounts, immutable;
  void SetUp() override {
    ASSERT_TRUE(fs::exists(KelmoBinary()));
    dir = ScratchDir("reliability");
  }
  void TearDown() override {
    for (const fs::path& p : immutable) SetImmutable(p, false);
    for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    if (!HasFailure()) fs::remove_all(dir);
  }
  bool MountTmpfs(const fs::path& at, const std::string& size) {
    fs::create_directories(at);
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) return false;
    mounts.push_back(at);
    return true;
  }
  bool BindReadOnly(const fs::path& from, const fs::path& at) {
    fs::create_directories(at);
    if (::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    mounts.push_back(at);
    // The remount keeps the flags the mount has (a container may lock them).
    struct statvfs st {};
    if (::statvfs(at.c_str(), &st) != 0) return false;
    unsigned long keep = 0;
    const std::pair<unsigned long, unsigned long> flags[] = {
        {ST_NOSUID, MS_NOSUID},     {ST_NODEV, MS_NODEV},       {ST_NOEXEC, MS_NOEXEC},
        {ST_NOATIME, MS_NOATIME},   {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    for (const auto& [st_flag, ms_flag] : flags)
      if (st.f_flag & st_flag) keep |= ms_flag;
    return ::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | keep,
                   nullptr) == 0;
  }
  static bool SetImmutable(const fs::path& p, bool on) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }
  // Fills the file system of `at` up, then frees `leave` bytes.
  static void Fill(const fs::path& at, size_t leave) {
    const fs::path f = at / "filler";
    const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    off_t size = 0;
    while (::write(fd, block.data(), block.size()) > 0) size += static_cast<off_t>(block.size());
    const off_t keep = size > static_cast<off_t>(leave) ? size - static_cast<off_t>(leave) : 0;
    ASSERT_EQ(::ftruncate(fd, keep), 0);
    ::close(fd);
  }
};

// ---- Damaged files ---------------------------------------------------------------------------

struct BadFile {
  const char* what;
  std::string lin, det;  // "-": the file is missing
  std::string script;
  int code;
  std::vector<std::string> told;  // on the console and in the log, before the shutdown line
  std::string shutdown;           // the code's text
};

TEST_F(Reliability, DamagedFilesEndTheProgramWithTheirMessageAndLeaveTheFiles) {
  WriteScheme(dir / "t", kPads, kTracks, kDets);
  const std::string goodLin = ReadFile(dir / "t.lin"), goodDet = ReadFile(dir / "t.det");
  const std::string lineTo3 = goodLin.substr(0, 5) + std::string("\x02\x00\x03\x00\x02", 5) +
                              std::string(5, '\0');
  const std::string enter = "wait 300\nkey Enter\nwait 500\nquit\n";
  const BadFile cases[] = {
      {"track to a pad that does not exist", lineTo3, goodDet, "wait 300\nquit\n", 201,
       {"Ошибка файла t.lin, запись 1 (смещение 5): номер площадки 3"},
       "Fatal program error: Range check"},
      {"no detail file: the old layout is tried after Enter", goodLin, "-", enter, 2, {},
       "DOS error: File not found"},
      {"old-layout detail naming a pad that does not exist", goodLin,
       Raw({0, 7}, 21, "X") + Raw({}, 21, ""), enter, 201,
       {"Ошибка файла t.det, запись 0 (смещение 0): старый формат: номер площадки 7",
        "В текущем формате: запись 0 (смещение 0)"},
       "Fatal program error: Range check"},
      {"track file cut inside a record", goodLin.substr(0, 7), goodDet, "wait 300\nquit\n", 100,
       {}, "I/O error: Disk read error"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "Quarlin.log");
    fs::remove(dir / "t.det");
    WriteFile(dir / "t.lin", c.lin);
    if (c.det != "-") WriteFile(dir / "t.det", c.det);
    const std::vector<std::string> before = Files(dir / "t");
    const RunResult r = RunScript(dir, {"t"}, c.script, 60);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_EQ(Files(dir / "t"), before);
    EXPECT_TRUE(Strays(dir).empty());
    const std::string log = ReadFile(dir / "Quarlin.log");
    const std::string bye = "Quarlin: Shutdown. Message: " + c.shutdown;
    for (const std::string& t : c.told) {
      EXPECT_LT(r.out.find(t), r.out.find(bye)) << r.out;
      EXPECT_LT(log.find(t), log.find(bye)) << log;
    }
    EXPECT_NE(r.out.find(bye), std::string::npos) << r.out;
    EXPECT_NE(log.find(": -- " + bye + " -- 0"), std::string::npos) << log;
  }
}

// Only a pad file that is not there means a new scheme: one that is there but does not open (here
// a directory under its name) ends the start-up with its error, before anything could be saved.
TEST_F(Reliability, APadFileThatDoesNotOpenEndsTheStartUpAndTheFilesStay) {
  WriteScheme(dir / "t", kPads, kTracks, kDets);
  const std::vector<std::string> before = Files(dir / "t");
  fs::remove(dir / "t.pin");
  fs::create_directory(dir / "t.pin");
  const RunResult r = RunScript(dir, {"t"}, "wait 300\nkey s\nwait 300\nquit\n", 60);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.code, 5) << r.out;
  EXPECT_NE(r.out.find(kShutdown + "DOS error: File access denied"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_directory(dir / "t.pin"));
  EXPECT_EQ(ReadFile(dir / "t.lin"), before[1]);
  EXPECT_EQ(ReadFile(dir / "t.det"), before[2]);
  EXPECT_TRUE(Strays(dir).empty());
}

// ---- Saving and printing where the files cannot go -----------------------------------------

// After a save that failed, every file is the old one or the new one; the new pad file holds one
// pad more (the session adds one), the other two files are the same in both. Returns "old",
// "new" or "cut" per file.
std::string Judge(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::string s;
  for (size_t k = 0; k < 3; ++k) {
    if (after[k] == before[k]) {
      s += "old ";
    } else if (k == 0 && after[0].size() == before[0].size() + 9 &&
               after[0].compare(0, before[0].size() - 9, before[0], 0, before[0].size() - 9) == 0) {
      s += "new ";
    } else if (k > 0) {
      s += "new ";  // the track and detail files do not change with a new pad
    } else {
      s += "cut ";
    }
  }
  return s;
}

// A failed save keeps the editor going: the old files as they were, no file of the save left
// behind, the error's text in the log; the user can then save again (here: once more, with the
// same result) and ends the program as usual.
void ExpectSaveFailedAndWentOn(const RunResult& r, const fs::path& dir, const std::string& text) {
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find(kShutdown + "Your program correct halted"), std::string::npos) << r.out;
  const std::string log = ReadFile(dir / "Quarlin.log");
  const std::string line = "Схема не записана: " + text;
  const size_t first = log.find(line);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(line, first + 1), std::string::npos) << "the second save " << log;
}

TEST_F(Reliability, SaveOntoAFullDiskFailsKeepsTheOldFilesAndTheEditorGoesOn) {
  if (!MountTmpfs(dir / "full", "256k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  WriteScheme(dir / "full" / "t", kPads, kTracks, kDets);
  Fill(dir / "full", 0);
  const std::vector<std::string> before = Files(dir / "full" / "t");
  const RunResult r = RunScript(dir, {"full/t"}, EditThen("key s\nwait 300\nkey s"), 60);
  ExpectSaveFailedAndWentOn(r, dir, "I/O error: Disk write error. Maybe, no free space");
  EXPECT_EQ(Files(dir / "full" / "t"), before);
  EXPECT_TRUE(Strays(dir / "full").empty()) << "temporaries left behind";
}

TEST_F(Reliability, SaveIntoAReadOnlyDirectoryFailsKeepsTheOldFilesAndTheEditorGoesOn) {
  fs::create_directories(dir / "src");
  WriteScheme(dir / "src" / "t", kPads, kTracks, kDets);
  if (!BindReadOnly(dir / "src", dir / "ro")) GTEST_SKIP() << "cannot make a read-only mount";
  const std::vector<std::string> before = Files(dir / "ro" / "t");
  const RunResult r = RunScript(dir, {"ro/t"}, EditThen("key s\nwait 300\nkey s"), 60);
  ExpectSaveFailedAndWentOn(r, dir, "Crytical system error: Disk is write protected");
  EXPECT_EQ(Files(dir / "ro" / "t"), before);
}

TEST_F(Reliability, SaveIntoADirectoryThatIsNotThereFailsAndTheEditorGoesOn) {
  // A new scheme in a directory that does not exist: an empty board, and Save says why it
  // cannot write it.
  const RunResult r = RunScript(dir, {"nodir/t"}, EditThen("key s\nwait 300\nkey s"), 60);
  ExpectSaveFailedAndWentOn(r, dir, "DOS error: Path not found");
  EXPECT_FALSE(fs::exists(dir / "nodir"));
}

TEST_F(Reliability, SaveOverFilesThatCannotBeReplacedKeepsTheOldOnes) {
  // An immutable file cannot be renamed over. With the pad file so, no file changes; with the
  // detail file so, the pad and track files already replaced are put back.
  for (const char* locked : {"t.pin", "t.det"}) {
    SCOPED_TRACE(locked);
    fs::remove_all(dir / "im");
    fs::remove(dir / "Quarlin.log");
    fs::create_directories(dir / "im");
    WriteScheme(dir / "im" / "t", kPads, kTracks, kDets);
    if (!SetImmutable(dir / "im" / locked, true)) GTEST_SKIP() << "no immutable flag here";
    immutable.push_back(dir / "im" / locked);
    const std::vector<std::string> before = Files(dir / "im" / "t");
    const RunResult r = RunScript(dir, {"im/t"}, EditThen("key s\nwait 300\nkey s"), 60);
    ExpectSaveFailedAndWentOn(r, dir, "DOS error: File access denied");
    const std::string state = Judge(before, Files(dir / "im" / "t"));
    EXPECT_EQ(state, "old old old ");
    EXPECT_TRUE(Strays(dir / "im").empty()) << "temporaries left behind";
    SetImmutable(dir / "im" / locked, false);
    immutable.clear();
  }
}

// Where the scheme's directory takes no file, the unsaved work at the end goes to the user's state
// directory and the console says where; where it can go nowhere, Esc first warns and keeps the
// editor open (here a Save follows, and fails), and only a second Esc leaves without it.
TEST_F(Reliability, UnsavedWorkThatCannotBeKeptBesideTheSchemeGoesElsewhereOrEscAsksTwice) {
  fs::create_directories(dir / "src");
  WriteScheme(dir / "src" / "t", kPads, kTracks, kDets);
  if (!BindReadOnly(dir / "src", dir / "ro")) GTEST_SKIP() << "cannot make a read-only mount";
  WriteFile(dir / "script.txt", EditThen("key Esc\nwait 300\nkey s\nwait 300\nkey Esc"));
  const std::map<std::string, std::string> env = {
      {"KELMO_HOST", "headless"}, {"KELMO_SCRIPT", (dir / "script.txt").string()}, {"DISPLAY", ""}};
  auto env2 = env;
  env2["XDG_STATE_HOME"] = (dir / "state").string();
  RunResult r = RunIn(dir, {"ro/t"}, env2, 60);
  EXPECT_EQ(r.code, 0) << r.out;
  const fs::path kept = dir / "state" / "kelmo" / "t.recovered";
  EXPECT_TRUE(fs::exists(kept.string() + ".pin"));
  EXPECT_NE(r.out.find(kept.string()), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir / "Quarlin.log").find("Save, или Esc"), std::string::npos);

  fs::remove(dir / "Quarlin.log");
  env2["XDG_STATE_HOME"] = (dir / "ro" / "state").string();
  r = RunIn(dir, {"ro/t"}, env2, 60);
  EXPECT_EQ(r.code, 0) << r.out;
  const std::string log = ReadFile(dir / "Quarlin.log");
  const size_t warned = log.find("и их не записать в ro/t.recovered: Save, или Esc ещё раз");
  EXPECT_NE(warned, std::string::npos) << log;
  EXPECT_LT(warned, log.find("Схема не записана")) << "the editor did not stay open: " << log;
  EXPECT_NE(r.out.find("Несохранённые изменения потеряны"), std::string::npos) << r.out;
  EXPECT_NE(log.find("Несохранённые изменения потеряны"), std::string::npos) << log;
}

// A print that cannot write its job tells why and the editor goes on: the user saves afterwards.
TEST_F(Reliability, PrintWithoutAJobFileFailsAndTheEditorGoesOn) {
  WriteScheme(dir / "t", kPads, kTracks, kDets);
  const std::vector<std::string> before = Files(dir / "t");
  fs::create_directory(dir / "lp.prn");  // a directory where the job file should go
  const RunResult r = RunScript(
      dir, {"t"}, EditThen(MoveLine(Centre(kAreaPrint)) + "wait 100\nclick left 100\nwait 300\nkey s"), 60);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(ReadFile(dir / "Quarlin.log").find("Печать не выполнена: DOS error: File access denied"),
            std::string::npos)
      << ReadFile(dir / "Quarlin.log");
  EXPECT_TRUE(fs::is_directory(dir / "lp.prn"));
  EXPECT_FALSE(fs::exists(dir / "kelmo.tmp"));
  EXPECT_EQ(Judge(before, Files(dir / "t")), "new old old ");  // saved with the new pad
}

TEST_F(Reliability, PrintOntoAFullDiskLeavesNoJobAndTheEditorGoesOn) {
  if (!MountTmpfs(dir / "full", "512k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  const fs::path d = dir / "full";
  WriteScheme(d / "t", kPads, kTracks, kDets);
  // Room for the log, not for the job: the program runs in the full directory.
  WriteFile(d / "script.txt", EditThen(MoveLine(Centre(kAreaPrint)) + "wait 100\nclick left 100"));
  Fill(d, 8192);
  const std::vector<std::string> before = Files(d / "t");
  RunResult r;
  const pid_t pid = Spawn(d, KelmoBinary(), {"t"},
                          {{"KELMO_HOST", "headless"},
                           {"KELMO_SCRIPT", (d / "script.txt").string()},
                           {"DISPLAY", ""},
                           {"WAYLAND_DISPLAY", ""}},
                          dir / "stdout.txt");  // outside the full file system
  ASSERT_NE(pid, 0);
  r.code = WaitExit(pid, 60, &r.timedOut);
  r.out = ReadFile(dir / "stdout.txt");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Files(d / "t"), before);
  EXPECT_NE(ReadFile(d / "Quarlin.log")
                .find("Печать не выполнена: I/O error: Disk write error. Maybe, no free space"),
            std::string::npos)
      << ReadFile(d / "Quarlin.log");
  EXPECT_FALSE(fs::exists(d / "lp.prn"));
  EXPECT_FALSE(fs::exists(d / "kelmo.tmp"));
}

}  // namespace
