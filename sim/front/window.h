// pcsim on a desktop: the simulated VGA in an SDL2 window, paced at the VGA's own refresh,
// with the host keyboard turned into the scan codes a PC keyboard sends.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "front/key_script.h"
#include "machine/machine.h"

namespace pcsim {

struct WindowOptions {
  int Scale = 2;           // integer zoom of the 400-line picture, 1..8
  bool Aspect = false;     // stretch to the 4:3 shape of a VGA monitor
  std::string Title;       // what runs, e.g. the program's file name
  uint64_t MaxFrames = 0;  // stop after that many frames (0: no limit)
};

struct WindowResult {
  StopReason Stop = StopReason::None;  // why the machine stopped
  bool Closed = false;                 // the user closed the window before the program ended
  uint64_t Frames = 0;                 // frames paced while the program ran
  uint64_t FramesShown = 0;            // of those, the ones presented (a slow host drops some)
  double SimulatedSeconds = 0;         // simulated time the frames covered
  double WallSeconds = 0;              // wall time they took
};

// False with a one-line message when there is no display to open a window on or SDL2
// cannot be loaded.
bool WindowAvailable(std::string& error);

// Runs the machine in a window until the program ends, the frame limit is reached or the
// window is closed. After the program ends, its last screen stays until a key or close.
// Returns false with a one-line message when the window cannot be opened.
bool RunInWindow(Machine& machine, const WindowOptions& options, WindowResult& result,
                 std::string& error);

// The PC key an SDL scancode stands for (scan code set 1), if any; exposed for tests.
std::optional<KeyInfo> PcKeyForScancode(int sdlScancode);

}  // namespace pcsim
