#pragma once
// The DOS machine stand-in: video memory of the 256-colour mode with its VGA DAC, the mouse driver
// (interrupt 33h), the BIOS keyboard service (interrupt 16h) with its 16-key type-ahead buffer and
// shift-flag byte, the BIOS tick counter, the CMOS real-time clock, and the hosts that give the
// machine a screen, input and a clock.
//
// Hosts are interchangeable behind the small Host contract below and chosen once at start:
//   KELMO_HOST=headless   in-memory framebuffer, input from the script named by KELMO_SCRIPT,
//                         deterministic virtual clock (KELMO_CLOCK="YYYY-MM-DD HH:MM:SS", default
//                         2026-01-05 12:00:00), screenshots as PNG on request
//                         (KELMO_EVENT_COUNT=FILE: the number of input events of the script it
//                         has delivered, and of the keys among them a full keyboard buffer lost,
//                         written to FILE when the script ends and at the close)
//   KELMO_HOST=sdl        a real window (also the default when DISPLAY or WAYLAND_DISPLAY is set)
//   neither possible      VideoOpen fails: no graphics hardware
// KELMO_SCALE=n          whole-number window scale 1..8 of the SDL host (default: the largest whose
//                        window fits the usable desktop; see WindowScale).
// KELMO_PRESENT_LOG=FILE[:X1,Y1,X2,Y2]  each picture shown appends its wall-clock time (us) and a
//                        hash of its pixels (or of that block) to FILE, for start-up measurements.
//
// Pictures: a changed picture is handed to the host at the program's waits, at most one per 16 ms
// (real time; on the headless host virtual time, so that the pictures it is given follow from
// the script alone), and at once through VideoPresentNow.
// Buttons: the driver reports the host's button transitions one after another, never merging two
// presses into one: each press shows as held for at least 60 ms and two reads, each release for
// at least one read.
//
// Polling never burns a processor: a keyboard check with nothing waiting, and a read of the tick
// counter, yield to the host for about a millisecond (the headless host advances its virtual clock
// by that millisecond and delivers the script events that fall due). On a real-time host a quiet
// spell (32 waits in a row without input, drawing or a button down) lets each wait grow to 15 ms;
// input from the host ends a wait at once.
//
// Headless script: one command per line, '#' starts a comment, times in milliseconds. Commands
// run in order on the script's own time line, which starts when the script is set (at virtual 0
// for KELMO_SCRIPT); a command runs at the first pump whose virtual time has reached it.
//   wait MS                 let MS ms of virtual time pass (events after it wait)
//   at MS                   wait until MS ms after the start of the script
//   move X Y                pointer to screen pixel (X, Y)
//   down left|right|middle  press a button;  up left|right|middle  release it
//   click left|right [MS]   press, hold MS ms (default 20), release; the time line moves on by MS
//   wheel up|down [N]       turn the wheel N steps (default 1) away from the user (up) or towards
//   key NAME                press and release a key: Esc Enter Backspace Tab Space Left Right Up
//                           Down Home End PgUp PgDn Ins Del (the cursor block) F1..F12, KP0..KP9
//                           KP. KP+ KP- KP* KP/ KPEnter (keypad: with Num Lock off KP4 is 4B00h),
//                           a letter, digit or punctuation character (an upper-case letter or a
//                           shifted symbol implies Shift); prefixes shift+ ctrl+ alt+ (key ctrl+s);
//                           held modifiers and lock states of the script apply as well
//   text UTF-8...           type the rest of the line ('#' included), one character every 10 ms
//                           (the time line moves on); each arrives as its code page 866 byte with
//                           the scan code of its key (US layout, Cyrillic on the Russian layout)
//   hold lshift|rshift|ctrl|alt on|off      modifier held or released (the shift-flag byte)
//   lock caps|num|scroll on|off             lock state
//   shot FILE.png           write the screen as a PNG (8-bit RGB through the DAC, each 6-bit
//                           value v widened to v << 2 | v >> 4, so 63 -> 255)
//   quit                    close the window (also happens at the end of the script)
// A line that cannot be read is reported on standard error and skipped. Without any script (tests
// that feed input themselves) the headless host never ends the run.
#include <cstdint>
#include <functional>
#include <string>

constexpr int kVideoW = 1024, kVideoH = 768;  // mode 4 of the 256-colour driver

// A register set for the interrupt calls.
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  bool zf = false;  // zero flag on return (interrupt 16h function 11h: set = no key waiting)
};

// ---- Host contract -------------------------------------------------------------------------
struct Host {
  const char* name;
  bool (*open)(int w, int h, const char* title);  // false: no display
  void (*close)();
  void (*setTitle)(const char* title);
  // Shows the framebuffer through the palette (0xRRGGBB per index).
  void (*present)(const uint8_t* fb, int w, int h, const uint32_t* rgb);
  // Delivers pending input through the Feed* functions; waits up to waitMs for events.
  void (*pump)(int waitMs);
  // Local wall-clock time in milliseconds since 1970-01-01 00:00 local time.
  int64_t (*localMs)();
};
extern const Host kSdlHost;       // in the window library (host_sdl.cpp), linked only into programs
extern const Host kHeadlessHost;  // that open windows: linking it in makes it the window host
// The window host of this program: registered by the window library when it is linked in (before
// main), nullptr in a program without windows (kelmo-export), whose ChooseHost then finds none
// for KELMO_HOST=sdl or a display.
void SetWindowHost(const Host* host);
const Host* WindowHost();

// The SDL host's scale of a w x h picture: `setting` (KELMO_SCALE) when it is a number 1..8, else
// the largest whole number, at most 8, at which the picture fits in availW x availH (1 when even
// the picture itself does not).
constexpr int kMaxWindowScale = 8;
int WindowScale(const char* setting, int availW, int availH, int w, int h);

