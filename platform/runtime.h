#pragma once
// The language run-time stand-in: the one error path (a run-time error carries its exit code up to
// the single catch in main), the exit-procedure chain that the library's ShutDown hooks into,
// range-checked arrays and integers (failed check = run-time error 201), DOS-style file operations
// that report I/O result codes (with a fault seam for tests), code page 866 <-> UTF-8 conversion,
// the 42-character string of the files and the editor, the console, the command line and the heap bounds.
//
// Nothing here calls exit(): every end of the program is a RunError thrown to main, which then runs
// RunExitProcs(code) exactly once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Error path
struct RunError {
  int code;  // the exit code, 0..255
};

// Ends the program with `code`: throws RunError{code}. Used for Halt, failed range checks, I/O
// errors and the fatal log lines of the library.
[[noreturn]] void Halt(int code);

// Run-time error codes used by the checks below.
enum : int {
  rtFileNotFound = 2,
  rtPathNotFound = 3,
  rtTooManyFiles = 4,
  rtAccessDenied = 5,
  rtInvalidHandle = 6,
  rtDiskRead = 100,
  rtDiskWrite = 101,
  rtFileNotOpen = 103,
  rtNotOpenInput = 104,
  rtNotOpenOutput = 105,
  rtInvalidNumeric = 106,
  rtWriteProtected = 150,
  rtRangeCheck = 201,
  rtHeapOverflow = 203,
  rtInvalidFloat = 207,
  rtArithOverflow = 215,
};

// Exit-procedure chain (the classic ExitProc variable). InitQuarlin saves the old value and puts
// ShutDown here; RunExitProcs calls the chain until it is empty. ExitCode is the code being ended
// with, readable by the procedures.
using ExitProcType = void (*)();
struct RuntimeState {
  ExitProcType ExitProc = nullptr;
  int ExitCode = 0;
  std::vector<std::string> args;  // ParamStr(1..): the command line without the program name
  std::string progDir;            // directory of the executable, for the data directory lookup
};
extern RuntimeState rt;

void SetExitProc(ExitProcType p);  // only the library's start-up and ShutDown call this
// Runs the exit-procedure chain once with `code` as ExitCode; a RunError thrown by a procedure sets
// the new ExitCode and the chain goes on. Returns the final exit code.
int RunExitProcs(int code);
// Stores the command line (argv[1..]) and the executable's directory.
void SetCommandLine(int argc, char** argv);
int ParamCount();
std::string ParamStr(int i);  // 1-based; "" when missing

// ---------------------------------------------------------------------------------------------
// Range checks
[[noreturn]] void RangeError();  // Halt(rtRangeCheck)

inline long CheckRange(long v, long lo, long hi) {
  if (v < lo || v > hi) RangeError();
  return v;
}
inline uint16_t ToWord(long v) { return static_cast<uint16_t>(CheckRange(v, 0, 0xFFFF)); }
inline int16_t ToInt(long v) { return static_cast<int16_t>(CheckRange(v, -32768, 32767)); }
inline uint8_t ToByte(long v) { return static_cast<uint8_t>(CheckRange(v, 0, 255)); }

// A fixed array indexed Lo..Hi whose every access is range-checked.
template <class T, long Lo, long Hi>
struct Arr {
  static constexpr long lo = Lo, hi = Hi, size = Hi - Lo + 1;
  T a[Hi - Lo + 1]{};
  T& operator[](long i) { return a[CheckRange(i, Lo, Hi) - Lo]; }
  friend bool operator==(const Arr&, const Arr&) = default;
  const T& operator[](long i) const { return a[CheckRange(i, Lo, Hi) - Lo]; }
  T* data() { return a; }
  const T* data() const { return a; }
};

// ---------------------------------------------------------------------------------------------
// Code page 866
std::string Cp866(std::string_view utf8);       // UTF-8 text -> code page 866 bytes ('?' if none)
std::string Utf8(std::string_view cp866);       // code page 866 bytes -> UTF-8
// A file or scheme name as it goes into a code page 866 message: a well-formed UTF-8 name in
// code page 866 (so that the message's UTF-8 shows it as it is; '?' where the code page has no
// such character), any other name as its bytes.
std::string Cp866Name(std::string_view name);
uint32_t Cp866ToUnicode(uint8_t c);             // the code point of a code page 866 byte
int UnicodeToCp866(uint32_t u);                 // -1 when the code page has no such character

// ---------------------------------------------------------------------------------------------
// Languages (GNU gettext, text domain "kelmo", catalogues LANG/LC_MESSAGES/kelmo.mo under
// LocaleDir()). The program's own language is Russian: its texts in the sources are the message
// ids, written in UTF-8, and come back unchanged in the Russian or C/POSIX locale; any other
// language takes its own catalogue when there is one, else the English one.
//
// Tr(msgid): the text in the chosen language, in code page 866 (the screen, the log, the console).
// TrUtf8(msgid): the same in UTF-8 (the reports and warnings on a terminal or in a file).
// N_(msgid) only marks a text kept in a table for scripts/po-update; Tr translates it where it is used.
std::string Tr(const char* msgid);
std::string TrUtf8(const char* msgid);
constexpr const char* N_(const char* msgid) { return msgid; }
// The language for these settings, the values of LANGUAGE, LC_ALL, LC_MESSAGES and LANG (nullptr
// when unset): "" for the program's own texts, else the catalogue's name ("en", "de", ...), taking
// each LANGUAGE entry in turn while no catalogue is found in `localeDir`.
std::string ChooseLanguage(const char* language, const char* lcAll, const char* lcMessages,
                           const char* lang, const std::string& localeDir);
