// Scheme files that are not what they seem: FIFOs, devices, directories, symbolic links (to
// other directories, to /dev/null, in a loop), read-only files, planted links at the names of
// a save's temporaries and forged journals. Nothing hangs, nothing is written outside the files
// named, and each refusal names the file and says what it met.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/board/board_fixture.h"

namespace {

namespace fs = std::filesystem;

class Hostile : public BoardTest {
 protected:
  void SavedScheme() {
    SetPads({{10, 10, kPadRound}, {12.5f, 10, kPadPoint0}});
    SetTracks({{0, 1, kTrackSide0}});
    AddDetail({0, 1}, "C1");
    ASSERT_EQ(SaveAll(), 0);
    pin_ = Slurp("t.pin");
    ASSERT_TRUE(AddPin(TOncePin{15, 10, kPadPoint1}));  // a change for the next save
  }
  std::string pin_;
};

long long Ms(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
      .count();
}

TEST_F(Hostile, AFileThatIsNoRegularFileIsRefusedAtOnceAndNamed) {
  SavedScheme();
  struct Case {
    const char* what;
    const char* file;
    void (*make)(const char*);
    const char* sys;
  } const cases[] = {
      {"a FIFO as the pad file", "t.pin", [](const char* f) { ::mkfifo(f, 0600); }, "not a regular file"},
      {"a FIFO as the track file", "t.lin", [](const char* f) { ::mkfifo(f, 0600); }, "not a regular file"},
      {"a FIFO as the detail file", "t.det", [](const char* f) { ::mkfifo(f, 0600); }, "not a regular file"},
      {"a link to a device", "t.pin", [](const char* f) { fs::create_symlink("/dev/zero", f); },
       "not a regular file"},
      {"a directory", "t.lin", [](const char* f) { fs::create_directory(f); }, "Is a directory"},
      {"a link loop", "t.pin", [](const char* f) { fs::create_symlink(f, f); },
       "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string keep = Slurp(c.file);
    fs::remove(c.file);
    c.make(c.file);
    const auto t0 = std::chrono::steady_clock::now();
    const LoadedScheme got = LoadScheme("t");
    EXPECT_LT(Ms(t0), 2000);
    EXPECT_TRUE(got.found) << "taken for a new scheme";
    EXPECT_TRUE(got.fault);
    EXPECT_EQ(got.fault.file, c.file);
    EXPECT_EQ(got.fault.sys, c.sys);
    // And a save does not write through it either.
    const auto t1 = std::chrono::steady_clock::now();
    const FileFault f = SaveScheme("t", bd);
    EXPECT_LT(Ms(t1), 2000);
    EXPECT_TRUE(f);
    EXPECT_EQ(f.file, c.file);
    fs::remove(c.file);
    Spit(c.file, keep);
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"t.det", "t.lin", "t.pin"}));
}

TEST_F(Hostile, ALinkedSchemeFileIsWrittenThroughToItsTarget) {
  SavedScheme();
  fs::create_directory("elsewhere");
  fs::rename("t.pin", "elsewhere/real.pin");
  fs::create_symlink("elsewhere/real.pin", "t.pin");
  ASSERT_EQ(SaveAll(), 0);
  EXPECT_TRUE(fs::is_symlink("t.pin"));
  EXPECT_EQ(Slurp("elsewhere/real.pin").size(), 4u * 9);
  EXPECT_EQ(fs::directory_iterator("elsewhere")->path().filename(), "real.pin");
  // A link to a file not yet there makes it.
  fs::create_symlink("elsewhere/new.lin", "u.lin");
  ASSERT_EQ(SaveScheme("u", bd).code, 0);
  EXPECT_TRUE(fs::is_symlink("u.lin"));
  EXPECT_EQ(Slurp("elsewhere/new.lin"), Slurp("t.lin"));
}

TEST_F(Hostile, ALinkToTheNullDeviceAndAReadOnlyFileAreNotReplaced) {
  SavedScheme();
  fs::remove("t.det");
  fs::create_symlink("/dev/null", "t.det");
  FileFault f = SaveScheme("t", bd);
  EXPECT_EQ(f.file, "t.det");
  EXPECT_EQ(f.sys, "not a regular file");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_symlink("t.det"));
  EXPECT_EQ(Slurp("t.pin"), pin_);
  fs::remove("t.det");
  Spit("t.det", "");
  ::chmod("t.lin", 0444);  // read-only, also for root
  f = SaveScheme("t", bd);
  EXPECT_EQ(f.code, rtAccessDenied);
  EXPECT_EQ(f.file, "t.lin");
  EXPECT_EQ(f.sys, "read-only file");
  EXPECT_EQ(Slurp("t.pin"), pin_);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"t.det", "t.lin", "t.pin"}));
}

TEST_F(Hostile, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode) {
  const mode_t was = ::umask(027);
  SetPads({{10, 10, kPadRound}});
  const int saved = SaveAll();
  ::umask(was);
  ASSERT_EQ(saved, 0);
  EXPECT_EQ(fs::status("t.pin").permissions(), fs::perms(0640));
  ::chmod("t.lin", 0600);
  ASSERT_EQ(SaveAll(), 0);
  EXPECT_EQ(fs::status("t.lin").permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status("t.det").permissions(), fs::perms(0640));
}

