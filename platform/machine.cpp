// The DOS machine: video memory and DAC, CMOS clock, BIOS tick counter and shift flags, the
// keyboard service with its type-ahead buffer, the mouse driver, and the link to the host.
#include "platform/machine.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/runtime.h"

namespace {

constexpr int kKeyBufSize = 16;
constexpr int kMinPressMs = 60;  // a press shows as held for at least this long ...
constexpr int kMinPressReads = 2;  // ... and to at least this many position reads
constexpr int kPresentMs = 16;   // at most about 60 pictures a second
// Button transitions the host reported and the program has not been shown yet, per button. A
// full queue drops further presses (with their releases), as the keyboard buffer drops keys.
constexpr size_t kMaxQueuedTransitions = 16;
// On a host that waits in real time, after this many idle waits in a row with no input, no drawing
// and no button down, each wait may last kQuietWaitMs: a still screen then wakes the program about
// 60 times a second instead of 1000. Input from the host ends any wait at once.
constexpr int kQuietPolls = 32;
constexpr int kQuietWaitMs = 15;
constexpr int64_t kDayMs = 86400000;
// Wheel steps kept for the program at most, either way (function 3 reports them in a signed byte).
constexpr int kMaxWheel = 127;

// What the driver reports follows the host's transitions one at a time, so that every press the
// host reports is seen as a press of its own: a press shows as held for its minimum (kMinPressMs
// from the host's press and reads in kMinPressReads input turns) and until its release; a release
// shows for a read at least before the next press is taken from the queue. Reads count by input
// turn: however often one poll reads the buttons, a press it found is still shown to the first
// read after the next pump (the main loop's read after its pause). A state shown stays for every read
// until new input can have come (a pump of the host's events, a transition fed): a program that
// reads the buttons several times in one poll (its cursor drawn again by a status indicator) sees
// the state of that poll at its end, so a press queued while it was busy is never shown and taken
// back, nor a release skipped, between two of its own polls.
struct Transition {
  bool down;
  int64_t ms;  // host time of the transition
};
struct Button {
  bool hostDown = false;   // as the host reports it (the last transition fed)
  bool dropping = false;   // a press was dropped from a full queue: so is its release
  std::deque<Transition> queue;
  bool shown = false;      // the state the driver reports
  int64_t pressMs = 0;     // host time of the press shown
  int reads = kMinPressReads;  // input turns with a read since the shown state began
  int64_t shownTurn = -1;      // the input turn in which it began (-1: settled before any)
  int64_t readTurn = -1;       // the input turn of the last read
};

struct MachineState {
  const Host* host = nullptr;
  int64_t inputTurn = 0;  // counts the moments new input can arrive: pumps and transitions fed
  bool started = false;
  bool videoOpen = false;
  int videoW = kVideoW, videoH = kVideoH;
  bool dirty = false;
  std::chrono::steady_clock::time_point lastPresent{};
  int64_t lastPresentHostMs = 0;  // the headless host's virtual time of the last picture
  bool active = false;  // input or drawing since the last idle wait
  int quietPolls = 0;   // idle waits in a row without either
  std::string title = "Kelmo";

  // DAC: 256 triplets of 6 bits
  uint8_t dac[256][3]{};
  int dacWrite = 0, dacWritePhase = 0;
  int dacRead = 0, dacReadPhase = 0;
  uint8_t cmosIndex = 0;

  // Keyboard
  uint16_t keys[kKeyBufSize]{};
  int keyHead = 0, keyCount = 0;
  uint8_t shift = 0;

  // Mouse driver
  bool mousePresent = true;
  int hostX = kVideoW / 2, hostY = kVideoH / 2;  // last host pointer position in pixels
  bool hostKnown = false;
  int posX = 0, posY = 0;       // driver units
  int remX = 0, remY = 0;       // remainders of relative motion (eighths of mickeys)
  int minX = 0, maxX = kVideoW - 1, minY = 0, maxY = kVideoH - 1;
  int ratioX = 8, ratioY = 8;   // mickeys per 8 pixels
  int cursorLevel = -1;
  Button buttons[3];
  bool wheelOn = false;  // the program asked for the wheel (function 11h): function 3 reports it
  int wheel = 0;         // wheel steps fed and not yet reported (positive: towards the user)

