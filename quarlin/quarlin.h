#pragma once
// Quarlin, the UI runtime library: graphics start-up with the fixed palette and the key legend, the
// dated log, the shutdown handler with the error message table; the software mouse cursor, the 81 event areas and the polling call KeyIn; the
// 8 x 16 bitmap font with colour escapes and the number format ValToStr; the status indicators
// (clock, key lamps, heap indicator, trail animation); the one-line string entry.
//
// All texts are code page 866 byte strings. Program-wide state lives in the record `ql`; only this
// library writes it (tests reset it by assigning a fresh QuarlinState).
#include <cstdint>
#include <string>

#include "platform/runtime.h"

constexpr int NumEventMouse = 80;
constexpr int MouseSizeX = 16, MouseSizeY = 16;
constexpr int OutWaitState = 19;
constexpr int LenSnake = 100;
// The library's installation: the graphics driver and mode, the font file and its glyph size.
inline const std::string GrDriver = "bgi256";
constexpr int GrMode = 4;
inline const std::string filename = "cours16.fnt";
constexpr int XSizeIntroFont = 7;   // highest column index of a glyph cell
constexpr int YSizeIntroFont = 15;  // highest row index of a glyph cell

// Build setting: 8 in the default build (kelmo), 1 in the alternative build (kelmo1). Defined in
// quarlin/mouse_scale.cpp, which each executable compiles with its own value.
extern const int MouseScale;

using MouseCursorType = void (*)();
using FullingTimeType = void (*)();
using TFont = uint8_t[256][16];

struct TMouseAreaEntry {
  uint16_t x1 = 0xFFFF, y1 = 0xFFFF, x2 = 0xFFFF, y2 = 0xFFFF;
  MouseCursorType curs = nullptr;  // nullptr stands for StandartMouseCursor
};

struct QuarlinState {
  // start-up, log and shutdown
  ExitProcType OldExitProc = nullptr;
  TFont FontArray = {};
  int gd = 0, gm = 0;
  std::string DataDirOverride;  // when not empty, DataDir() answers this (tests)
  // The log: "" for Quarlin.log in the current directory; where that cannot be written, the
  // copy in $XDG_STATE_HOME/kelmo/ (LogElsewhere) or none at all (LogOff), said once.
  std::string LogElsewhere;
  bool LogOff = false;
  // mouse and event areas
  TMouseAreaEntry MouseArea[NumEventMouse + 1];
  uint16_t MouseX = 100, MouseY = 100;
  uint16_t ButtonMouse = 0;
  int Wheel = 0;  // wheel steps read from the driver and not yet taken (TakeWheel): > 0 towards the user
  uint32_t ButtonReleases = 0;  // reads of MouseGet that found every button up after one held
  bool NoMouse = true;  // true while the cursor picture is on the screen
  std::string CursorSpace;
  uint16_t CursorSpaceSize = 0;
  MouseCursorType MouseCursor = nullptr;  // nullptr: StandartMouseCursor
  FullingTimeType FullingTime = nullptr;  // nullptr: StandartFullingTime
  uint16_t KeyInResult = 0;
  uint16_t ax = 0, ay = 0;  // of MouseSet
  // text
  uint16_t XCoordIntroFont = 0, YCoordIntroFont = 0;
  bool MessageMode = false;
  bool cl = false;  // of charout: a colour escape byte was seen
  // indicators
  uint8_t as = 0;
  float oldsec = 0, oldmin = 0, oldhour = 0;
  uint8_t oldkey = 0;
  int32_t WaitStateArr[31] = {};
  float SnakeX[LenSnake + 1] = {}, SnakeY[LenSnake + 1] = {};
  float velx = 1.0f, vely = 1.0f, velc = 0.0f, snakeCl = 15.0f;
  // string entry
  uint8_t poz = 42;
};
extern QuarlinState ql;

