// The run-time stand-in: error path, exit chain, command line, console, DOS-style files, heap.
#include "platform/runtime.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer run-time's allocator statistics.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" size_t __sanitizer_get_heap_size();
#endif

RuntimeState rt;

// ---------------------------------------------------------------------------------------------
// Error path and exit chain

void Halt(int code) { throw RunError{code}; }

void RangeError() { Halt(rtRangeCheck); }

namespace {
// The directory part of a path: "." for a bare name, "/" for a name at the root.
std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}
}  // namespace

void SetExitProc(ExitProcType p) { rt.ExitProc = p; }

int RunExitProcs(int code) {
  rt.ExitCode = code;
  // Each procedure is taken off the chain before it runs; it may put its predecessor back.
  while (rt.ExitProc != nullptr) {
    const ExitProcType p = rt.ExitProc;
    rt.ExitProc = nullptr;
    try {
      p();
    } catch (const RunError& e) {
      rt.ExitCode = e.code;
    }
  }
  return rt.ExitCode;
}

void SetCommandLine(int argc, char** argv) {
  rt.args.clear();
  for (int i = 1; i < argc; ++i) rt.args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe;
  if (n > 0) {
    exe.assign(buf, static_cast<size_t>(n));
  } else if (argc > 0 && argv[0] != nullptr) {
    exe = argv[0];
  }
  rt.progDir = DirOf(exe);
}

int ParamCount() { return static_cast<int>(rt.args.size()); }

std::string ParamStr(int i) {
  if (i < 1 || i > ParamCount()) return {};
  return rt.args[static_cast<size_t>(i - 1)];
}

// ---------------------------------------------------------------------------------------------
// The 42-character string

std::string TStr::str() const {
  return std::string(reinterpret_cast<const char*>(ch), len > LenStr ? LenStr : len);
}

TStr TStr::of(const std::string& s) {
  TStr t;
  t.len = static_cast<uint8_t>(s.size() > LenStr ? LenStr : s.size());
  std::memcpy(t.ch, s.data(), t.len);
  return t;
}

// ---------------------------------------------------------------------------------------------
// Console