  // End of the run requested by the host
  bool quit = false;
  bool quitThrown = false;
};

MachineState m;
uint8_t videoMem[kVideoW * kVideoH];

// The standard VGA start-up palette: 16 EGA colours, 16 greys, hue wheels at three strengths.
void DefaultPalette() {
  static const uint8_t kEga[16][3] = {{0, 0, 0},    {0, 0, 42},  {0, 42, 0},  {0, 42, 42},
                                      {42, 0, 0},   {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
                                      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static const uint8_t kGrey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 3; ++c) m.dac[i][c] = kEga[i][c];
    m.dac[16 + i][0] = m.dac[16 + i][1] = m.dac[16 + i][2] = kGrey[i];
  }
  // 3 value levels x 3 saturation levels x 24 hues
  static const int kHi[3] = {63, 28, 16}, kLoFrac[3] = {0, 49, 72};  // low component, % of high
  int idx = 32;
  for (int v = 0; v < 3; ++v) {
    for (int s = 0; s < 3; ++s) {
      const int hi = kHi[v], lo = hi * kLoFrac[s] / 100;
      for (int h = 0; h < 24; ++h) {
        // position on the hue wheel: 6 sectors of 4 steps
        const int sector = h / 4, step = h % 4;
        const int up = lo + (hi - lo) * step / 4, down = hi - (hi - lo) * step / 4;
        int r = 0, g = 0, b = 0;
        switch (sector) {
          case 0: r = up, g = lo, b = hi; break;               // blue -> magenta
          case 1: r = hi, g = lo, b = down; break;             // magenta -> red
          case 2: r = hi, g = up, b = lo; break;               // red -> yellow
          case 3: r = down, g = hi, b = lo; break;             // yellow -> green
          case 4: r = lo, g = hi, b = up; break;               // green -> cyan
          default: r = lo, g = down, b = hi; break;            // cyan -> blue
        }
        if (idx < 248) {
          m.dac[idx][0] = static_cast<uint8_t>(r);
          m.dac[idx][1] = static_cast<uint8_t>(g);
          m.dac[idx][2] = static_cast<uint8_t>(b);
        }
        ++idx;
      }
    }
  }
  for (int i = 248; i < 256; ++i) m.dac[i][0] = m.dac[i][1] = m.dac[i][2] = 0;
}

void EnsureStarted() {
  if (!m.started) MachineStart(nullptr);
}

int64_t NowLocalMs() {
  EnsureStarted();
  return m.host != nullptr ? m.host->localMs() : SystemLocalMs();
}

void Pump(int waitMs) {
  EnsureStarted();
  ++m.inputTurn;
  if (m.host != nullptr) {
    m.host->pump(waitMs);
  } else if (waitMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  }
}

void PaletteRgb(uint32_t rgb[256]) {
  for (int i = 0; i < 256; ++i) {
    // 6-bit DAC values widened to 8 bits by repeating the top bits: 0 -> 0, 63 -> 255.
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = m.dac[i][k] & 63u;
      c = (c << 8) | ((v << 2) | (v >> 4));
    }
    rgb[i] = c;
  }
}

// KELMO_PRESENT_LOG=FILE[:X1,Y1,X2,Y2]: every picture handed to the host appends a line to FILE
// with the wall-clock time in microseconds since 1970 and a 64-bit hash (FNV-1a) of the picture's
// pixels, or of the block (X1, Y1)-(X2, Y2): how long the start takes to the first whole picture.
struct PresentLog {
  std::string path;
  int x1 = 0, y1 = 0, x2 = kVideoW - 1, y2 = kVideoH - 1;
  PresentLog() {
    const char* v = std::getenv("KELMO_PRESENT_LOG");
    if (v == nullptr || *v == 0) return;
    path = v;
    const size_t colon = path.rfind(':');
    if (colon == std::string::npos) return;
    int a, b, c, d;
    if (std::sscanf(path.c_str() + colon + 1, "%d,%d,%d,%d", &a, &b, &c, &d) == 4) {
      x1 = std::max(0, std::min(a, c)), y1 = std::max(0, std::min(b, d));
      x2 = std::min(kVideoW - 1, std::max(a, c)), y2 = std::min(kVideoH - 1, std::max(b, d));
      path.resize(colon);
    }
  }
  void Note() const {
    if (path.empty()) return;
    uint64_t hash = 1469598103934665603ull;
    for (int y = y1; y <= std::min(y2, m.videoH - 1); ++y)
      for (int x = x1; x <= std::min(x2, m.videoW - 1); ++x)
        hash = (hash ^ videoMem[static_cast<size_t>(y) * kVideoW + x]) * 1099511628211ull;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    if (std::FILE* f = std::fopen(path.c_str(), "a")) {
      std::fprintf(f, "%lld %016llx\n", static_cast<long long>(us), static_cast<unsigned long long>(hash));
      std::fclose(f);
    }
  }
};