constexpr uint16_t kNoMouseDriver = 0xFFFF;  // ButtonMouse for the whole run without a mouse driver
// Characters of KeyInResult's low byte.
constexpr uint8_t kBackspace = 0x08, kEnter = 0x0D, kEsc = 0x1B;
constexpr uint8_t kTab = 0x09;
constexpr uint16_t kKeyF1 = 0x3B00;  // the whole KeyInResult of F1: its scan code, no character
inline uint8_t KeyInRes(int i) { return i == 0 ? (ql.KeyInResult & 0xFF) : (ql.KeyInResult >> 8); }
// E0h as the character of KeyInResult marks the keys of the separate cursor block (scan codes 47h
// and up); from a key of the main block it is the letter "р" of code page 866.
inline bool CursorBlockKey() { return KeyInRes(0) == 0xE0 && KeyInRes(1) >= 0x47; }

// ---- Start-up, log, shutdown -------------------------------------------------------------
void InitQuarlin();
void addlog(const std::string& s, uint16_t h);  // s in code page 866
void ShutDown();
void setRGB(uint8_t a, uint8_t b, uint8_t c);
uint8_t GetCMOS(uint8_t reg);
uint8_t CmosDecode(uint8_t raw);  // the BCD decoding of GetCMOS; a raw value above 60h reads as 60
// Where the library finds its data files (font, driver): the current directory first for the font,
// then this directory.
std::string DataDir();
// Draws the key legend (seven lines naming the shift-flag bits) at GetMaxX-310, GetMaxY-100 ...
void SpecialKeyInfo();
// The English text of the error message for every exit code 0..255.
std::string ErrMsg(int n);

// ---- Mouse and event areas ----------------------------------------------------------------
// Start-up step of InitQuarlin: detects the driver, sets its range, saves the block under the
// cursor and clears the event-area table.
void MouseStartup();
void SetMouseEvent(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t n, uint8_t c1,
                   const std::string& text, MouseCursorType curs);
bool MouseEvent(uint8_t n);
void KeyIn();
// One turn of polling that leaves the keyboard alone (a wait for a button's release): a pause of
// the machine's idle wait, then the idle work and the cursor as KeyIn does them; KeyInResult is 0
// and every key typed meanwhile stays in the buffer for the next KeyIn.
void ButtonPoll();
void MouseOn();
void MouseOff();
void MouseSet();
void StandartMouseCursor();
void StandartFullingTime();
void MouseGet(uint16_t& x1, uint16_t& y1);
void MouseDraw();
void SwapG(int16_t& a, int16_t& b);
void SetMouseCursor(MouseCursorType c);  // the default cursor outside all areas
void SetFullingTime(FullingTimeType f);
// The wheel steps the driver reported since the last call (every position read gathers them into
// ql.Wheel); positive towards the user. 0 without a wheel or a mouse driver.
int TakeWheel();
void ClearKeyInResult();                  // KeyInResult becomes 0: no key, no button

// ---- Bitmap-font text and values ----------------------------------------------------------
void charout(uint8_t c);
void TextOutIntroFont(const std::string& t);
void TextOutIntroFontXY(int16_t x, int16_t y, const std::string& t);
void TextOutIntroFontXYPS(int16_t x1, int16_t x2, int16_t y1, const std::string& text);
void ValueOutIntroFont(float v, uint8_t cif);
std::string ValToStr(float v, uint8_t n);
void MessageOut(int16_t x, int16_t y, const std::string& s);
void SetMessageMode(bool on);
// Colour escape: "\xFF" followed by the digit d.
inline std::string Esc(char d) { return std::string("\xFF") + d; }

// ---- Status indicators --------------------------------------------------------------------
bool TestWaitState(uint8_t x);
void Calculation();
void Clock();
void CtrlKey();
void StatusMemory();
void snake();

// ---- String entry -------------------------------------------------------------------------
bool enterstring(TStr& Bdata, const std::string& head, uint16_t xn, uint16_t yn);
// The same for a line of up to maxLen (at most 255) characters in a field of `cells` characters
// (a longer line scrolls to keep the cursor in view; enterstring's field is 43); Tab, when `tab`
// is given, replaces the text with tab(text, note) and shows `note` after it, as far as the field
// has room, until the next key. true after Esc (result unchanged), false after Enter (result =
// the text).
using EntryTab = std::string (*)(const std::string& text, std::string& note);
bool enterline(std::string& result, size_t maxLen, size_t cells, const std::string& head,
               uint16_t xn, uint16_t yn, EntryTab tab);