void ConsoleWriteLn(std::string_view cp866) {
  std::string line = Utf8(cp866);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {

constexpr int kFileOps = 7;
struct FaultPlan {
  int countdown = 0;  // 0: off; else the operation that makes it reach 0 fails
  int code = 0;
};
FaultPlan faults[kFileOps];

// Counts one operation of the kind; returns the injected code or 0.
int Fault(FileOp op) {
  FaultPlan& f = faults[static_cast<int>(op)];
  if (f.countdown <= 0) return 0;
  if (--f.countdown > 0) return 0;
  const int code = f.code;
  f = FaultPlan{};
  return code;
}

// The system's words for the last failed operation, when the error table has none that fits.
int lastErrno = 0;
std::string lastText;

// The errors whose DOS code tells them well enough.
bool TableFits(int err) {
  switch (err) {
    case ENOENT: case ENOTDIR: case EMFILE: case ENFILE: case EACCES: case EPERM: case EBADF:
    case EROFS: case ENOSPC: case EDQUOT: case EFBIG: case EEXIST:
      return true;
    default:
      return false;
  }
}

// Notes errno (and, when no code fits it, its text) for FLastErrno / FLastSysText.
void Note(int err) {
  lastErrno = err;
  lastText = err != 0 && !TableFits(err) ? std::string(std::strerror(err)) : std::string();
}

// Maps errno after a failed system call to a DOS-style result code. `fallback` is the code for
// errors with no closer match (read errors 100, write errors 101).
int DosCode(int err, int fallback) {
  Note(err);
  switch (err) {
    case ENOENT: return rtFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return rtPathNotFound;
    case EMFILE:
    case ENFILE: return rtTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ETXTBSY: return rtAccessDenied;
    case EBADF: return rtInvalidHandle;
    case EROFS: return rtWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return rtDiskWrite;
    default: return fallback;
  }
}

int OpenWith(DosFile& f, const std::string& path, int flags, bool forWrite, FileOp kind) {
  if (f.fd >= 0) FAbandon(f);
  f = DosFile{};
  f.path = path;
  Note(0);
  if (const int c = Fault(kind)) return c;
  // Never blocking: a FIFO or a device under the name is refused below, not waited on.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    const int err = errno;
    // As DOS tells them apart: a missing directory on the way is "path not found".
    struct stat st {};
    if (err == ENOENT && ::stat(DirOf(path).c_str(), &st) != 0) {
      Note(err);
      return rtPathNotFound;
    }
    if (err == ENXIO) {  // a FIFO without a reader, a device without its unit
      Note(0);
      lastErrno = err;
      lastText = "not a regular file";
      return rtAccessDenied;
    }
    return DosCode(err, forWrite ? rtDiskWrite : rtDiskRead);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Note(S_ISDIR(st.st_mode) ? EISDIR : 0);
    if (!S_ISDIR(st.st_mode)) lastText = "not a regular file";
    return rtAccessDenied;  // a directory, a FIFO or a device is no file of ours
  }
  f.fd = fd;
  f.forWrite = forWrite;
  return 0;
}

void SyncDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

int FLastErrno() { return lastErrno; }
std::string FLastSysText() { return lastText; }
int FSysCode(int err, bool write) { return DosCode(err, write ? rtDiskWrite : rtDiskRead); }

void FileFaultAt(FileOp op, int k, int code) {
  faults[static_cast<int>(op)] = k > 0 ? FaultPlan{k, code} : FaultPlan{};
}

void FileFaultsOff() {
  for (FaultPlan& f : faults) f = FaultPlan{};
}

int FOpenRead(DosFile& f, const std::string& path) {
  return OpenWith(f, path, O_RDONLY, false, FileOp::Open);
}

int FOpenAppend(DosFile& f, const std::string& path) {
  return OpenWith(f, path, O_WRONLY | O_APPEND, true, FileOp::Open);
}

int FCreate(DosFile& f, const std::string& path) {
  return OpenWith(f, path, O_WRONLY | O_CREAT | O_TRUNC, true, FileOp::Create);
}

int FCreateExclusive(DosFile& f, const std::string& path) {
  return OpenWith(f, path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, true, FileOp::Create);
}

std::string StateDir() {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  std::string dir;
  if (state != nullptr && state[0] == '/') {
    dir = state;
  } else if (home != nullptr && home[0] == '/') {
    dir = std::string(home) + "/.local/state";
  } else {
    return "";
  }
  dir += "/kelmo";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::is_directory(dir, ec) ? dir : "";
}

WholeFileRead ReadWholeRegularFile(const std::string& path, size_t limit, bool followLinks,
                                   std::string& out) {
  WholeFileRead r;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) return {WholeFile::CannotOpen, errno};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r = {WholeFile::CannotOpen, errno};
  } else if (!S_ISREG(st.st_mode)) {
    r.result = WholeFile::NotRegular;
  } else if (static_cast<unsigned long long>(st.st_size) > limit) {
    r.result = WholeFile::TooLarge;
  }
  std::string data;
  if (r.result == WholeFile::Read) {
    data.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (;;) {
      if (got == data.size()) data.resize(data.size() + 4096);  // a file that grows meanwhile
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r = {WholeFile::ReadFailed, errno};
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
      if (got > limit) {
        r.result = WholeFile::TooLarge;
        break;
      }
    }
    data.resize(std::min(got, data.size()));
  }
  ::close(fd);
  if (r.result == WholeFile::Read) out = std::move(data);
  return r;
}

std::string FUniqueToken() {
  uint8_t r[6] = {};
  if (::getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
    static uint64_t n = 0;
    const uint64_t t = static_cast<uint64_t>(::time(nullptr)) ^ (++n << 40) ^
                       static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&n));
    for (int k = 0; k < 6; ++k) r[k] = static_cast<uint8_t>(t >> (8 * k));
  }
  static const char kHex[] = "0123456789abcdef";
  std::string t = std::to_string(static_cast<long>(::getpid())) + "-";
  for (const uint8_t b : r) {
    t += kHex[b >> 4];
    t += kHex[b & 15];
  }
  return t;
}

int FCreateReplace(DosFile& f, const std::string& path) {
  int c = 0;
  std::string temp;
  for (int tries = 0; tries < 100; ++tries) {
    temp = path + ".tmp~" + FUniqueToken();
    c = OpenWith(f, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, true, FileOp::Create);
    if (c != rtAccessDenied || lastErrno != EEXIST) break;
  }
  f.path = path;
  if (c != 0) return c;
  f.tempPath = temp;
  // The new file keeps the permissions of the regular file it replaces (never those of a device
  // or of a link's target: a link under the name is replaced, not followed); else 0666 less the
  // umask, as created.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::fchmod(f.fd, st.st_mode & 07777);
  return 0;
}