void Present() {
  if (m.host == nullptr || !m.videoOpen) return;
  uint32_t rgb[256];
  PaletteRgb(rgb);
  m.host->present(videoMem, m.videoW, m.videoH, rgb);
  m.dirty = false;
  m.lastPresent = std::chrono::steady_clock::now();
  if (m.host == &kHeadlessHost) m.lastPresentHostMs = HeadlessNowMs();
  static const PresentLog log;
  log.Note();
}

// Milliseconds since the last picture: on the headless host in its virtual time, so that which
// pictures it is given depends on the script alone; elsewhere in real time.
int64_t SincePresentMs() {
  if (m.host == &kHeadlessHost) return HeadlessNowMs() - m.lastPresentHostMs;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               m.lastPresent)
      .count();
}

void PresentIfDue() {
  if (!m.dirty || !m.videoOpen) return;
  if (SincePresentMs() < kPresentMs) return;
  Present();
}

// The end requested by the host reaches the program at its next poll.
void CheckQuit() {
  if (m.quit && !m.quitThrown) {
    m.quitThrown = true;
    throw RunError{0};
  }
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

bool AxisRelative(int lo, int hi, int ratio, int screen) {
  // A range that covers less than half the screen in pixels is driven by relative motion.
  return static_cast<long>(hi - lo) * ratio / 8 < screen / 2;
}
bool RelX() { return AxisRelative(m.minX, m.maxX, m.ratioX, m.videoW); }
bool RelY() { return AxisRelative(m.minY, m.maxY, m.ratioY, m.videoH); }

// Driver units for host pixels: 8 / ratio units per pixel.
int UnitsFromPixels(int px, int ratio) { return static_cast<int>(static_cast<long>(px) * 8 / ratio); }

void Reanchor() {
  if (!RelX()) m.posX = UnitsFromPixels(m.hostX, m.ratioX);
  if (!RelY()) m.posY = UnitsFromPixels(m.hostY, m.ratioY);
  m.posX = Clamp(m.posX, m.minX, m.maxX);
  m.posY = Clamp(m.posY, m.minY, m.maxY);
}

// One axis moved by d host pixels: ratio mickeys per 8 pixels, the remainder kept in eighths.
void MoveAxis(int d, int ratio, int lo, int hi, int& pos, int& rem) {
  const long t = static_cast<long>(d) * 8 + rem;
  pos = Clamp(pos + static_cast<int>(t / ratio), lo, hi);
  rem = static_cast<int>(t % ratio);
}

void MoveRelative(int dx, int dy) {
  if (RelX()) MoveAxis(dx, m.ratioX, m.minX, m.maxX, m.posX, m.remX);
  if (RelY()) MoveAxis(dy, m.ratioY, m.minY, m.maxY, m.posY, m.remY);
}

// One read of a button: the shown state moves on to the next queued transition when the rules
// above allow it.
bool ReadButton(Button& b, int64_t now) {
  if (!b.queue.empty()) {
    const Transition next = b.queue.front();
    const bool go = b.shownTurn != m.inputTurn &&
                    (b.shown ? !next.down && b.reads >= kMinPressReads && now - b.pressMs >= kMinPressMs
                             : next.down && b.reads >= 1);
    if (go) {
      b.queue.pop_front();
      b.shown = next.down;
      b.pressMs = next.ms;
      b.reads = 0;
      b.shownTurn = m.inputTurn;
      b.readTurn = -1;
    }
  }
  // Reads within one input turn count once: a program that reads the buttons again in the same
  // poll (its cursor drawn again) has still seen the state only once.
  if (b.readTurn != m.inputTurn) {
    ++b.reads;
    b.readTurn = m.inputTurn;
  }
  return b.shown;
}

uint16_t ReadButtons() {
  const int64_t now = NowLocalMs();
  uint16_t bits = 0;
  for (int i = 0; i < 3; ++i) {
    if (ReadButton(m.buttons[i], now)) bits = static_cast<uint16_t>(bits | (1u << i));
  }
  return bits;
}

int ToBcd(int v) { return ((v / 10) << 4) | (v % 10); }

uint8_t CmosRead(uint8_t reg) {
  const int64_t ms = NowLocalMs();
  const int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  const time_t t = static_cast<time_t>(secs);
  struct tm tm {};
  gmtime_r(&t, &tm);  // the value is local time already
  switch (reg) {
    case 0x00: return static_cast<uint8_t>(ToBcd(tm.tm_sec));
    case 0x02: return static_cast<uint8_t>(ToBcd(tm.tm_min));
    case 0x04: return static_cast<uint8_t>(ToBcd(tm.tm_hour));
    case 0x06: return static_cast<uint8_t>(ToBcd(tm.tm_wday + 1));
    case 0x07: return static_cast<uint8_t>(ToBcd(tm.tm_mday));
    case 0x08: return static_cast<uint8_t>(ToBcd(tm.tm_mon + 1));
    case 0x09: return static_cast<uint8_t>(ToBcd(tm.tm_year % 100));
    case 0x0A: return 0x26;  // no update in progress, 32768 Hz base, 1024 Hz rate
    case 0x0B: return 0x02;  // 24-hour clock, BCD
    case 0x0D: return 0x80;  // battery good
    case 0x32: return static_cast<uint8_t>(ToBcd((tm.tm_year + 1900) / 100));
    default: return 0;
  }
}

uint32_t TickCount() {
  int64_t ms = NowLocalMs() % kDayMs;
  if (ms < 0) ms += kDayMs;
  return static_cast<uint32_t>(ms * 182065 / 10000000);
}

bool WritePng(const std::string& path, const uint8_t* fb, int w, int h, int stride,
              const uint32_t rgb[256]) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (fp == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = fb + static_cast<size_t>(y) * static_cast<size_t>(stride);
    uint8_t* dst = row.data();
    for (int x = 0; x < w; ++x) {
      const uint32_t c = rgb[src[x]];
      *dst++ = static_cast<uint8_t>(c >> 16);
      *dst++ = static_cast<uint8_t>(c >> 8);
      *dst++ = static_cast<uint8_t>(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(fp) == 0;
}

}  // namespace

int64_t SystemLocalMs() {
  const auto now = std::chrono::system_clock::now();
  const int64_t ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const time_t secs = static_cast<time_t>(ms / 1000);
  struct tm lt {};
  localtime_r(&secs, &lt);
  return ms + static_cast<int64_t>(lt.tm_gmtoff) * 1000;
}

// ---- Host choice and start ---------------------------------------------------------------------

namespace {
// Outside the machine's state: MachineReset keeps it. Set during static initialisation.
constinit const Host* windowHost = nullptr;
}  // namespace

void SetWindowHost(const Host* host) { windowHost = host; }
const Host* WindowHost() { return windowHost; }

const Host* ChooseHost() {
  const char* h = std::getenv("KELMO_HOST");
  if (h != nullptr && std::strcmp(h, "headless") == 0) return &kHeadlessHost;
  if (h != nullptr && std::strcmp(h, "sdl") == 0) return windowHost;
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if ((d != nullptr && *d != 0) || (w != nullptr && *w != 0)) return windowHost;
  return nullptr;
}

void MachineStart(const Host* host) {
  m.host = host != nullptr ? host : ChooseHost();
  m.started = true;
}

const Host* MachineHost() {
  EnsureStarted();
  return m.host;
}

void MachineReset() {
  if (m.videoOpen && m.host != nullptr) m.host->close();
  m = MachineState{};
  std::memset(videoMem, 0, sizeof videoMem);
  DefaultPalette();
  HeadlessReset();
}

namespace {

// The length of an idle wait of `ms` milliseconds asked for: on a host that waits in real time, a
// quiet spell lets it grow (kQuietPolls), but never past the moment a pending picture is due.
int IdleWaitMs(int ms) {
  if (m.host == &kHeadlessHost) return ms;  // virtual time: each wait exactly as asked
  bool held = false;
  for (const Button& b : m.buttons) held = held || b.hostDown || b.shown || !b.queue.empty();
  if (m.active || held) {
    m.quietPolls = 0;
  } else if (m.quietPolls < kQuietPolls) {
    ++m.quietPolls;
  }
  m.active = false;
  int wait = m.quietPolls >= kQuietPolls ? std::max(ms, kQuietWaitMs) : ms;
  if (m.dirty && m.videoOpen) {
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - m.lastPresent)
                           .count();
    const int due = static_cast<int>(std::max<int64_t>(0, kPresentMs - since));
    wait = std::max(ms, std::min(wait, due));
  }
  return wait;
}

}  // namespace

void MachineIdle(int ms) {
  PresentIfDue();
  Pump(IdleWaitMs(ms < 1 ? 1 : ms));
  PresentIfDue();
  CheckQuit();
}

// ---- Feeds -----------------------------------------------------------------------------------

void FeedPointer(int x, int y) {
  const int dx = m.hostKnown ? x - m.hostX : 0, dy = m.hostKnown ? y - m.hostY : 0;
  m.hostX = x;
  m.hostY = y;
  m.hostKnown = true;
  m.active = true;
  MoveRelative(dx, dy);
  Reanchor();
}

void FeedPointerDelta(int dx, int dy) {
  m.hostX = Clamp(m.hostX + dx, 0, m.videoW - 1);
  m.hostY = Clamp(m.hostY + dy, 0, m.videoH - 1);
  m.active = true;
  MoveRelative(dx, dy);
  Reanchor();
}

void FeedButton(int bit, bool down) {
  if (bit < 0 || bit > 2) return;
  Button& b = m.buttons[bit];
  m.active = true;
  if (down == b.hostDown) return;
  ++m.inputTurn;
  b.hostDown = down;
  if (down && b.queue.size() >= kMaxQueuedTransitions) {
    b.dropping = true;
    return;
  }
  if (!down && b.dropping) {
    b.dropping = false;
    return;
  }
  b.queue.push_back(Transition{down, NowLocalMs()});
}

namespace {
int preferredScale = 0, shownScale = 0;
}  // namespace
void SetWindowScalePreference(int scale) {
  preferredScale = scale >= 1 && scale <= kMaxWindowScale ? scale : 0;
}
int WindowScalePreference() { return preferredScale; }
int WindowScaleNow() { return shownScale; }
void NoteWindowScale(int scale) { shownScale = scale; }

void FeedWheel(int steps) {
  m.active = true;
  ++m.inputTurn;
  m.wheel = Clamp(m.wheel + steps, -kMaxWheel, kMaxWheel);
}

bool FeedKey(uint16_t biosWord) {
  m.active = true;
  if (m.keyCount >= kKeyBufSize) return false;  // buffer full: the key is lost
  m.keys[(m.keyHead + m.keyCount) % kKeyBufSize] = biosWord;
  ++m.keyCount;
  return true;
}

void FeedShift(uint8_t flags) {
  m.shift = flags & 0x7F;
  m.active = true;
}

void FeedQuit() {
  m.active = true;
  m.quit = true;
  m.quitThrown = false;
}

void MachineCancelQuit() {
  m.quit = false;
  m.quitThrown = false;
}

// ---- Video -------------------------------------------------------------------------------------

int VideoOpen(int w, int h) {
  EnsureStarted();
  if (m.host == nullptr) return -2;
  if (w < 1 || h < 1 || w > kVideoW || h > kVideoH) return -10;
  if (m.videoOpen) VideoClose();
  if (!m.host->open(w, h, m.title.c_str())) return -2;
  m.videoOpen = true;
  m.videoW = w;
  m.videoH = h;
  std::memset(videoMem, 0, sizeof videoMem);
  m.dirty = true;
  Reanchor();
  Present();
  return 0;
}

void VideoClose() {
  if (!m.videoOpen) return;
  if (m.host != nullptr) m.host->close();
  m.videoOpen = false;
}

bool VideoIsOpen() { return m.videoOpen; }
uint8_t* VideoMemory() { return videoMem; }
void VideoTouch() { m.dirty = m.active = true; }
void VideoPresentNow() { Present(); }
void VideoKeepAlive() {
  if (!m.videoOpen) return;
  if (std::chrono::steady_clock::now() - m.lastPresent < std::chrono::milliseconds(kPresentMs)) return;
  Present();
}
int VideoWidth() { return m.videoW; }
int VideoHeight() { return m.videoH; }

bool WriteScreenshot(const std::string& pngPath) {
  uint32_t rgb[256];
  PaletteRgb(rgb);
  return WritePng(pngPath, videoMem, m.videoW, m.videoH, kVideoW, rgb);
}

void SetWindowTitle(const std::string& utf8) {
  m.title = utf8;
  if (m.videoOpen && m.host != nullptr) m.host->setTitle(utf8.c_str());
}

// ---- Ports -------------------------------------------------------------------------------------

void PortOut(uint16_t port, uint8_t v) {
  switch (port) {
    case 0x70: m.cmosIndex = v & 0x7F; break;
    case 0x3C7: m.dacRead = v, m.dacReadPhase = 0; break;
    case 0x3C8: m.dacWrite = v, m.dacWritePhase = 0; break;
    case 0x3C9:
      m.dac[m.dacWrite][m.dacWritePhase] = v & 63;
      if (++m.dacWritePhase == 3) {
        m.dacWritePhase = 0;
        m.dacWrite = (m.dacWrite + 1) & 0xFF;
      }
      m.dirty = m.active = true;
      break;
    default: break;
  }
}

uint8_t PortIn(uint16_t port) {
  switch (port) {
    case 0x71: return CmosRead(m.cmosIndex);
    case 0x3C8: return static_cast<uint8_t>(m.dacWrite);
    case 0x3C9: {
      const uint8_t v = m.dac[m.dacRead][m.dacReadPhase];
      if (++m.dacReadPhase == 3) {
        m.dacReadPhase = 0;
        m.dacRead = (m.dacRead + 1) & 0xFF;
      }
      return v;
    }
    default: return 0xFF;
  }
}

void DacRead(int index, uint8_t& r, uint8_t& g, uint8_t& b) {
  const int i = index & 0xFF;
  r = m.dac[i][0];
  g = m.dac[i][1];
  b = m.dac[i][2];
}

// ---- BIOS data area ------------------------------------------------------------------------------

uint8_t MemB(uint16_t seg, uint16_t ofs) {
  const uint32_t lin = (static_cast<uint32_t>(seg) << 4) + ofs;
  if (lin == 0x417) return m.shift;
  if (lin >= 0x46C && lin < 0x470) {
    const uint32_t t = MemL(0, 0x46C);
    return static_cast<uint8_t>(t >> (8 * (lin - 0x46C)));
  }
  return 0;
}

uint32_t MemL(uint16_t seg, uint16_t ofs) {
  const uint32_t lin = (static_cast<uint32_t>(seg) << 4) + ofs;
  if (lin == 0x46C) {
    MachineIdle(1);
    return TickCount();
  }
  if (lin == 0x417) return m.shift;
  return 0;
}

uint8_t ShiftFlags() { return m.shift; }

// ---- Keyboard service ------------------------------------------------------------------------------

void Int16(Regs& r) {
  EnsureStarted();
  const uint8_t fn = static_cast<uint8_t>(r.ax >> 8);
  const bool enhanced = fn >= 0x10;
  auto plain = [enhanced](uint16_t w) -> uint16_t {
    // The old functions report the grey keys with character 0.
    if (!enhanced && (w & 0xFF) == 0xE0 && (w >> 8) != 0) return static_cast<uint16_t>(w & 0xFF00);
    return w;
  };
  switch (fn) {
    case 0x00:
    case 0x10:
      CheckQuit();
      while (m.keyCount == 0) {
        MachineIdle(1);
        if (m.quitThrown) {
          r.ax = 0;
          return;
        }
      }
      r.ax = plain(m.keys[m.keyHead]);
      m.keyHead = (m.keyHead + 1) % kKeyBufSize;
      --m.keyCount;
      break;
    case 0x01:
    case 0x11:
      CheckQuit();
      if (m.keyCount == 0) MachineIdle(1);
      r.zf = m.keyCount == 0;
      r.ax = r.zf ? 0 : plain(m.keys[m.keyHead]);
      break;
    case 0x02:
    case 0x12:
      r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | m.shift);
      break;
    default: break;
  }
}

