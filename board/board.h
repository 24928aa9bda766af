#pragma once
// The scheme in memory and on disk: pads, tracks and details in fixed arrays ended by sentinels,
// the state byte per pad (bit 0: group selection), the selected pad and the pad under the cursor,
// the revision count of the scheme, the list primitives, the bounding-box query, the three record
// files (and the old detail layout), the pad search, the group selection and the editing
// operations on the model. The file functions take the scheme's name and return their faults:
// the caller reports them.
//
// This module never draws and never reads input: the interactive parts (rubber band, group move,
// messages of loading and saving) are the shell's, which call the pure operations here.
// Only this module writes `bd`; tests reset it by assigning a fresh BoardState.
#include <cstdint>
#include <string>

#include "platform/runtime.h"
#include "board/geometry.h"
#include "board/history.h"

constexpr int MaxPin = 1200, MaxLines = 999, MaxDet = 200, MaxPinD = 40;
constexpr int wdWayF = 1, wdWayS = 2, wdWayN = 1;
constexpr double PrecesSearch = 0.7;
constexpr uint16_t NoPin = 0xFFFF;

struct TOncePin {
  float x = 0, y = 0;
  uint8_t p = 0;  // a PadKind
  friend bool operator==(const TOncePin&, const TOncePin&) = default;
};
struct TOnceLines {
  uint16_t p1 = 0, p2 = 0;
  uint8_t p = 0;  // a TrackCode
  friend bool operator==(const TOnceLines&, const TOnceLines&) = default;
};
struct TOnceDet {
  uint16_t pin[MaxPinD + 1] = {};
  TStr rem;
  friend bool operator==(const TOnceDet&, const TOnceDet&) = default;
};

using TPin = Arr<TOncePin, 0, MaxPin>;
using TLines = Arr<TOnceLines, 0, MaxLines>;
using TDet = Arr<TOnceDet, 0, MaxDet>;
using TPinSt = Arr<uint8_t, 0, MaxPin>;

// The scheme itself: what the three files hold. A plain value that can be copied, compared and
// restored; the exporters and the design check take it as their input. Equality compares the
// whole arrays, the slots behind the end records included.
struct Scheme {
  TPin pin;
  TLines lines;
  TDet det;
  friend bool operator==(const Scheme&, const Scheme&) = default;
};

// The name of the scheme being edited, whole, of any length the system allows (the screen may
// shorten it where it shows it; the files are always the ones it names).
struct SchemeName {
  std::string s;
  const std::string& str() const { return s; }
  friend bool operator==(const SchemeName&, const SchemeName&) = default;
};

// The scheme with the editing session around it (selection, the pad under the cursor, the name,
// the revision count).
struct BoardState : Scheme {
  TPinSt PinSt;
  uint16_t SelectPin = 0;
  uint16_t NearPin = NoPin;
  SchemeName Name;
  // Advanced by every change of the scheme (never by the selection, the name or the pad under
  // the cursor): two equal readings mean the scheme has not changed in between.
  uint64_t Revision = 0;
  bool SaveSync = true;  // SaveScheme flushes the files to disk before it renames them
  History hist;          // the undo history (board/history.h)
};
extern BoardState bd;

// ---- Model --------------------------------------------------------------------------------
void EmptyModel();  // no pads, tracks or details: each list holds only its end record
int PinCount();     // index of the pad sentinel
int LineCount();
int DetCount();
void SetName(const std::string& s);  // the whole name, never cut
void SetSelectPin(uint16_t n);
void SetNearPin(uint16_t n);
bool IsPin(uint16_t n);  // n names a pad of the list (below the sentinel)

// The revision of the scheme. Every operation of this module that changes pads, tracks or details
// advances it, the file readers included; the selection and the view never do. "Changed since the
// last save" is SchemeChangedSince(the revision read at that save).
uint64_t SchemeRevision();
bool SchemeChangedSince(uint64_t revision);
void NoteSchemeChange();  // advances the revision; for the few writers outside the operations
// The scheme as a value, and back: RestoreScheme replaces pads, tracks and details with s and
// advances the revision (a restored scheme is a change like any other). The session fields (the
// selection flags, the selected pad, the pad under the cursor) stay as they are.
const Scheme& CurrentScheme();
void RestoreScheme(const Scheme& s);

// The five list primitives. At the capacity limits an addition is refused (false) and the model is
// left unchanged.
void DelDet(uint16_t n);
void DelLine(uint16_t n);
bool AddPin(TOncePin p);
void DelPin(uint16_t n);
bool AddLine(TOnceLines l);
void MaxMinSearch(float& x1, float& y1, float& x2, float& y2, bool AllPins);

