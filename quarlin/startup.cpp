// Start-up of the library (font, graphics mode, start-up picture, palette, mouse), the dated log
// "Quarlin.log", the exit handler ShutDown, the DAC triplet write and the CMOS clock reader.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"

QuarlinState ql;

namespace {

const char* const kLogName = "Quarlin.log";

// Closes a file that an I/O error left open, then ends the program with that error.
[[noreturn]] void FailWith(DosFile& f, int code) {
  FAbandon(f);
  Halt(code);
}

// The font of the start-up: its 4096 bytes, from the current directory or else from
// the data directory.
void LoadFont() {
  DosFile f;
  int r = FOpenRead(f, filename);
  if (r == rtFileNotFound) r = FOpenRead(f, DataDir() + "/" + filename);
  IoCheck(r);
  r = FRead(f, ql.FontArray, sizeof ql.FontArray);
  if (r != 0) FailWith(f, r);
  IoCheck(FClose(f));
}

// The palette, the palette strip along the bottom left and the five colour swatches.
void ProgramPalette() {
  const int m = GetMaxColor();
  if (m - 5 <= 0) Halt(200);  // the grey ramp needs at least six colours
  struct Rgb {
    uint8_t r, g, b;
  };
  static const Rgb kPure[6] = {{0, 0, 0}, {63, 63, 0}, {0, 63, 63}, {63, 0, 0}, {0, 63, 0}, {15, 15, 63}};
  PortOut(0x3C8, 0);
  for (int i = 0; i <= m; ++i) {
    if (i < 16) SetPalette(i, i);
    if (i > m - 5) {
      const Rgb& c = kPure[i + 5 - m];
      setRGB(c.r, c.g, c.b);
      SetFillStyle(SolidFill, i);
      const int j = i + 4 - m;
      Bar(GetMaxX() - 55 + 10 * j, GetMaxY() - 15, GetMaxX() - 45 + 10 * j, GetMaxY() - 5);
    } else {
      const auto v = static_cast<uint8_t>(i * 63 / (m - 5));
      setRGB(v, v, v);
    }
    SetColor(i);
    Line(i + 4, GetMaxY() - 20, i + 4, GetMaxY() - 4);
  }
}

}  // namespace

// The data directory of the prefix the executable sits in (PREFIX/bin/kelmo reads
// PREFIX/share/kelmo); only a program inside the build tree reads the build tree's data. Where
// the executable is is unknown (no command line taken, as in the test programs) the build tree's
// data is read while it is there.
std::string DataDir() {
  if (!ql.DataDirOverride.empty()) return ql.DataDirOverride;
#if defined(KELMO_DATADIR) && defined(KELMO_BUILD_DIR)
  std::error_code ec;
  if (rt.progDir.empty()) {
    if (std::filesystem::is_directory(KELMO_DATADIR, ec)) return KELMO_DATADIR;
  } else {
    const std::string tree = std::filesystem::weakly_canonical(KELMO_BUILD_DIR, ec).string();
    const std::string& dir = rt.progDir;
    if (!ec && !tree.empty() &&
        (dir == tree || (dir.size() > tree.size() && dir.compare(0, tree.size(), tree) == 0 &&
                         dir[tree.size()] == '/')))
      return KELMO_DATADIR;
  }
#endif
  return (rt.progDir.empty() ? std::string(".") : rt.progDir) + "/../share/kelmo";
}

void InitQuarlin() {
  // From here on every end of the program passes through ShutDown, so the steps below may fail
  // with a fatal log line.
  ql.OldExitProc = rt.ExitProc;
  SetExitProc(ShutDown);

  // The bitmap font.
  LoadFont();

  // The 256-colour driver, then the graphics mode.
  ql.gd = InstallUserDriver(GrDriver, nullptr);
  int r = GraphResult();
  if (r != grOk) {
    ConsoleWriteLn("InstallUserDriver: Graphics error: " + GraphErrorMsg(r));
    addlog("Init Quarlin: InstallUserDriver: Graphics error. ", 254);
  }

  ql.gm = GrMode;
  InitGraph(ql.gd, ql.gm, DataDir());
  r = GraphResult();
  if (r != grOk) {
    ConsoleWriteLn("InitGraph: Graphics error: " + GraphErrorMsg(r));
    addlog("Init Quarlin: InitGraph: Graphics error. ", 252);
  }
  SetWindowTitle("Kelmo");

  // The picture of the start: the screen frame, the key legend and the mode report.
  const int m = GetMaxColor();
  SetColor(m - 5);
  MoveTo(0, 0);
  LineTo(GetMaxX(), 0);
  LineTo(GetMaxX(), GetMaxY());
  LineTo(0, GetMaxY());
  LineTo(0, 0);

  SpecialKeyInfo();
  OutTextXY(GetMaxX() - 90, 10,
            std::to_string(GetMaxX() + 1) + " x " + std::to_string(GetMaxY() + 1));
  OutTextXY(GetMaxX() - 90, 20, std::to_string(m + 1) + " colors");

  // The palette, with its strip and swatches over the picture.
  ProgramPalette();

  // The mouse and the event areas.
  MouseStartup();

  // The log line of a start that went through.
  addlog(": ------------ Quarlin: Normal Initialising -------------- ", 0);
}

