// The SDL host: a window showing the video memory through the DAC, each pixel a whole-number
// block (the largest scale whose window fits the usable desktop, or KELMO_SCALE); the window may
// be resized, and the picture is then scaled by the largest whole number that fits and centred on
// black. Keys, typed text, shift and lock states and the mouse (in the picture's pixels) are fed
// to the machine.
//
// The picture goes straight into the window's own surface (on X11 a shared-memory image, no
// OpenGL context: starting one costs more than the whole editor's start), and only the parts that
// changed since the last picture are converted and sent: the host keeps a copy of the video memory
// and the palette it showed last. SDL_FRAMEBUFFER_ACCELERATION=1 in the environment asks SDL for a
// texture behind the surface instead.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "platform/runtime.h"

namespace {

struct SdlState {
  bool videoInit = false;
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // the window's surface the last picture went into
  int w = 0, h = 0, scale = 1;
  int ox = 0, oy = 0;              // where the picture's top left corner is in the window
  bool border = true;              // the black around the picture is drawn with the next picture
  std::vector<uint8_t> shown;      // the video memory as last shown, w x h
  uint32_t shownRgb[256] = {};     // the palette it was shown with
  uint32_t mapped[256] = {};       // that palette in the surface's pixel format
  bool whole = true;               // the next picture is sent whole (first one, after an expose)
  bool relative = false;
  int pendingScan = -1;    // a key whose character comes with the next text event
  bool ignoreText = false; // the key was handled already (keypad, Ctrl, Alt)
  uint8_t lastFlags = 0xFF;
};

SdlState sd;

// PC scan code of an SDL key; `extended` for the separate cursor block and grey keypad keys.
int PcScan(SDL_Scancode s, bool& extended) {
  extended = false;
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
    static const uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return kLetters[s - SDL_SCANCODE_A];
  }
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return 0x02 + (s - SDL_SCANCODE_1);
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return 0x3B + (s - SDL_SCANCODE_F1);
  switch (s) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    default: break;
  }
  extended = true;
  switch (s) {
    case SDL_SCANCODE_HOME: return 0x47;
    case SDL_SCANCODE_UP: return 0x48;
    case SDL_SCANCODE_PAGEUP: return 0x49;
    case SDL_SCANCODE_LEFT: return 0x4B;
    case SDL_SCANCODE_RIGHT: return 0x4D;
    case SDL_SCANCODE_END: return 0x4F;
    case SDL_SCANCODE_DOWN: return 0x50;
    case SDL_SCANCODE_PAGEDOWN: return 0x51;
    case SDL_SCANCODE_INSERT: return 0x52;
    case SDL_SCANCODE_DELETE: return 0x53;
    case SDL_SCANCODE_KP_ENTER: return 0x1C;
    case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    default: break;
  }
  extended = false;
  return 0;
}

// Keys of the main block whose character comes from the layout through the text event.
bool TypesText(int scan, bool extended) {
  if (extended) return false;
  return (scan >= 0x02 && scan <= 0x0D) || (scan >= 0x10 && scan <= 0x1B) ||
         (scan >= 0x1E && scan <= 0x29) || (scan >= 0x2B && scan <= 0x35) || scan == 0x39 ||
         scan == 0x56;
}

uint8_t FlagsFromMods(SDL_Keymod mod) {
  uint8_t f = 0;
  if (mod & KMOD_RSHIFT) f |= 0x01;
  if (mod & KMOD_LSHIFT) f |= 0x02;
  if (mod & KMOD_CTRL) f |= 0x04;
  if (mod & KMOD_ALT) f |= 0x08;
  if (mod & KMOD_SCROLL) f |= 0x10;
  if (mod & KMOD_NUM) f |= 0x20;
  if (mod & KMOD_CAPS) f |= 0x40;
  return f;
}