// Direct edits of one pad.
void MovePin(uint16_t n, float x, float y);
void SetPinKind(uint16_t n, uint8_t kind);
void SetGroupFlag(uint16_t n, bool on);  // bit 0 of PinSt; other bits kept
void SetDetRem(uint16_t n, const TStr& rem);  // the comment of detail n

// ---- Files --------------------------------------------------------------------------------
// Name + ".pin" / ".lin" / ".det" of the scheme being edited.
std::string PinFileName();
std::string LinFileName();
std::string DetFileName();

// A fault met while reading or writing a scheme's files; code 0: none.
struct FileFault {
  int code = 0;      // the run-time error code: 2 file not found, 3 path not found, 5 access
                     // denied, 100 read error, 101 write error, 106 a coordinate that is no
                     // finite number, 201 a record out of range, ...
  std::string file;  // the file's name as it was opened
  long record = -1;  // a damaged file: the record (from 0); -1 for a plain I/O error
  long offset = -1;  // and its byte offset
  std::string text;  // a damaged file: the whole message, code page 866; "" for a plain I/O
                     // error, whose text is the error table's (ErrMsg(code))
  std::string sys;   // a plain I/O error that no code of the error table tells well: the
                     // system's words ("Is a directory", "not a regular file", "read-only file")
  explicit operator bool() const { return code != 0; }
};

// What LoadScheme read.
struct LoadedScheme {
  Scheme scheme;        // empty when the pad file does not exist, or after a fault
  bool found = false;   // the pad file exists (false: a new scheme, no fault)
  bool oldDetLayout = false;  // the detail file was not taken in the current layout: it was read
                              // (or, on a fault, tried) in the old 85-byte one
  float minX = 1000, minY = 1000;  // the smallest pad coordinates below 1000 mm (1000: none)
  FileFault fault;
};

// Reads the scheme `name` (the three files name + ".pin", ".lin", ".det"); never changes a file
// and never ends the program. Only a pad file that does not exist (nor its directory) means a new
// scheme; any other failure to open or read it is a fault. A damaged record is a fault with its
// message: 201 for more records before the sentinel than the array holds, a pad index at or
// behind the pad count, a pad list without terminator; 106 for a pad coordinate that is NaN or
// infinite. A short or unreadable file gives the I/O code (100 read error, 2 not found, ...).
// Pad kinds and track codes are not checked; a comment length above 42 is read as 42.
// The detail file is taken in the current layout only when the whole of it reads soundly so, up
// to its sentinel; else in the old layout; when both read soundly the one whose sentinel ends the
// file wins (then the one whose record size divides the file's size, then the current one). When
// neither does, the fault names both layouts' reasons (or is the old reading's I/O code).
LoadedScheme LoadScheme(const std::string& name);
// The scheme a file name stands for: "board.pin", "board.lin" or "board.det" name "board"; any
// other name is the scheme's own.
std::string SchemeNameOf(const std::string& arg);
// Snaps a view origin to 2.5 mm, half to even; 1000 (no pad) gives 0.
float SnapOrigin(float v);

// Writes the scheme `name`. The three files are written and flushed under temporaries of this
// save's own (NAME.pin.tmp~TOKEN, created exclusively), then renamed over the old ones, one right
// after the other; a journal NAME.save~TOKEN (also this save's own) is there from the start and
// says "commit" once the temporaries are whole, before the first rename. On any failure the old
// files are as they were, every file the save made is removed, and the fault is returned (its
// file and I/O code). No other file is ever removed or replaced.
// The optional fourth file, NAME.nets (the netlist beside the scheme, netlist/), goes through the
// same journal when `nets` is given (null: NAME.nets is left alone); schemeFiles false writes
// NAME.nets alone and leaves the three scheme files untouched.
struct SaveExtra {
  const std::string* nets = nullptr;
  bool schemeFiles = true;
};
FileFault SaveScheme(const std::string& name, const Scheme& s, const SaveExtra& extra = {});
// Whether SaveScheme flushes to disk (on by default). Off, a crash of the machine right after a
// save may lose it; only measurements of the writer turn it off.
void SetSaveSync(bool on);