int FRead(DosFile& f, void* buf, size_t n, size_t* got) {
  if (got != nullptr) *got = 0;
  if (f.fd < 0) return rtFileNotOpen;
  if (f.forWrite) return rtNotOpenInput;
  Note(0);
  if (const int c = Fault(FileOp::Read)) return c;
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buf);
  while (done < n) {
    const ssize_t r = ::read(f.fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (got != nullptr) *got = done;
      return DosCode(errno, rtDiskRead);
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  if (got != nullptr) *got = done;
  return done == n ? 0 : rtDiskRead;
}

int FWrite(DosFile& f, const void* buf, size_t n) {
  if (f.fd < 0) return rtFileNotOpen;
  if (!f.forWrite) return rtNotOpenOutput;
  Note(0);
  if (const int c = Fault(FileOp::Write)) return c;
  size_t done = 0;
  const auto* p = static_cast<const uint8_t*>(buf);
  while (done < n) {
    const ssize_t r = ::write(f.fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return DosCode(errno, rtDiskWrite);
    }
    if (r == 0) return rtDiskWrite;
    done += static_cast<size_t>(r);
  }
  return 0;
}

int FSeek(DosFile& f, uint64_t pos) {
  if (f.fd < 0) return rtFileNotOpen;
  if (pos > static_cast<uint64_t>(INT64_MAX)) return rtDiskRead;
  if (::lseek(f.fd, static_cast<off_t>(pos), SEEK_SET) < 0) return DosCode(errno, rtDiskRead);
  return 0;
}

int FClose(DosFile& f) {
  if (f.fd < 0) return rtFileNotOpen;
  if (!f.tempPath.empty()) return FCommit(f, true);
  int code = Fault(FileOp::Close);
  const int r = ::close(f.fd);
  if (r != 0 && code == 0) code = DosCode(errno, f.forWrite ? rtDiskWrite : rtDiskRead);
  f.fd = -1;
  return code;
}

int FCommit(DosFile& f, bool sync) {
  if (f.fd < 0) return rtFileNotOpen;
  int code = 0;
  if (sync && f.forWrite) {
    code = Fault(FileOp::Flush);
    if (code == 0 && ::fsync(f.fd) != 0 && errno != EINVAL && errno != EROFS) {
      code = DosCode(errno, rtDiskWrite);
    }
  }
  if (code != 0) {
    FAbandon(f);
    return code;
  }
  code = Fault(FileOp::Close);
  const int r = ::close(f.fd);
  f.fd = -1;
  if (r != 0 && code == 0) code = DosCode(errno, rtDiskWrite);
  if (f.tempPath.empty()) return code;
  if (code == 0) code = Fault(FileOp::Rename);
  if (code == 0 && ::rename(f.tempPath.c_str(), f.path.c_str()) != 0) {
    code = DosCode(errno, rtDiskWrite);
  }
  if (code != 0) {
    ::unlink(f.tempPath.c_str());
    f.tempPath.clear();
    return code;
  }
  f.tempPath.clear();
  if (sync) SyncDir(DirOf(f.path));
  return 0;
}

void FAbandon(DosFile& f) {
  if (f.fd >= 0) ::close(f.fd);
  f.fd = -1;
  if (!f.tempPath.empty()) ::unlink(f.tempPath.c_str());
  f.tempPath.clear();
}

int FErase(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return DosCode(errno, rtAccessDenied);
  return 0;
}

int FRename(const std::string& from, const std::string& to) {
  Note(0);
  if (const int c = Fault(FileOp::Rename)) return c;
  if (::rename(from.c_str(), to.c_str()) != 0) return DosCode(errno, rtDiskWrite);
  return 0;
}

bool FExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---------------------------------------------------------------------------------------------
// Heap

HeapBounds GetHeapBounds() {
  HeapBounds h;
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator keeps its own books.
  h.end = static_cast<double>(__sanitizer_get_heap_size());
  h.top = static_cast<double>(__sanitizer_get_current_allocated_bytes());
  if (h.top > h.end) h.top = h.end;
  return h;
#endif
  const struct mallinfo2 mi = ::mallinfo2();
  h.start = 0;
  h.end = static_cast<double>(mi.arena + mi.hblkhd);
  h.top = static_cast<double>(mi.uordblks + mi.hblkhd);
  if (h.top > h.end) h.top = h.end;
  return h;
}
