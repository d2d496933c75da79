#include "cell_renderer.h"

#include <array>
#include <cstdio>
#include <vector>

#include <png.h>

#include "vga_dac/dac_widening.h"

namespace {

struct Rgb {
  uint8_t R, G, B;
};

// The DAC's components widened as the VGA shows them, so that a preview matches the
// simulator's picture pixel for pixel.
constexpr Rgb FromDac(uint8_t r, uint8_t g, uint8_t b) {
  return {vgadac::Widen6To8(r), vgadac::Widen6To8(g), vgadac::Widen6To8(b)};
}

// The 16 text colours as the viewer shows them: the VGA defaults, except that
// the info text (colour 2) is faded up to white and the banners (colour 3) to
// yellow.
constexpr std::array<Rgb, 16> kColours = {
    FromDac(0, 0, 0),    FromDac(0, 0, 42),   FromDac(63, 63, 63), FromDac(63, 63, 0),
    FromDac(42, 0, 0),   FromDac(42, 0, 42),  FromDac(42, 21, 0),  FromDac(42, 42, 42),
    FromDac(21, 21, 21), FromDac(21, 21, 63), FromDac(21, 63, 21), FromDac(21, 63, 63),
    FromDac(63, 21, 21), FromDac(63, 21, 63), FromDac(63, 63, 21), FromDac(63, 63, 63),
};

void WriteToString(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void FlushNothing(png_structp) {}

}  // namespace

bool RenderCellsToPng(const uint8_t* cells, int rows, const FontGlyphs& font, int scale,
                      const std::string& path, std::string& png, std::string& error) {
  const int width = kScreenColumns * 8 * scale;
  const int height = rows * kGlyphRows * scale;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < rows * kGlyphRows; ++y) {
    for (int x = 0; x < kScreenColumns * 8; ++x) {
      const uint8_t* cell = cells + ((y / kGlyphRows) * kScreenColumns + x / 8) * kCellBytes;
      const uint8_t bits = font[cell[0]][y % kGlyphRows];
      const bool lit = bits & (0x80 >> (x % 8));
      const Rgb colour = kColours[lit ? (cell[1] & 0x0F) : ((cell[1] >> 4) & 0x07)];
      for (int sy = 0; sy < scale; ++sy) {
        for (int sx = 0; sx < scale; ++sx) {
          uint8_t* p =
              &pixels[((static_cast<size_t>(y) * scale + sy) * width + x * scale + sx) * 3];
          p[0] = colour.R, p[1] = colour.G, p[2] = colour.B;
        }
      }
    }
  }

  png_structp encoder = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = encoder ? png_create_info_struct(encoder) : nullptr;
  if (!encoder || !info) {
    png_destroy_write_struct(&encoder, &info);
    error = path + ": cannot start the PNG encoder";
    return false;
  }
  png.clear();
  if (setjmp(png_jmpbuf(encoder))) {
    png_destroy_write_struct(&encoder, &info);
    error = path + ": PNG encoding failed";
    return false;
  }
  png_set_write_fn(encoder, &png, WriteToString, FlushNothing);
  png_set_IHDR(encoder, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(encoder, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(encoder, &pixels[static_cast<size_t>(y) * width * 3]);
  }
  png_write_end(encoder, nullptr);
  png_destroy_write_struct(&encoder, &info);
  return true;
}