void KeyDown(const SDL_KeyboardEvent& k) {
  sd.pendingScan = -1;
  sd.ignoreText = false;
  bool ext = false;
  const int scan = PcScan(k.keysym.scancode, ext);
  if (scan == 0) return;
  const SDL_Keymod mod = SDL_GetModState();
  int mods = 0;
  if (mod & KMOD_SHIFT) mods |= kKeyShift;
  if (mod & KMOD_CTRL) mods |= kKeyCtrl;
  if (mod & KMOD_ALT) mods |= kKeyAlt;
  if (TypesText(scan, ext) && (mods & (kKeyCtrl | kKeyAlt)) == 0) {
    sd.pendingScan = scan;
    return;
  }
  const uint16_t w =
      BiosKeyWord(static_cast<uint8_t>(scan), ext, mods, (mod & KMOD_NUM) != 0, (mod & KMOD_CAPS) != 0);
  if (w != 0) FeedKey(w);
  sd.ignoreText = true;
}

void TextInput(const char* utf8) {
  if (sd.ignoreText) {
    sd.ignoreText = false;
    return;
  }
  const std::string cp = Cp866(utf8);
  for (char ch : cp) {
    const auto c = static_cast<uint8_t>(ch);
    const int scan = sd.pendingScan >= 0 ? sd.pendingScan : KeyScanForChar(c);
    sd.pendingScan = -1;
    FeedKey(static_cast<uint16_t>(scan << 8 | c));
  }
}

int ButtonBitOf(uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

// A window position in the picture's pixels, held to the picture's edges.
int PictureX(int x) { return std::clamp((x - sd.ox) / sd.scale, 0, sd.w - 1); }
int PictureY(int y) { return std::clamp((y - sd.oy) / sd.scale, 0, sd.h - 1); }

void Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: FeedQuit(); break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) FeedQuit();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        for (int b = 0; b < 3; ++b) FeedButton(b, false);
      }
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        sd.whole = true;
        VideoTouch();
      }
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        sd.surface = nullptr;  // the next picture lays itself out in the new size
        VideoTouch();
      }
      break;
    case SDL_KEYDOWN: KeyDown(e.key); break;
    case SDL_TEXTINPUT: TextInput(e.text.text); break;
    case SDL_MOUSEMOTION:
      if (sd.relative) {
        FeedPointerDelta(e.motion.xrel, e.motion.yrel);
      } else {
        FeedPointer(PictureX(e.motion.x), PictureY(e.motion.y));
      }
      break;
    case SDL_MOUSEWHEEL: {
      // SDL counts away from the user as positive; the driver towards the user.
      const int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (y != 0) FeedWheel(-y);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int bit = ButtonBitOf(e.button.button);
      if (bit >= 0) FeedButton(bit, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    default: break;
  }
}

bool SOpen(int w, int h, const char* title) {
  if (!sd.videoInit) {
    // The X11 window manager properties are converted through the C library's character type;
    // without a UTF-8 one the title's non-ASCII characters come out garbled.
    if (std::setlocale(LC_CTYPE, "") == nullptr || MB_CUR_MAX == 1) std::setlocale(LC_CTYPE, "C.UTF-8");
    // The window's native surface; without this SDL probes OpenGL first to choose one.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "kelmo: SDL: %s\n", SDL_GetError());
      return false;
    }
    sd.videoInit = true;
  }
  SDL_Rect desk{0, 0, w, h};
  if (SDL_GetDisplayUsableBounds(0, &desk) != 0) SDL_GetDisplayBounds(0, &desk);
  const char* setting = std::getenv("KELMO_SCALE");
  int scale = WindowScale(setting, desk.w, desk.h, w, h);
  const int remembered = WindowScalePreference();
  if (setting == nullptr && remembered > 0) scale = std::min(scale, remembered);
  sd.w = w, sd.h = h, sd.ox = 0, sd.oy = 0, sd.scale = scale;
  sd.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w * scale,
                               h * scale, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (sd.window != nullptr) {
    SDL_SetWindowMinimumSize(sd.window, w, h);
    // The frame the window manager adds is known only now; a chosen scale must fit with it.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (std::getenv("KELMO_SCALE") == nullptr &&
        SDL_GetWindowBordersSize(sd.window, &top, &left, &bottom, &right) == 0) {
      const int fit = WindowScale(nullptr, desk.w - left - right, desk.h - top - bottom, w, h);
      if (fit < scale) SDL_SetWindowSize(sd.window, w * fit, h * fit);
    }
    NoteWindowScale(scale);
  }
  if (sd.window == nullptr || SDL_GetWindowSurface(sd.window) == nullptr) {
    std::fprintf(stderr, "kelmo: SDL: %s\n", SDL_GetError());
    if (sd.window != nullptr) SDL_DestroyWindow(sd.window);
    sd.window = nullptr;
    return false;
  }
  sd.surface = nullptr;
  sd.whole = true;
  sd.shown.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  int mx = 0, my = 0;
  SDL_PumpEvents();
  SDL_GetMouseState(&mx, &my);
  FeedPointer(PictureX(mx), PictureY(my));
  FeedShift(FlagsFromMods(SDL_GetModState()));
  return true;
}

