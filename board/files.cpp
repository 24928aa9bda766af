// The three record files of a scheme: pads (9 bytes a record), tracks (5 bytes) and details
// (125 bytes), little-endian, each ended by its sentinel record; and the older 85-byte detail
// layout, read only. Records are packed and unpacked byte by byte.
//
// A damaged file is rejected when it is read, with a message on the console and a fatal log line
// naming the file, the record (its index, counted from 0, and its byte offset) and the fault:
//   201 (Range check): more records before the sentinel than the array holds, a pad index at or
//       behind the number of pads, a pad list without its terminator;
//   106 (Invalid numeric format): a pad coordinate that is not a finite number.
// In the current detail layout such a fault counts as a failed read of that layout, so the old
// layout is tried next: an old file read as 125-byte records may reach a record that happens to
// begin with FFFFh, but the records before it then list comment bytes as pad numbers. When the
// old-layout read finds a fault too, the file is rejected with both faults named.
// A comment length above 42 is read as 42. Pad kinds and track codes are not checked.
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "board/board.h"
#include "quarlin/quarlin.h"  // addlog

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

// Closes a file that is still open when its reader leaves, also by a run-time error.
struct Closer {
  DosFile& f;
  ~Closer() {
    if (f.fd >= 0) (void)FClose(f);
  }
};

std::string Num(long v) { return std::to_string(v); }

std::string Rec(long rec, size_t size) {
  return Cp866("запись ") + Num(rec) + Cp866(" (смещение ") + Num(rec * static_cast<long>(size)) +
         "): ";
}
std::string Where(const std::string& file, long rec, size_t size) {
  return Cp866("Ошибка файла ") + file + ", " + Rec(rec, size);
}

[[noreturn]] void Reject(const std::string& msg, int code) {
  ConsoleWriteLn(msg);
  addlog(msg, static_cast<uint16_t>(code));
  Halt(code);  // addlog has ended the program already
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

// A file's records read ahead in one piece: at most `count` records of `size` bytes (as many as a
// reader can take before its checks stop it), as many as the file holds. Record i is there when
// the piece reaches its end; when it does not, `code` is what reading that record on its own would
// have answered (the end of the file: 100; a failure of the read: its code).
struct Records {
  std::vector<uint8_t> bytes;
  size_t size, got = 0;
  int code = 0;
  Records(DosFile& f, size_t recSize, size_t count) : bytes(recSize * count), size(recSize) {
    code = FRead(f, bytes.data(), bytes.size(), &got);
  }
  const uint8_t* At(long i) const {
    const size_t end = (static_cast<size_t>(i) + 1) * size;
    return end <= got ? bytes.data() + end - size : nullptr;
  }
  // Record i, or the end of the program with the code its read would have given.
  const uint8_t* Need(long i) const {
    const uint8_t* b = At(i);
    if (b == nullptr) Halt(code != 0 ? code : rtDiskRead);
    return b;
  }
};

}  // namespace

std::string PinFileName() { return bd.Name.str() + ".pin"; }
std::string LinFileName() { return bd.Name.str() + ".lin"; }
std::string DetFileName() { return bd.Name.str() + ".det"; }

bool ReadPinFile(float& minX, float& minY) {
  NoteSchemeChange();
  DosFile f;
  const std::string name = PinFileName();
  if (FOpenRead(f, name) != 0) {
    EmptyModel();
    return false;
  }
  Closer c{f};
  minX = minY = 1000.0f;
  const Records recs(f, kPinRec, MaxPin + 1);
  for (long i = 0;; ++i) {
    const uint8_t* b = recs.Need(i);
    TOncePin r;
    r.x = GetF(b);
    r.y = GetF(b + 4);
    r.p = b[8];
    if (r.p != 0) {
      if (i >= MaxPin) Reject(Where(name, i, kPinRec) + TooMany(MaxPin), rtRangeCheck);
      if (!std::isfinite(r.x) || !std::isfinite(r.y))
        Reject(Where(name, i, kPinRec) + Cp866("координата не является конечным числом. "),
               rtInvalidNumeric);
    }
    bd.pin[i] = r;
    if (r.p == 0) break;
    if (minX > r.x) minX = r.x;
    if (minY > r.y) minY = r.y;
  }
  IoCheck(FClose(f));
  return true;
}

float SnapOrigin(float v) {
  if (v == 1000.0f) return 0.0f;
  return static_cast<float>(2.5 * RoundEven(static_cast<double>(v) / 2.5));
}

void ReadLinFile() {
  NoteSchemeChange();
  DosFile f;
  const std::string name = LinFileName();
  IoCheck(FOpenRead(f, name));
  Closer c{f};
  const int np = PinCount();
  const Records recs(f, kLineRec, MaxLines + 1);
  for (long i = 0;; ++i) {
    const uint8_t* b = recs.Need(i);
    TOnceLines r;
    r.p1 = GetW(b);
    r.p2 = GetW(b + 2);
    r.p = b[4];
    if (r.p != 0) {
      if (i >= MaxLines) Reject(Where(name, i, kLineRec) + TooMany(MaxLines), rtRangeCheck);
      if (r.p1 >= np) Reject(Where(name, i, kLineRec) + BadIndex(r.p1, np), rtRangeCheck);
      if (r.p2 >= np) Reject(Where(name, i, kLineRec) + BadIndex(r.p2, np), rtRangeCheck);
    }
    bd.lines[i] = r;
    if (r.p == 0) break;
  }
  IoCheck(FClose(f));
}