void SetLanguage(const std::string& lang, const std::string& localeDir);  // "" = own texts
void InitLanguage();  // SetLanguage(ChooseLanguage(the environment, LocaleDir()), LocaleDir())
std::string Language();   // the language set ("" = own texts)
std::string LocaleDir();  // the build's share/locale while it exists, else the one beside the program

// A length-prefixed string of at most 42 characters, laid out as in the files: length byte, then
// 42 character bytes (code page 866).
constexpr int LenStr = 42;
struct TStr {
  uint8_t len = 0;
  uint8_t ch[LenStr] = {};
  std::string str() const;               // the characters 1..len (len cut to 42)
  static TStr of(const std::string& s);  // cut to 42 characters
  friend bool operator==(const TStr&, const TStr&) = default;
};

// Console (standard output), texts in code page 866, written as UTF-8 lines.
void ConsoleWriteLn(std::string_view cp866);

// ---------------------------------------------------------------------------------------------
// Files. Each operation returns an I/O result code: 0 for success, else a DOS or I/O error code
// (2 file not found, 3 path not found, 5 access denied, 100 read error, 101 write error / disk full,
// 103 file not open, 150 write protected ...). IoCheck(code) ends the program on a non-zero code.
struct DosFile {
  int fd = -1;
  std::string path;       // the name the caller asked for
  std::string tempPath;   // for a file opened with FCreateReplace: the temporary name
  bool forWrite = false;
};

inline void IoCheck(int code) {
  if (code != 0) Halt(code);
}

int FOpenRead(DosFile& f, const std::string& path);
int FOpenAppend(DosFile& f, const std::string& path);  // 2 when the file does not exist
int FCreate(DosFile& f, const std::string& path);      // create or truncate in place
int FCreateExclusive(DosFile& f, const std::string& path);  // fails if the name exists (no link is followed)
// Creates a temporary file beside `path` (exclusively, under a name no other program can
// foresee, never through a link); FCommit flushes it to disk and renames it over `path`.
int FCreateReplace(DosFile& f, const std::string& path);
// A token for names of one's own: the process id and 48 random bits ("1234-9f0c...").
std::string FUniqueToken();
// The program's folder in the user's state directory ($XDG_STATE_HOME/kelmo, else
// ~/.local/state/kelmo), made when missing; "" when there is none to be had.
std::string StateDir();
// A whole text file of a reader's (a footprint, a netlist, the settings): opened without waiting
// (a FIFO or a device is refused, never waited on), taken only when it is a regular file of at
// most `limit` bytes, read to its end. `out` is set only when the answer is Read; `err` holds
// the errno of CannotOpen and ReadFailed.
enum class WholeFile : uint8_t { Read, CannotOpen, NotRegular, TooLarge, ReadFailed };
struct WholeFileRead {
  WholeFile result = WholeFile::Read;
  int err = 0;
};
WholeFileRead ReadWholeRegularFile(const std::string& path, size_t limit, bool followLinks,
                                   std::string& out);
// Reads exactly n bytes; a short read gives rtDiskRead (100) and `got` tells how many came.
int FRead(DosFile& f, void* buf, size_t n, size_t* got = nullptr);
int FWrite(DosFile& f, const void* buf, size_t n);
int FSeek(DosFile& f, uint64_t pos);
int FClose(DosFile& f);  // a file from FCreateReplace is committed (as FCommit with sync)
int FCommit(DosFile& f, bool sync = true);  // for FCreateReplace: flush, close, rename
void FAbandon(DosFile& f);                  // closes and removes a temporary that was not committed
int FErase(const std::string& path);
// Renames `from` over `to` (one step: `to` is the old file or the new one, never neither).
int FRename(const std::string& from, const std::string& to);
bool FExists(const std::string& path);
// Every open refuses (access denied, 5) what is not a regular file, without waiting on a FIFO or a
// device. What the last failed operation met: errno (0 for a fault of the seam), and the system's
// own words when no code of the error table fits it (a directory, a link loop, a name too long:
// strerror; "not a regular file"), else "".
int FLastErrno();
std::string FLastSysText();
// The I/O result code of an errno, as the operations here give it (write: 101 for the rest, else
// 100); also notes it for FLastErrno / FLastSysText.
int FSysCode(int err, bool write);

// Fault seam for tests: the k-th file operation of the given kind from now (1-based) fails with
// `code`. Kinds count separately. k = 0 turns the fault off.
enum class FileOp { Create, Write, Flush, Rename, Close, Read, Open };
void FileFaultAt(FileOp op, int k, int code);
void FileFaultsOff();

// ---------------------------------------------------------------------------------------------
// Heap bounds, in bytes: the region the allocator has taken from the system and the part of it in
// use. Used by the heap indicator.
struct HeapBounds {
  double start = 0, top = 0, end = 0;
};
HeapBounds GetHeapBounds();
