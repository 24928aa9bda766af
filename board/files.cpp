// The three record files of a scheme: pads (9 bytes a record), tracks (5 bytes) and details
// (125 bytes), little-endian, each ended by its sentinel record; and the older 85-byte detail
// layout, read only. Records are packed and unpacked byte by byte.
//
// Reading never ends the program and never changes a file: every fault goes back to the caller
// as a FileFault naming the file, the record (its index, counted from 0, and its byte offset),
// the code and, for a damaged record, the message:
//   201 (Range check): more records before the sentinel than the array holds, a pad index at or
//       behind the number of pads, a pad list without its terminator;
//   106 (Invalid numeric format): a pad coordinate that is not a finite number.
// The detail file is taken in the current layout whenever its reading is sound up to its
// sentinel (whatever lies behind the sentinel is ignored), else in the old layout when that one
// is. When neither is, both faults are named.
//
// Saving writes the three files under temporaries and renames them over the old ones; a small
// note beside them (the save journal, NAME.save~TOKEN) marks the moment from which the renames
// may begin, so that a start after a save cut short (a kill, a power cut) can put back one whole
// set: RepairInterruptedSave. Programs that know nothing of the journal only ever open the three
// scheme files, and those are whole at every moment.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/paths.h"

namespace {

constexpr size_t kPinRec = 9, kLineRec = 5, kDetRec = 125, kOldPins = 21, kOldDetRec = 85;

uint16_t GetW(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
void PutW(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(static_cast<uint8_t>(v & 0xFF));
  o.push_back(static_cast<uint8_t>(v >> 8));
}
float GetF(const uint8_t* b) {
  const uint32_t u = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                     static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  return std::bit_cast<float>(u);
}
void PutF(std::vector<uint8_t>& o, float f) {
  const uint32_t u = std::bit_cast<uint32_t>(f);
  for (int s = 0; s < 32; s += 8) o.push_back(static_cast<uint8_t>(u >> s));
}

// Reads the length byte and 42 characters of a comment.
TStr GetRem(const uint8_t* b) {
  TStr r;
  r.len = b[0] > LenStr ? static_cast<uint8_t>(LenStr) : b[0];
  for (int k = 0; k < LenStr; ++k) r.ch[k] = b[1 + k];
  return r;
}

// Closes a file that is still open when its user leaves.
struct Closer {
  DosFile& f;
  ~Closer() {
    if (f.fd >= 0) FAbandon(f);
  }
};

std::string Num(long v) { return std::to_string(v); }

std::string Rec(long rec, size_t size) {
  return Tr("запись ") + Num(rec) + Tr(" (смещение ") + Num(rec * static_cast<long>(size)) +
         "): ";
}
std::string Where(const std::string& file, long rec, size_t size) {
  return Tr("Ошибка файла ") + Cp866Name(file) + ", " + Rec(rec, size);
}

std::string TooMany(long cap) {
  return Tr("больше ") + Num(cap) + Tr(" записей до завершающей. ");
}
std::string BadIndex(uint16_t v, int np) {
  return Tr("номер площадки ") + Num(v) + Tr(" вне списка площадок (их ") + Num(np) + "). ";
}
std::string NoEnd(int entries) {
  return Tr("нет конца списка площадок (FFFFh) среди ") + Num(entries) + Tr(" номера. ");
}

// The first fault of a pad list of `entries` entries: "" when it is sound.
std::string CheckPadList(const uint16_t* pins, int entries, int np) {
  for (int j = 0; j < entries; ++j) {
    if (pins[j] == NoPin) return "";
    if (pins[j] >= np) return BadIndex(pins[j], np);
  }
  return NoEnd(entries);
}

FileFault IoFault(const std::string& file, int code) {
  FileFault f;
  f.code = code;
  f.file = file;
  f.sys = FLastSysText();
  return f;
}

// A damaged record: the whole message is Where(...) + why.
FileFault Damage(const std::string& file, long rec, size_t size, const std::string& why, int code) {
  FileFault f;
  f.code = code;
  f.file = file;
  f.record = rec;
  f.offset = rec * static_cast<long>(size);
  f.text = Where(file, rec, size) + why;
  return f;
}

int OpenAndRead(const std::string& name, size_t bytesMax, std::vector<uint8_t>& bytes,
                size_t& got, int& readCode, uint64_t& size) {
  DosFile f;
  if (const int code = FOpenRead(f, name); code != 0) return code;
  Closer c{f};
  struct stat st {};
  size = ::fstat(f.fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  bytes.assign(bytesMax, 0);
  readCode = FRead(f, bytes.data(), bytes.size(), &got);
  if (const int code = FClose(f); code != 0 && readCode == 0) readCode = code;
  return 0;
}

struct Bytes {
  std::vector<uint8_t> b;
  size_t got = 0;
  int code = 0;  // what reading behind `got` answered (0: the piece was read whole)
  uint64_t size = 0;
  const uint8_t* At(long i, size_t rec) const {
    const size_t end = (static_cast<size_t>(i) + 1) * rec;
    return end <= got ? b.data() + end - rec : nullptr;
  }
  int MissCode() const { return code != 0 ? code : rtDiskRead; }
};

// Reads the pad file into s. `found` false: it does not exist (nor its directory).
FileFault ReadPins(const std::string& name, Scheme& s, bool& found, float& minX, float& minY) {
  Bytes in;
  found = false;
  const int open = OpenAndRead(name, kPinRec * (MaxPin + 1), in.b, in.got, in.code, in.size);
  // Only a name that leads nowhere (no such file, or no such directory on the way) means a new
  // scheme; a link loop, a name too long or a path through a file is a fault.
  if ((open == rtFileNotFound || open == rtPathNotFound) &&
      (FLastErrno() == ENOENT || FLastErrno() == 0))
    return {};
  found = true;  // it is there, even when it does not open
  if (open != 0) return IoFault(name, open);
  minX = minY = 1000.0f;
  for (long i = 0;; ++i) {
    const uint8_t* b = in.At(i, kPinRec);
    if (b == nullptr) return IoFault(name, in.MissCode());
    TOncePin r;
    r.x = GetF(b);
    r.y = GetF(b + 4);
    r.p = b[8];
    if (r.p != kPadEnd) {
      if (i >= MaxPin) return Damage(name, i, kPinRec, TooMany(MaxPin), rtRangeCheck);
      if (!std::isfinite(r.x) || !std::isfinite(r.y))
        return Damage(name, i, kPinRec, Tr("координата не является конечным числом. "),
                      rtInvalidNumeric);
    }
    s.pin[i] = r;
    if (r.p == kPadEnd) break;
    if (minX > r.x) minX = r.x;
    if (minY > r.y) minY = r.y;
  }
  return {};
}

FileFault ReadLines(const std::string& name, Scheme& s, int np) {
  Bytes in;
  const int open = OpenAndRead(name, kLineRec * (MaxLines + 1), in.b, in.got, in.code, in.size);
  if (open != 0) return IoFault(name, open);
  for (long i = 0;; ++i) {
    const uint8_t* b = in.At(i, kLineRec);
    if (b == nullptr) return IoFault(name, in.MissCode());
    TOnceLines r;
    r.p1 = GetW(b);
    r.p2 = GetW(b + 2);
    r.p = b[4];
    if (r.p != kTrackEnd) {
      if (i >= MaxLines) return Damage(name, i, kLineRec, TooMany(MaxLines), rtRangeCheck);
      if (r.p1 >= np) return Damage(name, i, kLineRec, BadIndex(r.p1, np), rtRangeCheck);
      if (r.p2 >= np) return Damage(name, i, kLineRec, BadIndex(r.p2, np), rtRangeCheck);
    }
    s.lines[i] = r;
    if (r.p == kTrackEnd) break;
  }
  return {};
}

// One reading of the detail file in one layout.
struct DetReading {
  TDet det;
  long end = -1;       // index of the sentinel when the reading is sound
  std::string what;    // otherwise what is wrong ("" when it is sound)
  std::string why;     // the same with its record
  long rec = -1;       // the record of the fault
  int code = 0;        // the fault's code: 201, or the I/O code of a record the file cuts
  bool cut = false;    // the fault is the end of the file (or a failed read) inside a record
};

DetReading ReadDets(const Bytes& in, size_t rec, size_t entries, int np) {
  DetReading r;
  for (long i = 0;; ++i) {
    const uint8_t* b = in.At(i, rec);
    if (b == nullptr) {
      r.what = Tr("файл кончается внутри записи. ");
      r.why = Rec(i, rec) + r.what;
      r.rec = i;
      r.code = in.MissCode();
      r.cut = true;
      return r;
    }
    TOnceDet d;
    for (size_t j = 0; j <= MaxPinD; ++j) d.pin[j] = j < entries ? GetW(b + 2 * j) : NoPin;
    d.rem = GetRem(b + 2 * entries);
    if (d.pin[0] != NoPin) {
      std::string why = i >= MaxDet ? TooMany(MaxDet)
                                    : CheckPadList(d.pin, static_cast<int>(entries), np);
      if (!why.empty()) {
        r.what = why;
        r.why = Rec(i, rec) + why;
        r.rec = i;
        r.code = rtRangeCheck;
        return r;
      }
    }
    r.det[i] = d;
    if (d.pin[0] == NoPin) {
      r.end = i;
      return r;
    }
  }
}

using board_paths::BaseOf;
using board_paths::DirOf;

void SyncDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// The files of a scheme, in the order a save writes and renames them. Another file of the scheme
// is one more row: its extension and its encoder (an encoder that answers false leaves its file
// out of this save: it is neither written nor touched). The journal names the rows written.
bool EncodePins(const Scheme& s, std::vector<uint8_t>& o) {
  for (long i = 0;; ++i) {
    const TOncePin& p = s.pin[i];
    PutF(o, p.x);
    PutF(o, p.y);
    o.push_back(p.p);
    if (p.p == kPadEnd) return true;
  }
}
bool EncodeLines(const Scheme& s, std::vector<uint8_t>& o) {
  for (long i = 0;; ++i) {
    const TOnceLines& l = s.lines[i];
    PutW(o, l.p1);
    PutW(o, l.p2);
    o.push_back(l.p);
    if (l.p == kTrackEnd) return true;
  }
}
bool EncodeDets(const Scheme& s, std::vector<uint8_t>& o) {
  for (long i = 0;; ++i) {
    const TOnceDet& d = s.det[i];
    for (int j = 0; j <= MaxPinD; ++j) PutW(o, d.pin[j]);
    o.push_back(d.rem.len);
    o.insert(o.end(), d.rem.ch, d.rem.ch + LenStr);
    if (d.pin[0] == NoPin) return true;
  }
}
// The netlist beside the scheme, NAME.nets: written only when the save is given one.
bool EncodeNets(const SaveExtra& extra, std::vector<uint8_t>& o) {
  if (extra.nets == nullptr) return false;
  o.assign(extra.nets->begin(), extra.nets->end());
  return true;
}
struct SchemeFileKind {
  const char* ext;
  bool (*encode)(const Scheme&, const SaveExtra&, std::vector<uint8_t>&);
};
// The three scheme files unless the save is told to leave them (a netlist saved alone).
template <bool (*Encode)(const Scheme&, std::vector<uint8_t>&)>
bool SchemeFile(const Scheme& s, const SaveExtra& extra, std::vector<uint8_t>& o) {
  return extra.schemeFiles && Encode(s, o);
}
constexpr SchemeFileKind kFiles[] = {
    {".pin", SchemeFile<EncodePins>},
    {".lin", SchemeFile<EncodeLines>},
    {".det", SchemeFile<EncodeDets>},
    {".nets", [](const Scheme&, const SaveExtra& extra, std::vector<uint8_t>& o) { return EncodeNets(extra, o); }},
};
constexpr int kNumFiles = static_cast<int>(std::size(kFiles));

// The save journal: its first line names the temporaries ("Kelmo save journal:" and one word
// " NAME.ext.tmp~TOKEN" for each file the save writes), then "commit" once they are whole on disk.
constexpr char kJournalWord[] = "Kelmo save journal:";
constexpr char kJournalCommit[] = "commit\n";
std::string JournalHead(const std::vector<int>& rows) {
  std::string h = kJournalWord;
  for (const int k : rows) h += std::string(" NAME") + kFiles[k].ext + ".tmp~TOKEN";
  return h + "\n";
}
std::string JournalName(const std::string& name, const std::string& token) {
  return name + ".save~" + token;
}
std::string TempName(const std::string& path, const std::string& token) {
  return path + ".tmp~" + token;
}

FileFault SysFault(const std::string& file, int code, const std::string& sys) {
  FileFault f;
  f.code = code;
  f.file = file;
  f.sys = sys;
  return f;
}

// The file a name stands for once its symbolic links are followed (a save writes through them,
// beside the target); "" with *fault set for a loop.
std::string FollowLinks(const std::string& path, FileFault* fault) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[4096];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return p;
    const std::string to(buf, static_cast<size_t>(n));
    p = to[0] == '/' ? to : DirOf(p) + "/" + to;
  }
  *fault = SysFault(path, rtPathNotFound, std::strerror(ELOOP));
  return "";
}

// One file of a save: where it goes and what was there.
struct SaveTarget {
  int row = 0;
  std::string path;  // NAME.ext
  std::string real;  // the file written: path with its links followed
  std::vector<uint8_t> data, old;
  bool existed = false;
  mode_t mode = 0;  // of the regular file replaced
  std::string temp;
  DosFile f;
  bool made = false;
};

// The old file under t.real, read whole (it is put back from memory when the save fails after
// replacing it): refused when it is no regular file or is read-only (0444), whoever the user is.
FileFault Inspect(SaveTarget& t) {
  struct stat st {};
  if (::lstat(t.real.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return SysFault(t.path, FSysCode(errno, true), FLastSysText());
  }
  if (!S_ISREG(st.st_mode)) return SysFault(t.path, rtAccessDenied, "not a regular file");
  if ((st.st_mode & 0222) == 0) return SysFault(t.path, rtAccessDenied, "read-only file");
  const int fd = ::open(t.real.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat fs {};
  if (fd < 0) return SysFault(t.path, FSysCode(errno, false), FLastSysText());
  if (::fstat(fd, &fs) != 0 || !S_ISREG(fs.st_mode) || fs.st_size > (64 << 20)) {
    ::close(fd);
    return SysFault(t.path, rtAccessDenied, "not a regular file");
  }
  t.old.resize(static_cast<size_t>(fs.st_size));
  size_t got = 0;
  while (got < t.old.size()) {
    const ssize_t r = ::read(fd, t.old.data() + got, t.old.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  t.old.resize(got);
  t.existed = true;
  t.mode = fs.st_mode & 07777;
  return {};
}

// Writes bytes over the file fd from its start and cuts it there; 0 or the I/O code.
int Overwrite(int fd, const std::vector<uint8_t>& b, bool sync) {
  size_t done = 0;
  while (done < b.size()) {
    const ssize_t r = ::pwrite(fd, b.data() + done, b.size() - done, static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r < 0 ? FSysCode(errno, true) : rtDiskWrite;
    done += static_cast<size_t>(r);
  }
  if (::ftruncate(fd, static_cast<off_t>(b.size())) != 0) return FSysCode(errno, true);
  if (sync && ::fsync(fd) != 0 && errno != EINVAL) return FSysCode(errno, true);
  return 0;
}

// Puts the old file back under t.real after it was replaced: its bytes and mode from memory
// into a new temporary renamed over it; a file that was not there is removed again.
void PutBack(SaveTarget& t, const std::string& token, bool sync) {
  if (!t.existed) {
    (void)::unlink(t.real.c_str());
    return;
  }
  const std::string back = TempName(t.real, token + "b");
  const int fd = ::open(back.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)::fchmod(fd, t.mode);
  const bool ok = Overwrite(fd, t.old, sync) == 0;
  ::close(fd);
  if (!ok || ::rename(back.c_str(), t.real.c_str()) != 0) (void)::unlink(back.c_str());
}

// The save where no file can be made beside the scheme (its directory is not writable, the files
// are): each file rewritten in place, and on a failure those already rewritten get their old
// bytes back.
FileFault SaveInPlace(std::vector<SaveTarget>& ts, bool sync) {
  std::vector<int> fds;
  FileFault fault;
  for (SaveTarget& t : ts) {
    if (!t.existed) {  // it cannot be made here
      fault = SysFault(t.path, rtAccessDenied, "");
      break;
    }
    const int fd = ::open(t.real.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      const int c = FSysCode(errno, true);
      fault = SysFault(t.path, c, FLastSysText());
      break;
    }
    fds.push_back(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      fault = SysFault(t.path, rtAccessDenied, "not a regular file");
      break;
    }
    if (const int c = Overwrite(fd, t.data, sync); c != 0) {
      fault = SysFault(t.path, c, FLastSysText());
      break;
    }
  }
  if (fault) {
    for (size_t k = 0; k < fds.size(); ++k) (void)Overwrite(fds[k], ts[k].old, sync);
  }
  for (const int fd : fds) ::close(fd);
  return fault;
}

}  // namespace

std::string PinFileName() { return bd.Name.str() + ".pin"; }
std::string LinFileName() { return bd.Name.str() + ".lin"; }
std::string DetFileName() { return bd.Name.str() + ".det"; }

float SnapOrigin(float v) {
  if (v == 1000.0f) return 0.0f;
  return static_cast<float>(2.5 * RoundEven(static_cast<double>(v) / 2.5));
}

LoadedScheme LoadScheme(const std::string& name) {
  LoadedScheme out;
  Scheme& s = out.scheme;
  s.pin[0].p = kPadEnd;
  s.lines[0].p = kTrackEnd;
  s.det[0].pin[0] = NoPin;
  auto failed = [&](FileFault f) {
    out.fault = std::move(f);
    out.scheme = Scheme{};
    s.det[0].pin[0] = NoPin;
    return std::move(out);
  };
  if (FileFault f = ReadPins(name + ".pin", s, out.found, out.minX, out.minY); f)
    return failed(std::move(f));
  if (!out.found) return out;
  int np = 0;
  while (s.pin[np].p != kPadEnd) ++np;
  if (FileFault f = ReadLines(name + ".lin", s, np); f) return failed(std::move(f));

  const std::string det = name + ".det";
  Bytes in;
  const int open = OpenAndRead(det, kDetRec * (MaxDet + 1), in.b, in.got, in.code, in.size);
  if (open != 0) {
    out.oldDetLayout = true;  // as a failed reading of the current layout, then of the old one
    return failed(IoFault(det, open));
  }
  DetReading cur = ReadDets(in, kDetRec, MaxPinD + 1, np);
  DetReading old = ReadDets(in, kOldDetRec, kOldPins, np);
  const bool takeOld = cur.end < 0;
  out.oldDetLayout = takeOld;
  DetReading& r = takeOld ? old : cur;
  if (r.end < 0) {  // neither layout reads the file
    if (old.cut) return failed(IoFault(det, old.code));
    FileFault f = Damage(det, old.rec, kOldDetRec, Tr("старый формат: ") + old.what, old.code);
    f.text += Tr("В текущем формате: ") + cur.why;
    return failed(std::move(f));
  }
  s.det = r.det;
  return out;
}

void SetSaveSync(bool on) { bd.SaveSync = on; }

FileFault SaveScheme(const std::string& name, const Scheme& s, const SaveExtra& extra) {
  const bool sync = bd.SaveSync;
  std::vector<SaveTarget> ts;
  std::vector<int> rows;
  for (int k = 0; k < kNumFiles; ++k) {
    SaveTarget t;
    if (!kFiles[k].encode(s, extra, t.data)) continue;
    t.row = k;
    t.path = name + kFiles[k].ext;
    FileFault f;
    t.real = FollowLinks(t.path, &f);
    if (f) return f;
    if (f = Inspect(t); f) return f;
    rows.push_back(k);
    ts.push_back(std::move(t));
  }
  const std::string head = JournalHead(rows);

  // The journal first, under a name of this save's own: it names the temporaries (by the token)
  // before they exist, so that whatever a cut leaves can be told apart and cleared.
  DosFile j;
  Closer jc{j};
  std::string token, journal;
  int code = 0;
  for (int tries = 0; tries < 100; ++tries) {
    token = FUniqueToken();
    journal = JournalName(name, token);
    code = FCreateExclusive(j, journal);
    if (code == 0) {
      // Held while the save goes on: a repair at another program's start leaves this journal
      // alone. A repair may take the fresh, still empty journal first (and remove it) before it
      // is held: then it is given up and another one made, so that no save goes on without its
      // journal held under its name.
      // (A file system without flock: the save goes on unheld, as it must.)
      struct stat mine {}, there {};
      const bool held = ::flock(j.fd, LOCK_EX | LOCK_NB) == 0;
      if (!held && errno != EWOULDBLOCK) break;
      if (held && ::fstat(j.fd, &mine) == 0 && ::lstat(journal.c_str(), &there) == 0 &&
          mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
        break;
      FAbandon(j);  // the repair that holds it, or has removed it, takes it away
      continue;
    }
    if (code != rtAccessDenied || FLastErrno() != EEXIST) break;  // taken: the next token
  }
  if (code != 0 && (FLastErrno() == EACCES || FLastErrno() == EPERM))
    return SaveInPlace(ts, sync);  // no file can be made beside the scheme
  if (code == 0 && j.fd < 0) code = rtAccessDenied;  // never held: the repairs kept taking it
  // The hold outlives the journal's own descriptor (closed when the commit line is flushed): a
  // second descriptor of it keeps the flock until the journal is gone.
  struct Hold {
    int fd;
    ~Hold() {
      if (fd >= 0) ::close(fd);
    }
  } hold{code == 0 ? ::dup(j.fd) : -1};
  if (code == 0) code = FWrite(j, head.data(), head.size());
  if (code != 0) {
    const std::string sys = FLastSysText();
    if (j.fd >= 0) {
      FAbandon(j);
      (void)::unlink(journal.c_str());
    }
    return SysFault(journal, code, sys);
  }

  std::string failedFile = journal, sys;
  auto fail = [&](const std::string& file, int c) {
    if (code == 0) {
      code = c;
      failedFile = file;
      sys = FLastSysText();
    }
  };
  for (SaveTarget& t : ts) {
    t.temp = TempName(t.real, token);
    if (int c = FCreateExclusive(t.f, t.temp); c != 0) {
      fail(t.path, c);
      break;
    }
    t.made = true;
    if (t.existed) (void)::fchmod(t.f.fd, t.mode);  // else 0666 less the umask, as created
    if (int c = FWrite(t.f, t.data.data(), t.data.size()); c != 0) {
      fail(t.path, c);
      break;
    }
  }
  for (SaveTarget& t : ts) {
    if (code != 0) break;
    if (int c = FCommit(t.f, sync); c != 0) fail(t.path, c);  // flushed and closed
  }
  if (code == 0) code = FWrite(j, kJournalCommit, sizeof kJournalCommit - 1);
  if (code == 0) code = FCommit(j, sync);
  if (code != 0 && sys.empty()) sys = FLastSysText();
  if (code == 0 && sync) SyncDir(DirOf(name));

  size_t renamed = 0;
  while (renamed < ts.size() && code == 0) {
    SaveTarget& t = ts[renamed];
    if (int c = FRename(t.temp, t.real); c != 0) {
      fail(t.path, c);
    } else {
      t.made = false;
      ++renamed;
    }
  }
  if (code != 0) {
    for (SaveTarget& t : ts) {
      FAbandon(t.f);
      if (t.made) (void)::unlink(t.temp.c_str());
    }
    for (size_t k = 0; k < renamed; ++k) PutBack(ts[k], token, sync);
  }
  if (sync && renamed > 0) SyncDir(DirOf(name));
  (void)::unlink(journal.c_str());  // while it is held: no repair meets a finished save's journal
  FAbandon(j);
  if (hold.fd >= 0) ::close(hold.fd);
  hold.fd = -1;
  if (code != 0) return SysFault(failedFile, code, sys);
  return {};
}

namespace {

// A file a journal names, lying in the scheme's directory: a regular file of this user's own, with
// no second name (nothing planted), or none.
bool OursToTouch(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
         st.st_nlink == 1;
}

}  // namespace

SaveRepair RepairInterruptedSave(const std::string& name) {
  SaveRepair out;
  const std::string dir = DirOf(name), base = BaseOf(name), prefix = base + ".save~";
  std::vector<std::string> tokens;
  if (DIR* d = ::opendir(dir.c_str()); d != nullptr) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0)
        tokens.push_back(n.substr(prefix.size()));
    }
    ::closedir(d);
  }
  std::sort(tokens.begin(), tokens.end());
  for (const std::string& token : tokens) {
    const std::string journal = JournalName(name, token);
    if (!OursToTouch(journal)) continue;
    std::string text;
    DosFile f;  // held (with its flock) until this journal is dealt with
    if (FOpenRead(f, journal) != 0) continue;
    Closer c{f};
    if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) continue;  // its writer is still at it
    {
      char buf[512];
      size_t got = 0;
      (void)FRead(f, buf, sizeof buf, &got);
      text.assign(buf, got);
    }
    // Ours: the head (a save cut while it wrote the head has only part of it, and no temporaries
    // yet), perhaps followed by the commit line. Anything else is left alone.
    std::vector<int> rows;  // the files the head names
    bool committed = false;
    const size_t eol = text.find('\n');
    if (eol == std::string::npos) {
      std::vector<int> all;
      for (int k = 0; k < kNumFiles; ++k) all.push_back(k);
      const std::string full = JournalHead(all);
      const std::string word = kJournalWord;
      const bool part = (text.size() <= full.size() && full.compare(0, text.size(), text) == 0) ||
                        (text.size() <= word.size() && word.compare(0, text.size(), text) == 0) ||
                        text.starts_with(word);
      if (!part) continue;
      rows = all;  // not committed: whatever it made goes
    } else {
      const std::string line = text.substr(0, eol + 1);
      if (!line.starts_with(kJournalWord)) continue;
      bool sound = true;
      size_t at = sizeof kJournalWord - 1;
      while (at < eol) {
        bool known = false;
        for (int k = 0; k < kNumFiles && !known; ++k) {
          const std::string w = std::string(" NAME") + kFiles[k].ext + ".tmp~TOKEN";
          if (line.compare(at, w.size(), w) == 0) {
            rows.push_back(k);
            at += w.size();
            known = true;
          }
        }
        if (!known) {
          sound = false;
          break;
        }
      }
      const std::string rest = text.substr(eol + 1);
      if (!sound || (!rest.empty() && rest != kJournalCommit)) continue;
      committed = rest == kJournalCommit;
    }
    std::string done;
    for (const int k : rows) {
      const std::string file = name + kFiles[k].ext, temp = TempName(file, token);
      if (OursToTouch(temp)) {
        if (committed) {
          if (const int code = FRename(temp, file); code != 0) {
            out.fault = SysFault(file, code, FLastSysText());
            return out;
          }
          done += " " + BaseOf(file);
        } else {
          (void)::unlink(temp.c_str());
        }
      }
      // What an earlier writer kept beside the files while it renamed.
      const std::string keep = file + ".keep~" + token;
      if (OursToTouch(keep)) (void)::unlink(keep.c_str());
    }
    SyncDir(dir);
    (void)::unlink(journal.c_str());
    ++out.repaired;
    if (committed) {
      out.text += Tr("Прерванная запись схемы ") + Cp866Name(name) + Tr(" завершена") +
                  (done.empty() ? "" : ":" + done) + ". ";
      out.toNew = true;
    } else {
      out.text += Tr("Прерванная запись схемы ") + Cp866Name(name) +
                  Tr(" отменена, старые файлы сохранены. ");
    }
  }
  return out;
}

std::string SchemeNameOf(const std::string& arg) {
  for (const char* ext : {".pin", ".lin", ".det"}) {
    const std::string e = ext;
    if (arg.size() > e.size() && arg.ends_with(e) && arg[arg.size() - e.size() - 1] != '/')
      return arg.substr(0, arg.size() - e.size());
  }
  return arg;
}