void SClose() {
  if (sd.relative) SDL_SetRelativeMouseMode(SDL_FALSE);
  if (sd.window != nullptr) SDL_DestroyWindow(sd.window);
  if (sd.videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sd = SdlState{};
}

void SSetTitle(const char* title) {
  if (sd.window != nullptr) SDL_SetWindowTitle(sd.window, title);
}

// One pixel value of the surface's format, `bytes` wide, at p.
inline void PutPixelValue(uint8_t* p, uint32_t v, int bytes) {
  switch (bytes) {
    case 4: std::memcpy(p, &v, 4); break;
    case 2: {
      const auto v16 = static_cast<uint16_t>(v);
      std::memcpy(p, &v16, 2);
      break;
    }
    case 1: *p = static_cast<uint8_t>(v); break;
    default: {  // 3 bytes, in the order SDL keeps them for this machine
      const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
      std::memcpy(p, b + (SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0), 3);
      break;
    }
  }
}

// Converts columns xa .. xb of picture row y into the surface, each pixel a scale x scale block.
void ConvertRow(SDL_Surface* s, const uint8_t* src, int y, int xa, int xb) {
  const int bytes = s->format->BytesPerPixel, k = sd.scale;
  auto* base = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(sd.oy) * s->pitch +
               static_cast<size_t>(sd.ox) * bytes;
  uint8_t* first = base + static_cast<size_t>(y) * k * s->pitch;
  if (bytes == 4 && k == 1) {
    auto* d = reinterpret_cast<uint32_t*>(first) + xa;
    for (int x = xa; x <= xb; ++x) *d++ = sd.mapped[src[x]];
    return;
  }
  for (int x = xa; x <= xb; ++x) {
    const uint32_t v = sd.mapped[src[x]];
    uint8_t* p = first + static_cast<size_t>(x) * k * bytes;
    for (int i = 0; i < k; ++i) PutPixelValue(p + i * bytes, v, bytes);
  }
  const size_t span = static_cast<size_t>(xb - xa + 1) * k * bytes;
  for (int i = 1; i < k; ++i)
    std::memcpy(first + static_cast<size_t>(i) * s->pitch + static_cast<size_t>(xa) * k * bytes,
                first + static_cast<size_t>(xa) * k * bytes, span);
}

// Sends what changed since the last picture: rows that differ from the copy, grouped into bands
// (a band absorbs a gap of up to kGap unchanged rows), each band as wide as its changed columns.
void SPresent(const uint8_t* fb, int w, int h, const uint32_t* rgb) {
  if (sd.window == nullptr || w != sd.w || h != sd.h) return;
  SDL_Surface* s = SDL_GetWindowSurface(sd.window);
  if (s == nullptr || s->w < w || s->h < h) return;
  if (s != sd.surface) {  // a new window size: the largest whole scale that fits, centred
    sd.scale = WindowScale(nullptr, s->w, s->h, w, h);
    NoteWindowScale(sd.scale);
    sd.ox = (s->w - w * sd.scale) / 2;
    sd.oy = (s->h - h * sd.scale) / 2;
    sd.border = true;
  }
  if (s != sd.surface || std::memcmp(rgb, sd.shownRgb, sizeof sd.shownRgb) != 0) {
    for (int i = 0; i < 256; ++i)
      sd.mapped[i] = SDL_MapRGB(s->format, static_cast<uint8_t>(rgb[i] >> 16),
                                static_cast<uint8_t>(rgb[i] >> 8), static_cast<uint8_t>(rgb[i]));
    std::memcpy(sd.shownRgb, rgb, sizeof sd.shownRgb);
    sd.surface = s;
    sd.whole = true;
  }
  constexpr int kGap = 8, kMaxRects = 32;
  std::vector<SDL_Rect> rects;
  int bandTop = -1, bandBottom = -1, bandL = 0, bandR = 0;
  auto flush = [&] {
    if (bandTop < 0) return;
    rects.push_back(SDL_Rect{sd.ox + bandL * sd.scale, sd.oy + bandTop * sd.scale,
                             (bandR - bandL + 1) * sd.scale, (bandBottom - bandTop + 1) * sd.scale});
    bandTop = -1;
  };
  const bool border = sd.border;
  if (border) {
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    sd.border = false;
  }
  const bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
  if (SDL_MUSTLOCK(s) && !locked) return;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = fb + static_cast<size_t>(y) * kVideoW;
    uint8_t* old = sd.shown.data() + static_cast<size_t>(y) * w;
    int xa = 0, xb = w - 1;
    if (!sd.whole) {
      if (std::memcmp(src, old, static_cast<size_t>(w)) == 0) continue;
      while (src[xa] == old[xa]) ++xa;
      while (src[xb] == old[xb]) --xb;
    }
    std::memcpy(old + xa, src + xa, static_cast<size_t>(xb - xa + 1));
    ConvertRow(s, src, y, xa, xb);
    if (bandTop >= 0 && y - bandBottom > kGap + 1) flush();
    if (bandTop < 0) {
      bandTop = y, bandL = xa, bandR = xb;
    } else {
      bandL = std::min(bandL, xa), bandR = std::max(bandR, xb);
    }
    bandBottom = y;
  }
  flush();
  if (locked) SDL_UnlockSurface(s);
  sd.whole = false;
  if (rects.empty() && !border) return;
  if (border || rects.size() > static_cast<size_t>(kMaxRects)) {
    SDL_UpdateWindowSurface(sd.window);
  } else {
    SDL_UpdateWindowSurfaceRects(sd.window, rects.data(), static_cast<int>(rects.size()));
  }
}