namespace {

// Appends one line to the log file `path`; 0 or the I/O code.
int AppendLine(const std::string& path, const std::string& line) {
  DosFile f;
  int r = FOpenAppend(f, path);
  if (r == rtFileNotFound) r = FCreate(f, path);
  if (r != 0) return r;
  r = FWrite(f, line.data(), line.size());
  const int c = FClose(f);
  return r != 0 ? r : c;
}

// The log's stand-in in the user's state directory; "" when there is none.
std::string StateLog() {
  const std::string dir = StateDir();
  return dir.empty() ? "" : dir + "/" + kLogName;
}

}  // namespace

void addlog(const std::string& s, uint16_t h) {
  std::string line = std::to_string(GetCMOS(7)) + "-" + std::to_string(GetCMOS(8)) + " " +
                     std::to_string(GetCMOS(4)) + ":" + std::to_string(GetCMOS(2)) + ":" +
                     std::to_string(GetCMOS(0)) + " - " + s + std::to_string(h);
  line = Utf8(line) + "\r\n";
  if (!ql.LogOff) {
    const std::string path = ql.LogElsewhere.empty() ? kLogName : ql.LogElsewhere;
    if (const int r = AppendLine(path, line); r != 0) {
      // The editor goes on without the log it cannot write (a full disk, a directory that takes
      // no file), or with the one in the state directory; it says so once.
      const std::string why = path + ": " + ErrMsg(r);
      const std::string other = ql.LogElsewhere.empty() ? StateLog() : "";
      if (!other.empty() && AppendLine(other, line) == 0) {
        ql.LogElsewhere = other;
        ConsoleWriteLn(Tr("Журнал не записать (") + why + Tr("), он ведётся в ") + other);
      } else {
        ql.LogOff = true;
        ConsoleWriteLn(Tr("Журнал не записать (") + why + Tr("), программа работает без него"));
      }
    }
  }
  if (s.empty() || s[0] != ':') Halt(h);
}

void ShutDown() {
  SetExitProc(ql.OldExitProc);
  CloseGraph();
  const std::string msg = ErrMsg(rt.ExitCode);
  ConsoleWriteLn("Quarlin: Shutdown. Message: " + msg);
  addlog(": -- Quarlin: Shutdown. Message: " + msg + " -- ", 0);
}

void setRGB(uint8_t a, uint8_t b, uint8_t c) {
  PortOut(0x3C9, a);
  PortOut(0x3C9, b);
  PortOut(0x3C9, c);
}

uint8_t GetCMOS(uint8_t reg) {
  PortOut(0x70, reg);
  return CmosDecode(PortIn(0x71));
}

uint8_t CmosDecode(uint8_t a) {
  if (a > 0x60) a = 0x60;
  return static_cast<uint8_t>((a & 0x0F) + (a >> 4) * 10);
}

// The key legend of the start-up picture: one line per BIOS shift-flag bit, 0 to 6.
void SpecialKeyInfo() {
  static const char* const kLines[7] = {
      "Right Shift .........................;",
      "Left Shift ..........................;",
      "Ctrl ................................;",
      "Alt .................................;",
      "Scrool Lock .........................;",
      "Num Lock ............................;",
      "Caps Lock ............................",
  };
  const int x = GetMaxX() - 310;
  for (int i = 0; i < 7; ++i) OutTextXY(x, GetMaxY() - 100 + 10 * i, kLines[i]);
}
