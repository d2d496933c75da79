#include "front/window.h"

#include "front/sdl_library.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace pcsim {
namespace {

using Clock = std::chrono::steady_clock;

// A host that falls this far behind the simulated clock (a suspended machine, a window
// held by its title bar) starts pacing afresh from now instead of racing to catch up;
// a shorter stall of a busy host is caught up, its frames unshown.
constexpr auto MaxLag = std::chrono::milliseconds(1000);
// A frame whose wall time is more than a refresh (1/70 s) past goes unshown, so that
// simulated time keeps up with the wall clock when the host is slow to put pictures up;
// one is shown at least this often all the same, so the window never freezes.
constexpr auto LateFrame = std::chrono::microseconds(14300);
constexpr auto MaxUnshown = std::chrono::milliseconds(100);

struct KeyEntry {
  SDL_Scancode Scancode;
  const char* Name;  // the PC key, as named in the keyboard's scan code table
};

// The host's keys and the PC keys they stand for; the keypad's own keys are the keypad
// keys whatever Num Lock says, the grey keys beside it the grey ones.
constexpr KeyEntry KeyTable[] = {
    {SDL_SCANCODE_ESCAPE, "esc"},
    {SDL_SCANCODE_1, "1"},
    {SDL_SCANCODE_2, "2"},
    {SDL_SCANCODE_3, "3"},
    {SDL_SCANCODE_4, "4"},
    {SDL_SCANCODE_5, "5"},
    {SDL_SCANCODE_6, "6"},
    {SDL_SCANCODE_7, "7"},
    {SDL_SCANCODE_8, "8"},
    {SDL_SCANCODE_9, "9"},
    {SDL_SCANCODE_0, "0"},
    {SDL_SCANCODE_MINUS, "minus"},
    {SDL_SCANCODE_EQUALS, "equals"},
    {SDL_SCANCODE_BACKSPACE, "backspace"},
    {SDL_SCANCODE_TAB, "tab"},
    {SDL_SCANCODE_Q, "q"},
    {SDL_SCANCODE_W, "w"},
    {SDL_SCANCODE_E, "e"},
    {SDL_SCANCODE_R, "r"},
    {SDL_SCANCODE_T, "t"},
    {SDL_SCANCODE_Y, "y"},
    {SDL_SCANCODE_U, "u"},
    {SDL_SCANCODE_I, "i"},
    {SDL_SCANCODE_O, "o"},
    {SDL_SCANCODE_P, "p"},
    {SDL_SCANCODE_LEFTBRACKET, "lbracket"},
    {SDL_SCANCODE_RIGHTBRACKET, "rbracket"},
    {SDL_SCANCODE_RETURN, "enter"},
    {SDL_SCANCODE_LCTRL, "lctrl"},
    {SDL_SCANCODE_A, "a"},
    {SDL_SCANCODE_S, "s"},
    {SDL_SCANCODE_D, "d"},
    {SDL_SCANCODE_F, "f"},
    {SDL_SCANCODE_G, "g"},
    {SDL_SCANCODE_H, "h"},
    {SDL_SCANCODE_J, "j"},
    {SDL_SCANCODE_K, "k"},
    {SDL_SCANCODE_L, "l"},
    {SDL_SCANCODE_SEMICOLON, "semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "apostrophe"},
    {SDL_SCANCODE_GRAVE, "grave"},
    {SDL_SCANCODE_LSHIFT, "lshift"},
    {SDL_SCANCODE_BACKSLASH, "backslash"},
    {SDL_SCANCODE_NONUSHASH, "backslash"},
    {SDL_SCANCODE_Z, "z"},
    {SDL_SCANCODE_X, "x"},
    {SDL_SCANCODE_C, "c"},
    {SDL_SCANCODE_V, "v"},
    {SDL_SCANCODE_B, "b"},
    {SDL_SCANCODE_N, "n"},
    {SDL_SCANCODE_M, "m"},
    {SDL_SCANCODE_COMMA, "comma"},
    {SDL_SCANCODE_PERIOD, "period"},
    {SDL_SCANCODE_SLASH, "slash"},
    {SDL_SCANCODE_RSHIFT, "rshift"},
    {SDL_SCANCODE_KP_MULTIPLY, "kpmultiply"},
    {SDL_SCANCODE_LALT, "lalt"},
    {SDL_SCANCODE_SPACE, "space"},
    {SDL_SCANCODE_CAPSLOCK, "capslock"},
    {SDL_SCANCODE_F1, "f1"},
    {SDL_SCANCODE_F2, "f2"},
    {SDL_SCANCODE_F3, "f3"},
    {SDL_SCANCODE_F4, "f4"},
    {SDL_SCANCODE_F5, "f5"},
    {SDL_SCANCODE_F6, "f6"},
    {SDL_SCANCODE_F7, "f7"},
    {SDL_SCANCODE_F8, "f8"},
    {SDL_SCANCODE_F9, "f9"},
    {SDL_SCANCODE_F10, "f10"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "numlock"},
    {SDL_SCANCODE_SCROLLLOCK, "scrolllock"},
    {SDL_SCANCODE_KP_7, "kp7"},
    {SDL_SCANCODE_KP_8, "kp8"},
    {SDL_SCANCODE_KP_9, "kp9"},
    {SDL_SCANCODE_KP_MINUS, "kpminus"},
    {SDL_SCANCODE_KP_4, "kp4"},
    {SDL_SCANCODE_KP_5, "kp5"},
    {SDL_SCANCODE_KP_6, "kp6"},
    {SDL_SCANCODE_KP_PLUS, "kpplus"},
    {SDL_SCANCODE_KP_1, "kp1"},
    {SDL_SCANCODE_KP_2, "kp2"},
    {SDL_SCANCODE_KP_3, "kp3"},
    {SDL_SCANCODE_KP_0, "kp0"},
    {SDL_SCANCODE_KP_PERIOD, "kpdot"},
    {SDL_SCANCODE_NONUSBACKSLASH, "oem102"},
    {SDL_SCANCODE_F11, "f11"},
    {SDL_SCANCODE_F12, "f12"},
    {SDL_SCANCODE_KP_ENTER, "kpenter"},
    {SDL_SCANCODE_RCTRL, "rctrl"},
    {SDL_SCANCODE_KP_DIVIDE, "kpdivide"},
    {SDL_SCANCODE_PRINTSCREEN, "printscreen"},
    {SDL_SCANCODE_RALT, "ralt"},
    {SDL_SCANCODE_HOME, "home"},
    {SDL_SCANCODE_UP, "up"},
    {SDL_SCANCODE_PAGEUP, "pgup"},
    {SDL_SCANCODE_LEFT, "left"},
    {SDL_SCANCODE_RIGHT, "right"},
    {SDL_SCANCODE_END, "end"},
    {SDL_SCANCODE_DOWN, "down"},
    {SDL_SCANCODE_PAGEDOWN, "pgdn"},
    {SDL_SCANCODE_INSERT, "ins"},
    {SDL_SCANCODE_DELETE, "del"},
    {SDL_SCANCODE_LGUI, "lwin"},
    {SDL_SCANCODE_RGUI, "rwin"},
    {SDL_SCANCODE_APPLICATION, "menu"},
};

// The newest finished picture, handed over by the machine's frame observer; no longer
// taken once the end picture is up.
struct FrameBox {
  bool Active = true;
  bool Fresh = false;
  Image Picture;
};

class SdlWindow {
 public:
  explicit SdlWindow(const SdlLibrary& sdl) : sdl_(sdl) {}
  ~SdlWindow() {
    if (canvas_) sdl_.FreeSurface(canvas_);
    if (window_) sdl_.DestroyWindow(window_);
    if (initialised_) sdl_.QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(const WindowOptions& options, int frameWidth, int frameHeight, std::string& error) {
    options_ = options;
    // Ctrl+C in the terminal ends pcsim as usual instead of becoming a window event.
    sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // An ordinary window: the desktop's compositor stays on.
    sdl_.SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (sdl_.InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("--window: cannot open a window: ") + sdl_.GetError();
      return false;
    }
    initialised_ = true;
    const auto [w, h] = WindowSize(frameWidth, frameHeight);
    window_ = sdl_.CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
    if (!window_) {
      error = std::string("--window: cannot open a window: ") + sdl_.GetError();
      return false;
    }
    sdl_.StopTextInput();
    frameWidth_ = frameWidth;
    frameHeight_ = frameHeight;
    return true;
  }

  void SetTitle(const std::string& title) { sdl_.SetWindowTitle(window_, title.c_str()); }

  // Draws the picture at the window's scale and puts it on the screen.
  void Present(const Image& picture) {
    if (picture.Width <= 0 || picture.Height <= 0) return;
    if (picture.Width != frameWidth_ || picture.Height != frameHeight_) {
      frameWidth_ = picture.Width;
      frameHeight_ = picture.Height;
      const auto [w, h] = WindowSize(frameWidth_, frameHeight_);
      sdl_.SetWindowSize(window_, w, h);
    }
    SDL_Surface* target = sdl_.GetWindowSurface(window_);
    if (!target) return;
    const int w = target->w, h = target->h;
    if (!canvas_ || canvas_->w != w || canvas_->h != h) {
      if (canvas_) sdl_.FreeSurface(canvas_);
      canvas_ = sdl_.CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
      if (!canvas_) return;
    }
    Scale(picture, canvas_);
    sdl_.UpperBlit(canvas_, nullptr, target, nullptr);
    sdl_.UpdateWindowSurface(window_);
  }

  // Puts the last picture back after the window system lost the window's contents.
  void Redraw(const Image& picture) { Present(picture); }

 private:
  std::pair<int, int> WindowSize(int frameWidth, int frameHeight) const {
    const int h = frameHeight * options_.Scale;
    // A VGA monitor shows every mode on the same 4:3 tube; by default pixels stay square.
    const int w = options_.Aspect ? (h * 4 + 1) / 3 : frameWidth * options_.Scale;
    return {w, h};
  }

  // Nearest-neighbour zoom: each window column and row shows one picture pixel.
  void Scale(const Image& picture, SDL_Surface* out) {
    const int w = out->w, h = out->h;
    if (columns_.size() != static_cast<size_t>(w) || columnsFor_ != picture.Width) {
      columns_.resize(w);
      for (int x = 0; x < w; ++x) {
        columns_[x] = static_cast<int>(static_cast<int64_t>(x) * picture.Width / w);
      }
      columnsFor_ = picture.Width;
    }
    sdl_.LockSurface(out);
    auto* base = static_cast<uint8_t*>(out->pixels);
    int lastSource = -1;
    for (int y = 0; y < h; ++y) {
      const int sy = std::min(picture.Height - 1,
                              static_cast<int>(static_cast<int64_t>(y) * picture.Height / h));
      auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * out->pitch);
      if (sy == lastSource) {
        std::memcpy(row, base + static_cast<size_t>(y - 1) * out->pitch,
                    static_cast<size_t>(w) * 4);
        continue;
      }
      const uint8_t* src = &picture.Rgb[static_cast<size_t>(sy) * picture.Width * 3];
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = src + columns_[x] * 3;
        row[x] = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
      }
      lastSource = sy;
    }
    sdl_.UnlockSurface(out);
  }

  const SdlLibrary& sdl_;
  WindowOptions options_;
  bool initialised_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Surface* canvas_ = nullptr;
  int frameWidth_ = 0, frameHeight_ = 0;
  std::vector<int> columns_;
  int columnsFor_ = 0;
};

std::string EndTitle(const WindowOptions& options, const Machine& machine) {
  std::string how;
  switch (machine.LastStop()) {
    case StopReason::Exited:
      how = "ended with exit code " + std::to_string(machine.ExitCode().value_or(0));
      break;
    case StopReason::Fault:
      how = "stopped on a simulator fault";
      break;
    case StopReason::Reboot:
      how = "stopped: Ctrl+Alt+Del";
      break;
    default:
      how = "stopped";
      break;
  }
  return options.Title + " - " + how + " - press a key or close the window";
}

// The host's keyboard as the PC's: host keys become PC key presses and releases.
class HostKeys {
 public:
  HostKeys(const SdlLibrary& sdl, Machine& machine) : sdl_(sdl), machine_(machine) {}