// ---- Mouse driver ------------------------------------------------------------------------------------

void SetMousePresent(bool present) { m.mousePresent = present; }

bool MouseRelative() { return m.mousePresent && (RelX() || RelY()); }

void Int33(Regs& r) {
  EnsureStarted();
  if (!m.mousePresent) {
    if (r.ax == 0) r.bx = 0;
    return;  // interrupt vector of no driver: registers come back unchanged (AX = 0 for reset)
  }
  switch (r.ax) {
    case 0x00:
      m.minX = 0, m.maxX = m.videoW - 1, m.minY = 0, m.maxY = m.videoH - 1;
      m.ratioX = 8, m.ratioY = 8;
      m.remX = m.remY = 0;
      m.cursorLevel = -1;
      m.posX = (m.minX + m.maxX) / 2;
      m.posY = (m.minY + m.maxY) / 2;
      m.wheelOn = false;
      m.wheel = 0;
      for (Button& b : m.buttons) {  // the driver forgets what it had not reported
        b.queue.clear();
        b.dropping = false;
        b.shown = b.hostDown;
        b.pressMs = NowLocalMs() - kMinPressMs;
        b.reads = kMinPressReads;
        b.shownTurn = -1;
      }
      Reanchor();
      r.ax = 0xFFFF;
      r.bx = 3;
      break;
    case 0x01: ++m.cursorLevel; break;
    case 0x02: --m.cursorLevel; break;
    case 0x03:
      CheckQuit();
      r.bx = ReadButtons();
      if (m.wheelOn) {  // BH: the wheel steps since the last call, signed
        r.bx = static_cast<uint16_t>(r.bx | (static_cast<uint8_t>(static_cast<int8_t>(m.wheel)) << 8));
        m.wheel = 0;
      }
      r.cx = static_cast<uint16_t>(m.posX);
      r.dx = static_cast<uint16_t>(m.posY);
      break;
    case 0x04:
      // Only a relatively driven axis can be placed; an absolute one follows the host pointer.
      if (RelX()) m.posX = Clamp(static_cast<int16_t>(r.cx), m.minX, m.maxX);
      if (RelY()) m.posY = Clamp(static_cast<int16_t>(r.dx), m.minY, m.maxY);
      break;
    case 0x07:
    case 0x08: {
      int lo = static_cast<int16_t>(r.cx), hi = static_cast<int16_t>(r.dx);
      if (lo > hi) std::swap(lo, hi);
      if (r.ax == 0x07) {
        m.minX = lo, m.maxX = hi;
      } else {
        m.minY = lo, m.maxY = hi;
      }
      Reanchor();
      break;
    }
    case 0x0F:
      m.ratioX = r.cx == 0 ? 1 : (r.cx > 0x7FFF ? 0x7FFF : r.cx);
      m.ratioY = r.dx == 0 ? 1 : (r.dx > 0x7FFF ? 0x7FFF : r.dx);
      m.remX = m.remY = 0;
      Reanchor();
      break;
    case 0x11:  // wheel support: the signature and one wheel; function 3 reports it from now on
      m.wheelOn = true;
      m.wheel = 0;
      r.ax = 0x574D;
      r.bx = 0;
      r.cx = 1;
      break;
    default: break;
  }
}