// A journal says "commit" and names temporaries that are links or hard links planted by someone
// else: the repair at the next start renames none of them over the scheme's files.
TEST_F(Hostile, AForgedJournalReplacesNothing) {
  SavedScheme();
  const std::string head =
      "Kelmo save journal: NAME.pin.tmp~TOKEN NAME.lin.tmp~TOKEN NAME.det.tmp~TOKEN\ncommit\n";
  Spit("outside", "not a pad file");
  Spit("t.save~9-1", head);
  fs::create_symlink("outside", "t.pin.tmp~9-1");
  fs::create_hard_link("outside", "t.lin.tmp~9-1");
  const std::string lin = Slurp("t.lin");
  (void)RepairInterruptedSave("t");
  EXPECT_EQ(Slurp("t.pin"), pin_);
  EXPECT_EQ(Slurp("t.lin"), lin);
  EXPECT_FALSE(fs::is_symlink("t.pin"));
  EXPECT_EQ(Slurp("outside"), "not a pad file");
  // A journal that is itself a link is not read.
  fs::remove("t.save~9-1");
  Spit("forged", head);
  fs::create_symlink("forged", "t.save~9-2");
  Spit("t.pin.tmp~9-2", "x");
  EXPECT_EQ(RepairInterruptedSave("t").repaired, 0);
  EXPECT_EQ(Slurp("t.pin"), pin_);
}

// Files writable in a directory that is not: the save rewrites them in place; a failure on the
// way (here the detail file, which this user may not write) puts the old bytes back. Run as a
// user who may not write the directory (root may write any).
TEST_F(Hostile, FilesInADirectoryThatIsNotWritableAreRewrittenInPlace) {
  SavedScheme();
  fs::create_directory("ro");
  for (const char* e : {".pin", ".lin", ".det"}) fs::rename(std::string("t") + e, std::string("ro/t") + e);
  const std::string lin = Slurp("ro/t.lin"), det = Slurp("ro/t.det");
  ::chmod(".", 0755);
  ::chmod("ro", 0555);
  // The save as another user; its code (90, 91: no such user to be had).
  auto saveAsOther = [] {
    const pid_t child = ::fork();
    if (child == 0) try {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        if (::access("ro", W_OK) == 0) ::_exit(91);
        const FileFault f = SaveScheme("ro/t", bd);
        ::_exit(f.code == rtAccessDenied && f.file != "ro/t.det" ? 92 : f.code);
      } catch (...) {
        ::_exit(93);
      }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ::chmod("ro/t.pin", 0666);
  ::chmod("ro/t.lin", 0666);
  ::chmod("ro/t.det", 0644);
  const int failed = saveAsOther();
  if (failed == 90 || failed == 91) GTEST_SKIP() << "no other user here";
  EXPECT_EQ(failed, rtAccessDenied);
  EXPECT_EQ(Slurp("ro/t.pin"), pin_);
  EXPECT_EQ(Slurp("ro/t.lin"), lin);
  EXPECT_EQ(Slurp("ro/t.det"), det);
  ::chmod("ro/t.det", 0666);
  EXPECT_EQ(saveAsOther(), 0);
  ::chmod("ro", 0755);
  EXPECT_EQ(Slurp("ro/t.pin").size(), 4u * 9);
  int n = 0;
  for (const auto& e : fs::directory_iterator("ro")) n += e.is_regular_file();
  EXPECT_EQ(n, 3);
}

// The same where the disk fills up while a file is rewritten: the files rewritten so far, and the
// one cut, get their old bytes back. Needs a small tmpfs and another user (skipped without).
TEST_F(Hostile, AnInPlaceSaveOntoAFullDiskPutsTheOldBytesBack) {
  SavedScheme();
  fs::create_directory("full");
  if (::mount("tmpfs", "full", "tmpfs", 0, "size=256k,mode=0755") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  struct Unmount {
    ~Unmount() { ::umount2("full", MNT_DETACH); }
  } unmount;
  for (const char* e : {".pin", ".lin", ".det"}) {
    fs::copy_file(std::string("t") + e, std::string("full/t") + e);
    ::chmod((std::string("full/t") + e).c_str(), 0666);
  }
  const std::string lin = Slurp("full/t.lin"), det = Slurp("full/t.det");
  {  // the disk filled up to its last page
    const int fd = ::open("full/filler", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    off_t size = 0;
    while (::write(fd, block.data(), block.size()) > 0) size += 4096;
    ASSERT_EQ(::ftruncate(fd, size > 4096 ? size - 4096 : 0), 0);
    ::close(fd);
  }
  ::chmod(".", 0755);
  ::chmod("full", 0555);
  for (int i = 0; i < 1100; ++i)  // a pad file of 10 kB, more than the disk has left
    ASSERT_TRUE(AddPin(TOncePin{static_cast<float>(i % 50), static_cast<float>(20 + i / 50), kPadRound}));
  const pid_t child = ::fork();
  if (child == 0) try {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
      if (::access("full", W_OK) == 0) ::_exit(91);
      const FileFault f = SaveScheme("full/t", bd);
      ::_exit(f.file == "full/t.pin" ? f.code : 92);
    } catch (...) {
      ::_exit(93);
    }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 90 || WEXITSTATUS(status) == 91) GTEST_SKIP() << "no other user here";
  EXPECT_EQ(WEXITSTATUS(status), rtDiskWrite);
  EXPECT_TRUE(Slurp("full/t.pin") == pin_) << "the pad file is not as it was";
  EXPECT_EQ(Slurp("full/t.lin"), lin);
  EXPECT_EQ(Slurp("full/t.det"), det);
  ::chmod("full", 0755);
}

}  // namespace
