// The lock of a scheme: an exclusive flock on NAME.lock (or on its stand-in in the user's runtime
// directory when the scheme's directory is not writable), with the holder's line in the file.
// The file is removed by its holder while it still holds the lock; a taker that locks a file which
// is no longer the one under the name (removed or replaced meanwhile) lets it go and tries again.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "board/board.h"
#include "board/paths.h"

namespace {

using board_paths::BaseOf;
using board_paths::DirOf;

int CodeOf(int err) {
  switch (err) {
    case ENOENT: return rtFileNotFound;
    case ENOTDIR: return rtPathNotFound;
    case EROFS: return rtWriteProtected;
    case ENOSPC:
    case EDQUOT: return rtDiskWrite;
    default: return rtAccessDenied;
  }
}

// The lock file's stand-in for a scheme whose directory is not writable: in the user's runtime
// directory, named by the scheme directory's device and inode and the scheme's base name.
std::string StandInPath(const std::string& name) {
  struct stat d {};
  if (::stat(DirOf(name).c_str(), &d) != 0) return "";
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = run != nullptr && run[0] == '/' ? std::string(run) + "/kelmo"
                                                    : "/tmp/kelmo-" + std::to_string(::geteuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return "";
  std::string base;
  for (const char c : BaseOf(name)) base += c == '/' ? '_' : c;
  return dir + "/" + std::to_string(static_cast<unsigned long long>(d.st_dev)) + "-" +
         std::to_string(static_cast<unsigned long long>(d.st_ino)) + "-" + base + ".lock";
}

std::string HolderLine(const std::string& program) {
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm tm {};
  if (::localtime_r(&now, &tm) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
  return program + ", pid " + std::to_string(static_cast<long>(::getpid())) + ", since " + when + "\n";
}

std::string ReadHolder(int fd) {
  char buf[256];
  const ssize_t got = ::pread(fd, buf, sizeof buf, 0);
  std::string s = got > 0 ? std::string(buf, static_cast<size_t>(got)) : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

SchemeLock::SchemeLock(SchemeLock&& o) noexcept : fd_(o.fd_), file_(std::move(o.file_)) { o.fd_ = -1; }

SchemeLock& SchemeLock::operator=(SchemeLock&& o) noexcept {
  if (this != &o) {
    Release();
    fd_ = o.fd_;
    file_ = std::move(o.file_);
    o.fd_ = -1;
  }
  return *this;
}

void SchemeLock::Release() {
  if (fd_ < 0) return;
  struct stat mine {}, there {};
  if (::fstat(fd_, &mine) == 0 && ::lstat(file_.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
      mine.st_ino == there.st_ino)
    (void)::unlink(file_.c_str());
  ::close(fd_);
  fd_ = -1;
}

SchemeLockResult LockScheme(const std::string& name, const std::string& program) {
  SchemeLockResult out;
  std::string path = name + ".lock";
  bool standIn = false;
  for (int tries = 0; tries < 20; ++tries) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      if (!standIn && (err == EACCES || err == EPERM || err == EROFS)) {
        path = StandInPath(name);
        standIn = true;
        if (!path.empty()) continue;
      }
      out.fault.code = CodeOf(err);
      out.fault.file = name + ".lock";
      return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      out.fault.code = rtAccessDenied;
      out.fault.file = path;
      out.fault.text = path + Tr(": не обычный файл");
      return out;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      if (err == EWOULDBLOCK) {
        out.busy = true;
        out.holder = ReadHolder(fd);
        out.fault.code = rtAccessDenied;
        out.fault.file = path;
      } else {
        out.fault.code = CodeOf(err);
        out.fault.file = path;
      }
      ::close(fd);
      return out;
    }
    struct stat there {};
    if (::lstat(path.c_str(), &there) != 0 || there.st_dev != st.st_dev || there.st_ino != st.st_ino) {
      ::close(fd);  // removed or replaced by its last holder meanwhile: the one under the name now
      continue;
    }
    const std::string line = HolderLine(program);
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, line.data(), line.size(), 0);
    out.lock.fd_ = fd;
    out.lock.file_ = path;
    return out;
  }
  out.fault.code = rtAccessDenied;
  out.fault.file = path;
  return out;
}
