#pragma once
// The editor shell: start-up and screen layout, the main loop with its view commands, the detail
// panel and the cursor icons, the editing commands (with the interactive rubber band, group move
// and pad search), and loading and saving the scheme with their messages.
// Only the shell writes `sh`; tests reset it by assigning a fresh ShellState.
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "parts/parts.h"
#include "quarlin/quarlin.h"

// The event areas of the editor's screen (the numbers of SetMouseEvent / MouseEvent). Area 5 is
// not used; the detail panel's buttons are kAreaFirstDet + (detail - TopDet) up to kAreaLastDet.
enum Area : uint8_t {
  kAreaScrollLeft = 0,  // the scroll bars: each moves the view the way its arrow points
  kAreaScrollRight = 1,
  kAreaScrollUp = 2,
  kAreaScrollDown = 3,
  kAreaExit = 4,
  kAreaSave = 6,
  kAreaPrint = 7,
  kAreaZoom = 8,
  kAreaDetFill = 9,
  kAreaGridCoarse = 10,  // grid 2.5 mm
  kAreaGridFine = 11,    // grid 1.25 mm
  kAreaDetListBack = 12,
  kAreaDetListForward = 13,
  kAreaMirror = 14,
  kAreaKindRound = 15,  // the pad-kind buttons; the two side buttons also show and hide a side
  kAreaKindSquare = 16,
  kAreaSide0 = 17,
  kAreaSide1 = 18,
  kAreaKindRoundLarge = 19,
  kAreaKindSquareLarge = 20,
  kAreaWork = 21,
  kAreaFirstDet = 30,
  kAreaLastDet = NumEventMouse,
};

// A rectangle of the screen in pixels, corners included.
struct ScreenBox {
  int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
};
// The rectangle of one of the fixed areas (kAreaScrollLeft .. kAreaWork) on a screen whose last
// column and row are maxX and maxY, with the work rectangle ending at (x2work, y2work); the
// editor's layout is this table. An area outside it gives the box of -1s.
ScreenBox AreaBox(Area a, int maxX, int maxY, int x2work, int y2work);
// The button of the slot-th detail shown in the panel (three a row from the panel's top left).
ScreenBox DetButtonBox(int slot, int maxX);

constexpr uint16_t kNoDetail = 0xFFFF;  // SelectDet when the cursor is over no detail button

struct ShellState {
  int32_t timer = 0;          // tick count at the start of the post-event pause
  uint16_t TopDet = 0;        // first detail shown in the panel
  uint16_t SelectDet = kNoDetail;  // detail whose button the cursor box overlaps
  TStr s;                     // edit buffer of the comment entry
  // Shown over the picture until the next input: the places of the design check's findings
  // (key "c"), or the pads and tracks of one net (key "n").
  std::vector<std::pair<float, float>> checkMarks;
  std::vector<uint16_t> netPads, netTracks;
  std::string Step;           // the name of the undo step of the command under way (code page 866)
  int32_t LastInput = 0;      // tick count of the last input the idle poll saw
  bool Editing = false;       // a scheme was loaded and the main loop runs
  bool KeyShift = false;      // a Shift key was held when the idle poll ended (Ctrl+Shift+Z)
  uint32_t ReleasesAtDispatch = 0;  // ql.ButtonReleases when the last cycle's dispatch began
  std::string NewScheme;      // --new: the full path of the fresh scheme, shown at the start
  bool Recovered = false;     // the recovery scheme was written at the end
  std::vector<uint8_t> RecoveryImage;  // the scheme image the recovery scheme was written with
  parts::Library parts;       // the part library, loaded at the first "f"
  bool partsLoaded = false;
  std::string lastPart;       // the name of the part placed last, offered by the next "f"
  SchemeLock lock;            // the scheme's lock, held from start-up to the end of the program
  std::string RecoveryWhere;  // the recovery scheme's name as last written ("" none)
  bool LossWarned = false;    // Esc or Exit was refused once: unsaved changes with no recovery
  bool Lost = false;          // the end came with unsaved changes that could not be kept
};
extern ShellState sh;

// ---- Command line (shell/command_line.cpp) -------------------------------------------------
// Reads the options (--help, --version, --new) and the parameters into the run-time's command
// line, the scheme name through SchemeNameOf; options end at the scheme name. --new without a
// name makes the folder Kelmo of the documents folder the working directory and names the first
// free boardN there (sh.NewScheme). Returns the exit code when the program ends here (0 after
// --help or --version, 2 for a usage error, 1 when --new finds no folder, its line on standard
// error), else -1.
int KelmoCommandLine(const char* program, int argc, char** argv);

