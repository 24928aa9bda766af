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
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "board/board.h"

namespace {

constexpr size_t kPinRec = 9, kLineRec = 5, kDetRec = 125, kOldPins = 21, kOldDetRec = 85;
constexpr const char* kExt[3] = {".pin", ".lin", ".det"};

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
  return Cp866("запись ") + Num(rec) + Cp866(" (смещение ") + Num(rec * static_cast<long>(size)) +
         "): ";
}
std::string Where(const std::string& file, long rec, size_t size) {
  return Cp866("Ошибка файла ") + Cp866Name(file) + ", " + Rec(rec, size);
}

std::string TooMany(long cap) {
  return Cp866("больше ") + Num(cap) + Cp866(" записей до завершающей. ");
}
std::string BadIndex(uint16_t v, int np) {
  return Cp866("номер площадки ") + Num(v) + Cp866(" вне списка площадок (их ") + Num(np) + "). ";
}
std::string NoEnd(int entries) {
  return Cp866("нет конца списка площадок (FFFFh) среди ") + Num(entries) + Cp866(" номера. ");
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
  if (open == rtFileNotFound || open == rtPathNotFound) return {};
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
        return Damage(name, i, kPinRec, Cp866("координата не является конечным числом. "),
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
      r.what = Cp866("файл кончается внутри записи. ");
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

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}
std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SyncDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// The save journal: its first line, then "commit" once the three temporaries are whole on disk.
constexpr char kJournalHead[] = "Kelmo save journal: NAME.pin.tmp~TOKEN NAME.lin.tmp~TOKEN NAME.det.tmp~TOKEN\n";
constexpr char kJournalCommit[] = "commit\n";
std::string JournalName(const std::string& name, const std::string& token) {
  return name + ".save~" + token;
}
std::string TempName(const std::string& name, int k, const std::string& token) {
  return name + kExt[k] + ".tmp~" + token;
}
std::string KeepName(const std::string& name, int k, const std::string& token) {
  return name + kExt[k] + ".keep~" + token;
}

std::vector<uint8_t> Encode(const Scheme& s, int k) {
  std::vector<uint8_t> o;
  if (k == 0) {
    for (long i = 0;; ++i) {
      const TOncePin& p = s.pin[i];
      PutF(o, p.x);
      PutF(o, p.y);
      o.push_back(p.p);
      if (p.p == kPadEnd) break;
    }
  } else if (k == 1) {
    for (long i = 0;; ++i) {
      const TOnceLines& l = s.lines[i];
      PutW(o, l.p1);
      PutW(o, l.p2);
      o.push_back(l.p);
      if (l.p == kTrackEnd) break;
    }
  } else {
    for (long i = 0;; ++i) {
      const TOnceDet& d = s.det[i];
      for (int j = 0; j <= MaxPinD; ++j) PutW(o, d.pin[j]);
      o.push_back(d.rem.len);
      o.insert(o.end(), d.rem.ch, d.rem.ch + LenStr);
      if (d.pin[0] == NoPin) break;
    }
  }
  return o;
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
    FileFault f = Damage(det, old.rec, kOldDetRec, Cp866("старый формат: ") + old.what, old.code);
    f.text += Cp866("В текущем формате: ") + cur.why;
    return failed(std::move(f));
  }
  s.det = r.det;
  return out;
}

void SetSaveSync(bool on) { bd.SaveSync = on; }