void SPump(int waitMs) {
  if (sd.window == nullptr) {
    if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    return;
  }
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, waitMs > 0 ? waitMs : 0) != 0) {
    Handle(e);
    while (SDL_PollEvent(&e) != 0) Handle(e);
  }
  const uint8_t flags = FlagsFromMods(SDL_GetModState());
  if (flags != sd.lastFlags) {
    FeedShift(flags);
    sd.lastFlags = flags;
  }
  const bool rel = MouseRelative();
  if (rel != sd.relative) {
    SDL_SetRelativeMouseMode(rel ? SDL_TRUE : SDL_FALSE);
    sd.relative = rel;
  }
}

}  // namespace

int WindowScale(const char* setting, int availW, int availH, int w, int h) {
  if (setting != nullptr) {
    const int v = std::atoi(setting);
    if (v >= 1 && v <= kMaxWindowScale) return v;
  }
  if (w <= 0 || h <= 0) return 1;
  return std::clamp(std::min(availW / w, availH / h), 1, kMaxWindowScale);
}

const Host kSdlHost = {"sdl", SOpen, SClose, SSetTitle, SPresent, SPump, SystemLocalMs};

namespace {
// Linked in, the window host is the program's window host.
const bool kRegistered = (SetWindowHost(&kSdlHost), true);
}  // namespace