  // Takes the waiting events; false when the window was closed.
  bool Poll() {
    SDL_Event e;
    while (sdl_.PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          return false;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll();
          break;
        case SDL_KEYDOWN:
          if (e.key.repeat) break;  // the simulated keyboard makes its own repeats
          if (auto key = PcKeyForScancode(e.key.keysym.scancode)) {
            if (key->IsPause) {
              machine_.PressKey(*key);
            } else if (held_.insert(e.key.keysym.scancode).second) {
              machine_.PressKey(*key);
            }
          }
          break;
        case SDL_KEYUP:
          if (held_.erase(e.key.keysym.scancode)) {
            if (auto key = PcKeyForScancode(e.key.keysym.scancode)) machine_.ReleaseKey(*key);
          }
          break;
        default:
          break;
      }
    }
    return true;
  }

  // Every key held goes up, as when the window loses the keyboard.
  void ReleaseAll() {
    for (SDL_Scancode s : held_) {
      if (auto key = PcKeyForScancode(s)) machine_.ReleaseKey(*key);
    }
    held_.clear();
  }

 private:
  const SdlLibrary& sdl_;
  Machine& machine_;
  std::set<SDL_Scancode> held_;
};

// The program has ended: the beam draws two more frames so the picture holds what it left
// in video memory, and that picture stays up until a key or close.
void ShowEndUntilKey(const SdlLibrary& sdl, Machine& machine, const WindowOptions& options,
                     SdlWindow& window, FrameBox& box) {
  Vga& vga = machine.Video();
  vga.RunUntilFrame(vga.FramesStarted() + 2, std::max(machine.Now(), SimTime{1}));
  box.Active = false;
  window.Present(box.Picture);
  window.SetTitle(EndTitle(options, machine));
  for (;;) {
    SDL_Event e;
    if (!sdl.WaitEventTimeout(&e, 200)) continue;
    if (e.type == SDL_QUIT) break;
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) break;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        window.Redraw(box.Picture);
      }
    }
    if (e.type == SDL_KEYDOWN && !e.key.repeat) break;
  }
}

}  // namespace