FileFault SaveScheme(const std::string& name, const Scheme& s) {
  const bool sync = bd.SaveSync;
  const std::string names[3] = {name + kExt[0], name + kExt[1], name + kExt[2]};
  std::vector<uint8_t> data[3];
  for (int k = 0; k < 3; ++k) data[k] = Encode(s, k);

  // The journal first, under a name of this save's own: it names the temporaries (by the token)
  // before they exist, so that whatever a cut leaves can be told apart and cleared.
  static long counter = 0;
  DosFile j;
  Closer jc{j};
  std::string token, journal;
  int code = 0;
  for (int tries = 0; tries < 100; ++tries) {
    token = std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(++counter);
    journal = JournalName(name, token);
    code = FCreateExclusive(j, journal);
    if (code != rtAccessDenied || !FExists(journal)) break;  // taken: the next token
  }
  if (code == 0) code = FWrite(j, kJournalHead, sizeof kJournalHead - 1);
  if (code != 0) {
    if (j.fd >= 0) {
      FAbandon(j);
      (void)::unlink(journal.c_str());
    }
    return IoFault(journal, code);
  }

  DosFile f[3];
  std::string temp[3], keep[3];
  bool made[3] = {}, kept[3] = {}, existed[3] = {};
  std::string failedFile = journal;
  auto fail = [&](const std::string& file, int c) {
    if (code == 0) {
      code = c;
      failedFile = file;
    }
  };
  for (int k = 0; k < 3 && code == 0; ++k) {
    temp[k] = TempName(name, k, token);
    if (int c = FCreateExclusive(f[k], temp[k]); c != 0) {
      fail(names[k], c);
      break;
    }
    made[k] = true;
    struct stat st {};  // the new file keeps the permissions of the one it replaces
    if (::stat(names[k].c_str(), &st) == 0) {
      existed[k] = true;
      (void)::fchmod(f[k].fd, st.st_mode & 07777);
    }
    if (int c = FWrite(f[k], data[k].data(), data[k].size()); c != 0) fail(names[k], c);
  }
  for (int k = 0; k < 3 && code == 0; ++k) {
    if (int c = FCommit(f[k], sync); c != 0) fail(names[k], c);  // flushed and closed
  }
  // The old files stay reachable under a second name (a hard link of this save's own) until the
  // renames are done, so that a failing rename can put them back.
  for (int k = 0; k < 3 && code == 0; ++k) {
    if (!existed[k]) continue;
    keep[k] = KeepName(name, k, token);
    kept[k] = ::link(names[k].c_str(), keep[k].c_str()) == 0;
  }
  if (code == 0) code = FWrite(j, kJournalCommit, sizeof kJournalCommit - 1);
  if (code == 0) code = FCommit(j, sync);
  if (code == 0 && sync) SyncDir(DirOf(name));

  int renamed = 0;
  while (renamed < 3 && code == 0) {
    if (int c = FRename(temp[renamed], names[renamed]); c != 0) {
      fail(names[renamed], c);
    } else {
      made[renamed] = false;
      ++renamed;
    }
  }
  if (code != 0) {
    for (int k = 0; k < 3; ++k) {
      FAbandon(f[k]);
      if (made[k]) (void)::unlink(temp[k].c_str());
    }
    for (int k = 0; k < renamed; ++k) {  // put back what was there
      if (kept[k]) {
        if (::rename(keep[k].c_str(), names[k].c_str()) == 0) kept[k] = false;
      } else if (!existed[k]) {
        (void)::unlink(names[k].c_str());
      }
    }
  }
  if (sync && renamed > 0) SyncDir(DirOf(name));
  for (int k = 0; k < 3; ++k)
    if (kept[k]) (void)::unlink(keep[k].c_str());
  FAbandon(j);
  (void)::unlink(journal.c_str());
  if (code != 0) return IoFault(failedFile, code);
  return {};
}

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
    std::string text;
    {
      DosFile f;
      if (FOpenRead(f, journal) != 0) continue;
      Closer c{f};
      char buf[256];
      size_t got = 0;
      (void)FRead(f, buf, sizeof buf, &got);
      text.assign(buf, got);
    }
    // Ours: the head (a save cut while it wrote the head has only part of it, and no temporaries
    // yet), perhaps followed by the commit line. Anything else is left alone.
    const std::string head = kJournalHead;
    const bool partHead = text.size() < head.size() && head.compare(0, text.size(), text) == 0;
    if (!partHead && text.compare(0, head.size(), head) != 0) continue;
    const bool committed = text == head + kJournalCommit;
    std::string done;
    for (int k = 0; k < 3; ++k) {
      const std::string temp = TempName(name, k, token), keep = KeepName(name, k, token);
      if (FExists(temp)) {
        if (committed) {
          if (const int c = FRename(temp, name + kExt[k]); c != 0) {
            out.fault = IoFault(name + kExt[k], c);
            return out;
          }
          done += " " + BaseOf(name) + kExt[k];
        } else {
          (void)::unlink(temp.c_str());
        }
      }
      (void)::unlink(keep.c_str());
    }
    SyncDir(dir);
    (void)::unlink(journal.c_str());
    ++out.repaired;
    if (committed) {
      out.text += Cp866("Прерванная запись схемы ") + Cp866Name(name) + Cp866(" завершена") +
                  (done.empty() ? "" : ":" + done) + ". ";
      out.toNew = true;
    } else {
      out.text += Cp866("Прерванная запись схемы ") + Cp866Name(name) +
                  Cp866(" отменена, старые файлы сохранены. ");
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