// ---- Start-up, layout, main loop (shell/startup.cpp, shell/loop.cpp) -----------------------
void KelmoMain();   // the editor's main program, run after InitQuarlin; returns at an orderly end
void RegisterLayout();
void RegisterGridButtons();  // areas 10 and 11, labelled with the step of the grid family in use
void MainLoop();
// The idle poll's feedback, drawn after a KeyIn that found the cursor moved: the hover highlight
// of the detail whose button the cursor is over, with its comment, and the cursor's board
// coordinates with the board size while the cursor is over the work area.
void IdleFeedback();
// A debugging aid of long random sessions (KELMO_CHECK_INVARIANTS set): ends the program with 201
// and a fatal log line (also on the console) naming the first broken invariant of the model.
void CheckModelInvariants();

// ---- Help page (shell/help.cpp) -------------------------------------------------------------
bool HelpKey();   // the key read is F1
// Shows every button and key with what it does over the screen until the next key or button,
// which does nothing else; then puts the screen back as it was.
void ShowHelp();

// ---- Design check (shell/check.cpp) ----------------------------------------------------------
// "c": the check of the scheme in memory with the export's defaults, every finding circled in the
// work area and the counts in the message strip; "n": the net of the pad under the cursor, every
// pad and track of it on both sides, with its number of pads. Other keys: nothing.
void DesignCheckKey(uint8_t key);
void DrawCheckOverlay();   // over the redrawn work area, as long as it is held
void ReleaseCheckOverlay();  // the next input event takes it away
// The ratsnest of the netlist loaded with the scheme (netlist/), brought up to date with the
// scheme and handed to the view before each redraw; "u" hides or shows it and tells in the
// message strip how many connections are left. With a netlist, "n" also names the pad's net.
void UpdateRatsnestView();
void RatsnestKey();

// ---- Loading and saving (shell/scheme_files.cpp) -------------------------------------------
struct FileFault;
// At start: takes the scheme's lock (a scheme another program holds is not opened: the holder is
// named on the console and in the log, exit code 5), puts right a save that was cut short, then
// reads the scheme `bd.Name`. Without a lock file to be had anywhere the editor goes on unlocked
// and logs it.
void Load();
// Ends the program for a fault of the scheme's files: a damaged file's message goes to the
// console (after the graphics mode is closed) and, as a fatal line, to the log.
[[noreturn]] void EndWithFault(const FileFault& f);
// Saves the scheme; false (with the message shown and logged) when the save failed.
bool Save();
// Key "g": the manufacturing files of the scheme in memory, with the default options, into
// Name + "-gerber/", and beside them the artwork NAME-artwork.pdf; the message strip tells the
// directory or the error. The editor goes on.
void ExportGerber();

// ---- Remembered settings (shell/settings.cpp) ----------------------------------------------
// SettingsPath(): $XDG_CONFIG_HOME/kelmo/kelmo.conf, or ~/.config/kelmo/kelmo.conf when that is
// not set to an absolute path ("" without either). Lines of key=value ('#' starts a comment):
//   grid=metric|inch  step=coarse|fine  fill=on|off  scale=0..8 (0: the host chooses)
//   scheme=FAMILY STEP /absolute/path/of/the/scheme   the grid a scheme was last saved with, the
//                     most recent last, at most kMaxRememberedSchemes of them
// Another key is passed over; a line without '=', a bad value, a file that is not a plain file or
// is larger than 1 MiB make the whole file damaged.
struct SchemeGrid {
  bool inch = false, fine = true;
  std::string path;  // the scheme's absolute path (unused for the general grid)
};
struct Settings {
  SchemeGrid grid;  // the grid of a scheme that has no entry of its own
  bool fill = false;
  int scale = 0;
  std::vector<SchemeGrid> schemes;
};
constexpr size_t kMaxRememberedSchemes = 100;
struct SettingsRead {
  Settings settings;     // the defaults when the file is missing or damaged
  bool found = false;    // there is a file
  bool damaged = false;  // it could not be read as settings: ignored
};
std::string SettingsPath();
bool ParseSettings(const std::string& text, Settings& out);  // false: damaged (out unchanged)
std::string FormatSettings(const Settings& s);
SettingsRead ReadSettingsFile();
// Writes the whole file: a temporary beside it created exclusively, flushed, renamed over it (the
// directories made when missing). 0 or the I/O code; on a failure the old file is as it was.
int WriteSettingsFile(const Settings& s);
// Before the window opens: the remembered window scale becomes the host's preference.
void PrepareWindowScale();
// Before the scheme is loaded: the grid (the scheme's own when it has an entry) and the detail
// filling. A damaged file gives its warning for the message strip (also logged), else "".
std::string ApplySettings();
// Writes the settings of the session: grid, filling, the window's scale, and with schemeSaved the
// scheme's own grid. A failure is logged; the editor goes on.
void RememberSettings(bool schemeSaved);

