// The pixels of a window, read from the X server in one GetImage request. A screenshot
// tool such as ImageMagick's import holds the whole server grabbed while it converts what
// it read; on a loaded host that held pcsim's window, which draws through the same server,
// for a minute. One request is served whole, between two of the window's own updates.
// Kept apart because Xlib's macros (None, Status...) clash with the simulator's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

namespace {

int failures = 0;

int CountError(Display*, XErrorEvent*) {
  ++failures;
  return 0;
}

// One colour channel of a pixel, scaled to eight bits.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  while (!(mask & 1)) {
    mask >>= 1;
    pixel >>= 1;
  }
  return static_cast<unsigned char>((pixel & mask) * 255 / mask);
}

}  // namespace

bool ReadWindowPixels(const std::string& display, unsigned long window, int& width, int& height,
                      std::vector<unsigned char>& rgb) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  // A window that is gone or unmapped is an error reply, not the end of the test process.
  failures = 0;
  const auto previous = XSetErrorHandler(CountError);
  XWindowAttributes a{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(d, window, &a) && a.map_state == IsViewable) {
    image = XGetImage(d, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  const bool ok = image && !failures;
  if (ok) {
    width = a.width;
    height = a.height;
    rgb.resize(static_cast<size_t>(width) * height * 3);
    unsigned char* out = rgb.data();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        *out++ = Channel(p, image->red_mask);
        *out++ = Channel(p, image->green_mask);
        *out++ = Channel(p, image->blue_mask);
      }
    }
  }
  if (image) XDestroyImage(image);
  XCloseDisplay(d);
  return ok;
}