bool WindowAvailable(std::string& error) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) {
    error = "--window: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  return ProcessSdl(error) != nullptr;
}

std::optional<KeyInfo> PcKeyForScancode(int sdlScancode) {
  if (sdlScancode == SDL_SCANCODE_PAUSE) return FindKey("pause");
  for (const KeyEntry& k : KeyTable) {
    if (k.Scancode == sdlScancode) return FindKey(k.Name);
  }
  return std::nullopt;
}

bool RunInWindow(Machine& machine, const WindowOptions& options, WindowResult& result,
                 std::string& error) {
  result = {};
  if (!WindowAvailable(error)) return false;
  const SdlLibrary& sdl = *ProcessSdl(error);

  SdlWindow window(sdl);
  if (!window.Open(options, machine.Video().BorderedWidth(), machine.Video().BorderedHeight(),
                   error))
    return false;

  HostKeys keys(sdl, machine);
  const auto pollEvents = [&] { return keys.Poll(); };

  // The frames are shown from the machine's frame observer, in the middle of one long run:
  // each is put up at the wall time of its simulated time, never earlier, so the
  // simulation stays in step with the picture instead of running ahead.
  FrameBox box;
  const Clock::time_point wallStart = Clock::now();
  const SimTime simStart = machine.Now();
  Clock::time_point paceWall = wallStart;  // the wall time that stands for paceSim
  SimTime paceSim = simStart;
  Clock::time_point lastShown = wallStart;
  Clock::time_point lastPaced = wallStart;
  SimTime lastPacedSim = simStart;
  bool running = true;

  const Machine::ObserverId observer =
      machine.AddFrameObserver([&](uint64_t, const Image& picture) {
        if (!box.Active) return;
        // The overscan around the picture, as a monitor shows it, when the VGA draws it.
        const Image& bordered = machine.Video().BorderedPicture();
        box.Picture = bordered.Width > 0 ? bordered : picture;
        box.Fresh = true;
        if (!running) return;
        const SimTime sim = machine.Now();
        Clock::time_point due = paceWall + std::chrono::nanoseconds(sim - paceSim);
        const Clock::time_point now = Clock::now();
        if (now > due + MaxLag) {
          paceWall = now;
          paceSim = sim;
          due = now;
        }
        ++result.Frames;
        if (now > due + LateFrame && now < lastShown + MaxUnshown) {
          lastPaced = now;
        } else {
          std::this_thread::sleep_until(due);
          window.Present(box.Picture);
          box.Fresh = false;
          ++result.FramesShown;
          lastShown = lastPaced = Clock::now();
        }
        lastPacedSim = sim;
        if (!pollEvents()) {
          result.Closed = true;
          running = false;
          machine.StopRun("the window was closed");
        }
      });
  struct RemoveObserver {
    Machine& M;
    Machine::ObserverId Id;
    ~RemoveObserver() { M.RemoveFrameObserver(Id); }
  } removeObserver{machine, observer};

  if (pollEvents()) {
    const uint64_t limit = options.MaxFrames ? options.MaxFrames : uint64_t(1) << 62;
    result.Stop = machine.RunFrames(limit);
  } else {
    result.Closed = true;
  }
  running = false;
  result.WallSeconds = std::chrono::duration<double>(lastPaced - wallStart).count();
  result.SimulatedSeconds = static_cast<double>(lastPacedSim - simStart) / 1e9;
  keys.ReleaseAll();
  if (result.Closed || !machine.Finished()) return true;

  ShowEndUntilKey(sdl, machine, options, window, box);
  return true;
}

}  // namespace pcsim