// The scale the program remembers for its window: the SDL host opens at it (1..8) when KELMO_SCALE
// is not set, as long as the window fits the usable desktop (0: the host chooses). Set before the
// video opens; not touched by MachineReset.
void SetWindowScalePreference(int scale);
int WindowScalePreference();
// The scale the window shows the picture at now (after a resize too); 0 without a window. The SDL
// host reports it through NoteWindowScale.
int WindowScaleNow();
void NoteWindowScale(int scale);

// The system's local wall-clock time, for hosts that run in real time (Host::localMs).
int64_t SystemLocalMs();

// Chooses the host from the environment (above). Returns nullptr when no host can run.
const Host* ChooseHost();

// ---- What hosts feed in ----------------------------------------------------------------------
void FeedPointer(int x, int y);           // pointer position in screen pixels
void FeedPointerDelta(int dx, int dy);    // relative motion in pixels (mickeys)
void FeedButton(int bit, bool down);      // bit 0 left, 1 right, 2 middle
void FeedWheel(int steps);                // wheel turned: steps > 0 towards the user, < 0 away
bool FeedKey(uint16_t biosWord);          // scan code << 8 | character; dropped (false) when buffer full
void FeedShift(uint8_t flags);            // the whole shift-flag byte (bits 0..6)
void FeedQuit();                          // window closed: the program ends through ShutDown, code 0

// ---- What the program uses -------------------------------------------------------------------
// Video: opened by the graphics start. 0 on success, else a graphics error (-2: no hardware).
int VideoOpen(int w, int h);
void VideoClose();
bool VideoIsOpen();
uint8_t* VideoMemory();  // kVideoW * kVideoH bytes, row after row
void VideoTouch();       // the picture changed; the host shows it at its next chance
void VideoPresentNow();  // show it at once (tests, screenshots)
// Long work that draws without waiting for input (printing) calls this often: the picture is shown
// whenever its slot has come (real time), so that the window never goes stale for long.
void VideoKeepAlive();
bool WriteScreenshot(const std::string& pngPath);
void SetWindowTitle(const std::string& utf8);

// Port I/O: 70h/71h CMOS, 3C7h/3C8h/3C9h DAC.
void PortOut(uint16_t port, uint8_t v);
uint8_t PortIn(uint16_t port);
// The DAC as 6-bit triplets, for tests and the hosts.
void DacRead(int index, uint8_t& r, uint8_t& g, uint8_t& b);

// Interrupts: 33h functions 0, 2, 3, 7, 8, 0Fh and the wheel's 11h; 16h functions 10h, 11h.
// The wheel as the wheel-mouse drivers give it: function 11h answers AX = 574Dh and CX bit 0 (one
// wheel) and turns the report on; from then on function 3 gives in BH the wheel steps since its
// last call (signed, positive towards the user, at most 127 either way), in BL the buttons. A
// program that never calls 11h sees BH = 0. Function 0 turns the report off.
void Int33(Regs& r);
void Int16(Regs& r);
// Pretend there is no mouse driver (function 0 then answers AX = 0).
void SetMousePresent(bool present);

// BIOS data area: 0040:0017 shift flags (byte), 0040:006C tick count (dword; also 0000:046C).
uint8_t MemB(uint16_t seg, uint16_t ofs);
uint32_t MemL(uint16_t seg, uint16_t ofs);

// Waits for the host for up to ms milliseconds (idle waits of the program).
void MachineIdle(int ms);

// Starts the machine with the chosen host (does not open the window). Tests may pass a host.
void MachineStart(const Host* host = nullptr);
const Host* MachineHost();
// Resets the machine's whole state (tests).
void MachineReset();
// Headless host only: run the script text (instead of KELMO_SCRIPT), virtual time in ms.
void HeadlessSetScript(const std::string& text);
int64_t HeadlessNowMs();
// Headless host only: `hook` is called with every picture shown to the host (the video memory,
// row after row kVideoW apart, w x h of it, and the palette as 0xRRGGBB); an empty one stops it.
// Kept across MachineReset.
using HeadlessPresentHook = std::function<void(const uint8_t* fb, int w, int h, const uint32_t* rgb)>;
void HeadlessOnPresent(HeadlessPresentHook hook);

// ---- Keyboard translation, shared by the hosts ------------------------------------------------
enum : int { kKeyShift = 1, kKeyCtrl = 2, kKeyAlt = 4 };
// The BIOS key word of a key: `scan` is the PC scan code of the key (F11/F12: 57h/58h), `extended`
// marks the separate cursor/editing block and the grey keypad Enter and slash. Keypad keys give
// their cursor words with Num Lock off and digits with it on (Shift inverts, as does Caps Lock for
// letters). 0 when the combination gives no key word.
uint16_t BiosKeyWord(uint8_t scan, bool extended, int mods, bool numLock, bool capsLock);
// The scan code of the key that types code page 866 character c (US layout for ASCII, Russian
// layout for Cyrillic); 0 when unknown.
int KeyScanForChar(uint8_t c);
// A key name of the headless script (case-insensitive) -> its scan code; false when unknown.
bool KeyNameToScan(const std::string& name, uint8_t& scan, bool& extended);

// ---- Machine state the hosts may look at -------------------------------------------------------
// True while the mouse ranges are so small that the driver works on relative motion (the
// alternative build's range); the SDL host then captures the pointer and feeds deltas.
bool MouseRelative();
uint8_t ShiftFlags();
int VideoWidth();
int VideoHeight();
// Part of MachineReset: the headless host's clock and script back to their start.
void HeadlessReset();
// Forgets an end requested by FeedQuit that the program has not seen yet (a new script starts).
void MachineCancelQuit();
