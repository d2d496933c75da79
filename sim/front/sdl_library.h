// SDL2 as the window uses it, loaded when a window is first asked for. A headless run
// never maps SDL2, nor the display, sound and session libraries it brings along, so its
// start-up does not pay their loading and symbol binding.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

namespace pcsim {

// Every SDL2 function the window calls (SDL_BlitSurface is a macro for SDL_UpperBlit).
// clang-format off
#define PCSIM_SDL_FUNCTIONS(X) \
  X(SetHint) X(InitSubSystem) X(QuitSubSystem) X(GetError) \
  X(CreateWindow) X(DestroyWindow) X(SetWindowTitle) X(SetWindowSize) \
  X(GetWindowSurface) X(UpdateWindowSurface) X(CreateRGBSurfaceWithFormat) X(FreeSurface) \
  X(LockSurface) X(UnlockSurface) X(UpperBlit) \
  X(StopTextInput) X(PollEvent) X(WaitEventTimeout)
// clang-format on

struct SdlLibrary {
#define PCSIM_SDL_MEMBER(name) decltype(&SDL_##name) name = nullptr;
  PCSIM_SDL_FUNCTIONS(PCSIM_SDL_MEMBER)
#undef PCSIM_SDL_MEMBER
};

// SDL2's run-time library by its soname (Debian package libsdl2-2.0-0).
inline constexpr const char* SdlLibraryFile = "libSDL2-2.0.so.0";

// Loads `file` and looks up every function above. A library that loads stays loaded for
// the life of the process. Without it: nothing, and a one-line error naming the library
// and what is missing.
std::optional<SdlLibrary> LoadSdlLibrary(const char* file, std::string& error);

// The process's SDL2, loaded from SdlLibraryFile on the first call; nullptr with the
// one-line error when it cannot be loaded.
const SdlLibrary* ProcessSdl(std::string& error);

}  // namespace pcsim