bool ReadDetFile() {
  NoteSchemeChange();
  bd.DetFault.clear();
  DosFile f;
  const std::string name = DetFileName();
  auto fail = [&](const std::string& why) {
    bd.DetFault = why;
    bd.det[0].pin[0] = NoPin;
    return false;
  };
  if (const int code = FOpenRead(f, name); code != 0)
    return fail(Cp866("файл не открывается, код ") + Num(code) + ". ");
  Closer c{f};
  const int np = PinCount();
  const Records recs(f, kDetRec, MaxDet + 1);
  for (long i = 0;; ++i) {
    const uint8_t* b = recs.At(i);
    if (b == nullptr) return fail(Rec(i, kDetRec) + Cp866("файл кончается внутри записи. "));
    TOnceDet r;
    for (int j = 0; j <= MaxPinD; ++j) r.pin[j] = GetW(b + 2 * j);
    r.rem = GetRem(b + 2 * (MaxPinD + 1));
    if (r.pin[0] != NoPin) {
      if (i >= MaxDet) return fail(Rec(i, kDetRec) + TooMany(MaxDet));
      if (std::string why = CheckPadList(r.pin, MaxPinD + 1, np); !why.empty())
        return fail(Rec(i, kDetRec) + why);
    }
    bd.det[i] = r;
    if (r.pin[0] == NoPin) break;
  }
  if (FClose(f) != 0) return fail(Cp866("ошибка закрытия. "));
  return true;
}

void ReadOldDetFile() {
  NoteSchemeChange();
  DosFile f;
  const std::string name = DetFileName();
  IoCheck(FOpenRead(f, name));
  Closer c{f};
  const int np = PinCount();
  auto reject = [&](long i, const std::string& why) {
    std::string msg = Where(name, i, kOldDetRec) + Cp866("старый формат: ") + why;
    if (!bd.DetFault.empty()) msg += Cp866("В текущем формате: ") + bd.DetFault;
    Reject(msg, rtRangeCheck);
  };
  const Records recs(f, kOldDetRec, MaxDet + 1);
  for (long i = 0;; ++i) {
    const uint8_t* b = recs.Need(i);
    TOnceDet r;
    for (size_t j = 0; j <= MaxPinD; ++j) r.pin[j] = j < kOldPins ? GetW(b + 2 * j) : NoPin;
    r.rem = GetRem(b + 2 * kOldPins);
    if (r.pin[0] != NoPin) {
      if (i >= MaxDet) reject(i, TooMany(MaxDet));
      if (std::string why = CheckPadList(r.pin, kOldPins, np); !why.empty()) reject(i, why);
    }
    bd.det[i] = r;
    if (r.pin[0] == NoPin) break;
  }
  IoCheck(FClose(f));
}

void SetSaveSync(bool on) { bd.SaveSync = on; }

void WriteSchemeFiles() {
  std::vector<uint8_t> data[3];
  for (long i = 0;; ++i) {
    const TOncePin& p = bd.pin[i];
    PutF(data[0], p.x);
    PutF(data[0], p.y);
    data[0].push_back(p.p);
    if (p.p == 0) break;
  }
  for (long i = 0;; ++i) {
    const TOnceLines& l = bd.lines[i];
    PutW(data[1], l.p1);
    PutW(data[1], l.p2);
    data[1].push_back(l.p);
    if (l.p == 0) break;
  }
  for (long i = 0;; ++i) {
    const TOnceDet& d = bd.det[i];
    for (int j = 0; j <= MaxPinD; ++j) PutW(data[2], d.pin[j]);
    data[2].push_back(d.rem.len);
    data[2].insert(data[2].end(), d.rem.ch, d.rem.ch + LenStr);
    if (d.pin[0] == NoPin) break;
  }

  // All three are written and flushed under temporary names before the first one replaces its old
  // file, so the old files stay whole on any failure up to then. The old files are then kept
  // under a second name (a hard link) while the new ones are renamed over them: a failure among
  // the renames puts the old ones back, and the renames, which no longer free the old files'
  // blocks, follow each other closely.
  const std::string names[3] = {PinFileName(), LinFileName(), DetFileName()};
  DosFile f[3];
  int code = 0;
  for (int k = 0; k < 3 && code == 0; ++k) {
    code = FCreateReplace(f[k], names[k]);
    if (code == 0) code = FWrite(f[k], data[k].data(), data[k].size());
  }
  const bool sync = bd.SaveSync;
  for (int k = 0; k < 3 && code == 0 && sync; ++k) {
    if (::fsync(f[k].fd) != 0 && errno != EINVAL && errno != EROFS) code = rtDiskWrite;
  }
  std::string keep[3];
  bool existed[3] = {}, kept[3] = {};
  for (int k = 0; k < 3 && code == 0; ++k) {
    keep[k] = names[k] + ".old~";
    existed[k] = ::access(names[k].c_str(), F_OK) == 0;
    if (!existed[k]) continue;
    (void)::unlink(keep[k].c_str());
    kept[k] = ::link(names[k].c_str(), keep[k].c_str()) == 0;
  }
  int committed = 0;
  while (committed < 3 && code == 0) {
    code = FCommit(f[committed], false);
    if (code == 0) ++committed;
  }
  if (code != 0) {
    for (DosFile& x : f) FAbandon(x);
    for (int k = 0; k < committed; ++k) {
      if (kept[k]) {
        (void)::rename(keep[k].c_str(), names[k].c_str());
        kept[k] = false;
      } else if (!existed[k]) {
        (void)::unlink(names[k].c_str());  // there was no old file
      }
    }
  }
  for (int k = 0; k < 3; ++k)
    if (kept[k]) (void)::unlink(keep[k].c_str());
  if (code != 0) Halt(code);
  if (sync) {
    const size_t slash = names[0].rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : slash == 0 ? "/" : names[0].substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      (void)::fsync(fd);
      ::close(fd);
    }
  }
}