// ---- Parts (shell/parts.cpp) ---------------------------------------------------------------
// "f": a part's name asked in the message strip (Tab completes), then the part follows the cursor
// as an outline ("r" turns, "m" mirrors) until a left click places it (one undo step, "новая
// деталь") or Esc or the right button cancels.
void PlacePartKey();

// ---- Undo and redo (shell/undo.cpp) ---------------------------------------------------------
// The key words of the keyboard service: Ctrl+Z (with Shift held: redo) and Ctrl+Y.
constexpr uint16_t kKeyUndo = 0x2C1A, kKeyRedo = 0x1519;
// Names the undo step of the command under way (code page 866); the last name given wins.
void NameStep(const std::string& what);
// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y: the step undone or redone, and what it was in the message
// strip. false for every other key.
bool UndoKeyCommand();

// ---- Recovery scheme (shell/recovery.cpp) ---------------------------------------------------
// NAME.recovered: the scheme with its unsaved changes, written by the same writer as Save.
std::string RecoveryName();
// Writes the recovery scheme when the scheme has changed since the last load or save; true then.
bool WriteRecovery();
// Removes the recovery scheme's files (after a successful save).
void RemoveRecovery();
// At start: when a recovery scheme newer than the scheme exists, the message strip names it.
void AnnounceRecovery();
// The idle poll's part: the recovery scheme written after 30 s without input while there are
// unsaved changes (once for each state of the scheme).
void IdleRecovery(bool input);
// Esc or Exit: true when the editor may end. With unsaved changes that no recovery scheme can
// keep, the first time it warns in the message strip and the log and answers false; Esc then
// again answers true.
bool MayLeave(bool esc);
// The end of the editor with the program's end code: the recovery scheme when needed, after Esc,
// Exit or the window closed (code 0) and after a run-time error while the model holds its
// invariants (a broken model is not written); else the loss logged, then told on the console by
// ReportRecovery.
void EndRecovery(int code);
// After the shutdown line: the console names the recovery scheme written at the end.
void ReportRecovery();

// ---- Detail panel and cursor icons (shell/panel.cpp) ---------------------------------------
void OutDetButton();
void LeftArrowCurs();
void RightArrowCurs();
void DownArrowCurs();
void UpArrowCurs();
void ExitCurs();
void PrintCurs();
void DiskCurs();
void DetCurs();
void ResizeCurs();
void MoveCurs();
void DoublePinCurs();
void DoubleFirstPinCurs();
void Side0Curs();
void Side1Curs();
void XMirrorCurs();

// ---- Pad search, rubber band, group operations (shell/edit.cpp) ----------------------------
bool ShiftHeld();   // either Shift key
// Any of the three buttons; without a mouse driver (ButtonMouse FFFFh for the whole run) none ever.
bool ButtonHeld();
uint16_t SearchNearPin();
bool Region(int16_t& ax, int16_t& ay, int16_t& bx, int16_t& by);
void SelGroup();
void NewDet();
void MoveGroup();

// ---- Editing commands, called by the main loop at their places in its dispatch -------------
void UpdateNearPin();            // NearPin becomes SearchNearPin's answer
void ShiftTest();                // idle poll: MoveGroup while a Shift key is held
void LeftEditCommands();         // detail selection; pad drag or new pad
void EditButtonCommand(Area area);  // kAreaMirror .. kAreaKindSquareLarge: mirror all, pad kinds
void RightEditCommands();        // group selection or track; comment entry
void KeyEditCommand();           // "p", "1".."8", space, "l", "d", "r", "m", E0h
