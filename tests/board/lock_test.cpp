// The scheme's lock: one holder at a time, the holder named to the one refused, the lock file gone
// after an orderly release and free again after a holder's crash; a save in progress keeps its
// journal from another program's repair.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/board/board_fixture.h"

namespace {

class Lock : public BoardTest {};

TEST_F(Lock, OneHolderAtATimeAndTheRefusedOneIsToldWho) {
  SchemeLockResult first = LockScheme("t", "kelmo");
  ASSERT_TRUE(first) << first.fault.code;
  EXPECT_EQ(first.lock.file(), "t.lock");
  const SchemeLockResult second = LockScheme("t", "kelmo-export place");
  EXPECT_FALSE(second);
  EXPECT_TRUE(second.busy);
  EXPECT_EQ(second.holder.rfind("kelmo, pid " + std::to_string(::getpid()) + ", since ", 0), 0u)
      << second.holder;
  EXPECT_TRUE(LockScheme("other", "kelmo")) << "another scheme's lock is its own";
  first.lock.Release();
  EXPECT_FALSE(std::filesystem::exists("t.lock"));
  SchemeLockResult again = LockScheme("t", "kelmo-export place");
  ASSERT_TRUE(again);
  EXPECT_TRUE(LockScheme("t", "x").busy);
}

TEST_F(Lock, AHolderThatDiesLeavesTheLockFree) {
  const pid_t child = ::fork();
  if (child == 0) {
    SchemeLockResult l = LockScheme("t", "kelmo");
    ::_exit(l ? 9 : 1);  // no release: the kernel lets go at the end
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 9);
  EXPECT_TRUE(std::filesystem::exists("t.lock"));  // left behind, but nobody holds it
  EXPECT_TRUE(LockScheme("t", "kelmo"));
}

TEST_F(Lock, ALockFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo("t.lock", 0600), 0);
  const SchemeLockResult l = LockScheme("t", "kelmo");
  EXPECT_FALSE(l);
  EXPECT_FALSE(l.busy);
  EXPECT_TRUE(l.fault);
}

TEST_F(Lock, TheRepairLeavesAJournalWhoseWriterStillHoldsIt) {
  SetPads({{10, 10, kPadRound}});
  ASSERT_EQ(SaveAll(), 0);
  const std::string head =
      "Kelmo save journal: NAME.pin.tmp~TOKEN NAME.lin.tmp~TOKEN NAME.det.tmp~TOKEN\n";
  Spit("t.save~5-1", head);
  Spit("t.pin.tmp~5-1", "half a pad file");
  const int fd = ::open("t.save~5-1", O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // the writer, at work
  EXPECT_EQ(RepairInterruptedSave("t").repaired, 0);
  EXPECT_TRUE(std::filesystem::exists("t.pin.tmp~5-1"));
  ::close(fd);  // the writer gone without finishing
  EXPECT_EQ(RepairInterruptedSave("t").repaired, 1);
  EXPECT_FALSE(std::filesystem::exists("t.pin.tmp~5-1"));
  EXPECT_FALSE(std::filesystem::exists("t.save~5-1"));
}

}  // namespace
