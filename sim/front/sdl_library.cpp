#include "front/sdl_library.h"

#include <dlfcn.h>

namespace pcsim {

std::optional<SdlLibrary> LoadSdlLibrary(const char* file, std::string& error) {
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = std::string("--window: cannot load SDL2 (") + (why ? why : file) +
            "; Debian package libsdl2-2.0-0)";
    return std::nullopt;
  }
  SdlLibrary sdl;
  bool complete = true;
  const auto lookUp = [&](auto& function, const char* name) {
    if (!complete) return;
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
    if (!function) {
      error = std::string("--window: ") + file + " has no " + name + ": not a usable SDL2";
      complete = false;
    }
  };
#define PCSIM_SDL_LOOK_UP(name) lookUp(sdl.name, "SDL_" #name);
  PCSIM_SDL_FUNCTIONS(PCSIM_SDL_LOOK_UP)
#undef PCSIM_SDL_LOOK_UP
  if (!complete) {
    dlclose(handle);
    return std::nullopt;
  }
  return sdl;
}

const SdlLibrary* ProcessSdl(std::string& error) {
  static std::string loadError;
  static const std::optional<SdlLibrary> sdl = LoadSdlLibrary(SdlLibraryFile, loadError);
  if (!sdl) error = loadError;
  return sdl ? &*sdl : nullptr;
}

}  // namespace pcsim