// What RepairInterruptedSave did.
struct SaveRepair {
  int repaired = 0;    // cut saves found and put right
  bool toNew = false;  // a save cut among its renames was finished (all three files new)
  std::string text;    // what was done, code page 866, for the log ("" when nothing)
  FileFault fault;     // a rename of the repair that failed
};
// Puts right what a save of `name` cut short (a kill, a crash) left behind, before the scheme is
// loaded: a save cut before its journal said "commit" has its temporaries removed (the old files
// are whole); one cut among its renames has them finished (all three new). Journals that do not
// begin as ours are left alone.
SaveRepair RepairInterruptedSave(const std::string& name);

// ---- The lock of a scheme ------------------------------------------------------------------
// A program that may write a scheme holds its lock for as long as it works on it: an exclusive
// flock(2) on the lock file NAME.lock beside the scheme (when the scheme's directory is not
// writable, on a lock file of the same scheme in $XDG_RUNTIME_DIR/kelmo/, else /tmp/kelmo-UID/).
// The kernel releases it when the holder ends in any way; an orderly release also removes the
// file. The lock file's one line names the holder ("kelmo, pid 1234, since 2026-12-25 14:20:05",
// UTF-8). A save in progress also holds its journal's flock (RepairInterruptedSave skips it).
struct SchemeLockResult;
class SchemeLock {
 public:
  SchemeLock() = default;
  SchemeLock(SchemeLock&& o) noexcept;
  SchemeLock& operator=(SchemeLock&& o) noexcept;
  SchemeLock(const SchemeLock&) = delete;
  SchemeLock& operator=(const SchemeLock&) = delete;
  ~SchemeLock() { Release(); }
  bool held() const { return fd_ >= 0; }
  explicit operator bool() const { return held(); }
  const std::string& file() const { return file_; }  // the lock file
  void Release();  // removes the lock file and lets go (nothing when not held)

 private:
  friend SchemeLockResult LockScheme(const std::string& name, const std::string& program);
  int fd_ = -1;
  std::string file_;
};
// What LockScheme answered: the lock, or why there is none.
struct SchemeLockResult {
  SchemeLock lock;     // held on success
  bool busy = false;   // another process holds it: `holder` says who
  std::string holder;  // the holder's line (UTF-8), "" when it wrote none yet
  FileFault fault;     // the lock file could not be made or opened (not busy)
  explicit operator bool() const { return lock.held(); }
};
// Takes the lock of the scheme `name` for `program` (its name, written into the lock file) without
// waiting. Never blocks, never removes a file but its own lock file.
SchemeLockResult LockScheme(const std::string& name, const std::string& program);

// ---- Consistency ----------------------------------------------------------------------------
// True when the model holds its invariants: each list ended by its end record within its array,
// every pad number of a track or of a detail's pad list below the number of pads, every pad list
// ended within its 41 entries, comment lengths up to 42, bits 1 to 7 of PinSt zero, every pad
// coordinate finite. Otherwise false, with the first broken one described in *why (code page
// 866) when why is not null.
bool ModelInvariantsHold(std::string* why);

// ---- Search and selection -----------------------------------------------------------------
// The first pad (index order) within PrecesSearch of (mx, my), strictly, whose side is shown.
uint16_t FindNearPin(double mx, double my, bool visualF, bool visualS);
void SelectGroupFromDet(uint16_t n);
void ClearGroupSelection();

// ---- Editing operations on the model -------------------------------------------------------
// NewDet's model part: a detail of the selected pads, appended. false when nothing is selected,
// more than 40 pads are selected or 200 details exist; the model is then unchanged.
bool MakeDetFromSelection();
// MoveGroup's step: every selected pad moved by (dx, dy) and snapped to the grid step.
void MoveSelection(double dx, double dy, double step);
// From SelectPin to NearPin, or cycle the code of the joining track. Nothing happens when NearPin
// names no pad, or when the track list is full (SelectPin then stays); when only SelectPin names
// no pad, no track is made and SelectPin becomes NearPin.
void CreateLine();
// A pad of SelectPin's kind (kind 1 when SelectPin names no pad) moved onto a shown side.
void CreatePin(float mx, float my, bool visualF, bool visualS);
// Mirror and Rotate: true when they moved the pads; false (nothing changed) when the box has no
// width, or when a result would leave the range of a Single.
bool Mirror(bool AllPins);
// A quarter turn of the selection about its box corner (x1, y1); like Mirror it acts only when the
// box has width, so pads that all lie on one vertical line stay where they are.
bool Rotate();
// Deletes every track joining pads a and b in either direction.
void DelLinesBetween(uint16_t a, uint16_t b);

// Round to nearest, halves to even, for values computed in double precision.
double RoundEven(double v);
