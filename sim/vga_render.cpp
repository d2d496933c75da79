// Text-mode scan-line renderer and frame hand-over at the start of vertical retrace.
#include "vga.h"

#include <algorithm>
#include <cstring>

namespace pcsim {
namespace {

constexpr int FrameHeight = 400;

// Each glyph row byte spread to 24 bytes: 0xFF for the three bytes of a set pixel.
struct PixelMasks {
  alignas(8) uint8_t Bytes[256][24];
  PixelMasks() {
    for (int v = 0; v < 256; ++v) {
      for (int px = 0; px < 8; ++px) {
        const uint8_t m = (v & (0x80 >> px)) ? 0xFF : 0x00;
        Bytes[v][px * 3] = Bytes[v][px * 3 + 1] = Bytes[v][px * 3 + 2] = m;
      }
    }
  }
};
const PixelMasks Masks;

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Eight pixels: the foreground run where the mask is set, the background run elsewhere.
inline void Put8(uint8_t* out, const uint8_t* mask, const uint8_t* fg, const uint8_t* bg) {
  for (int k = 0; k < 24; k += 8) {
    const uint64_t m = Load64(mask + k);
    Store64(out + k, (Load64(fg + k) & m) | (Load64(bg + k) & ~m));
  }
}

}  // namespace

void Vga::BeginFrameImage() {
  const int width = geo_.DisplayChars * geo_.DotsPerChar;
  if (frame_.Width != width || frame_.Height != FrameHeight) {
    frame_.Width = width;
    frame_.Height = FrameHeight;
    frame_.Rgb.assign(static_cast<size_t>(width) * FrameHeight * 3, 0);
  }
  rowDrawn_.assign(FrameHeight, 0);
}

void Vga::StartRetrace() {
  ++framesStarted_;
  // The display start takes effect from the next frame: the CRTC latches it here.
  latchedStart_ = StartAddress();
  // Lines past the vertical display end (or not reached this frame) are black.
  const size_t rowBytes = static_cast<size_t>(frame_.Width) * 3;
  for (int y = 0; y < frame_.Height; ++y) {
    if (!rowDrawn_[y]) std::memset(&frame_.Rgb[y * rowBytes], 0, rowBytes);
  }
  if (sink_) sink_(framesStarted_, frame_);
  BeginFrameImage();
}

void Vga::FillRow(int line, const uint8_t* rgb) {
  uint8_t* row = &frame_.Rgb[static_cast<size_t>(line) * frame_.Width * 3];
  for (int x = 0; x < frame_.Width; ++x) std::memcpy(row + x * 3, rgb, 3);
}

void Vga::RenderLine(int line) {
  if (line == 0) {
    rowAddress_ = latchedStart_;
    rowScan_ = 0;
  }
  if (line < frame_.Height) {
    if (coloursDirty_) RefreshColours();
    rowDrawn_[line] = 1;
    const bool screenOn = (attrIndex_ & 0x20) && !(seq_[0x01] & 0x20);
    if (!screenOn) {
      FillRow(line, overscanRgb_.data());
    } else {
      const int dpc = geo_.DotsPerChar;
      const int chars = geo_.DisplayChars;
      // Horizontal pixel panning: with 9-dot cells 8 means none and 0-7 shift by 1-8.
      int pan = attr_[0x13] & 0x0F;
      pan = dpc == 9 ? (pan >= 8 ? 0 : pan + 1) : (pan & 7);
      const int lineWidth = chars * dpc;
      const bool direct = pan == 0 && lineWidth == frame_.Width;
      const int cells = direct ? chars : chars + 1;
      const size_t cellBytes = static_cast<size_t>(dpc) * 3;
      uint8_t* row = &frame_.Rgb[static_cast<size_t>(line) * frame_.Width * 3];
      if (!direct) lineBuffer_.resize(cells * cellBytes);
      uint8_t* out = direct ? row : lineBuffer_.data();

      const uint8_t mode = attr_[0x10];
      const bool blink = mode & 0x08;
      const bool blinkShown = ((framesStarted_ >> 4) & 1) == 0;  // 16 frames on, 16 off
      const bool lineGraphics = mode & 0x04;
      // Character map select: attribute bit 3 picks map A (set) or map B (clear).
      const uint8_t cms = seq_[0x03];
      const uint8_t* mapA = &fontPlane_[FontBlockOffset(((cms >> 2) & 3) | ((cms >> 5) & 1) << 2)];
      const uint8_t* mapB = &fontPlane_[FontBlockOffset((cms & 3) | ((cms >> 4) & 1) << 2)];
      const int scan = rowScan_ & 31;
      const int cursorStart = crtc_[0x0A] & 0x1F, cursorEnd = crtc_[0x0B] & 0x1F;
      const bool cursorRow = !(crtc_[0x0A] & 0x20) && cursorStart <= cursorEnd &&
                             rowScan_ >= cursorStart && rowScan_ <= cursorEnd &&
                             ((framesStarted_ >> 3) & 1) == 0;  // 8 frames on, 8 off
      const uint32_t cursor = CursorAddress() & 0x3FFF;
      const uint8_t* mem = text_.data();

      for (int c = 0; c < cells; ++c) {
        const uint32_t addr = (rowAddress_ + c) & 0x3FFF;  // 16 K cells in the window
        const uint8_t glyph = mem[addr * 2];
        const uint8_t a = mem[addr * 2 + 1];
        int fg = a & 0x0F, bg = a >> 4;
        if (blink) {
          bg &= 7;
          if ((a & 0x80) && !blinkShown) fg = bg;
        }
        uint8_t bits = ((a & 0x08) ? mapA : mapB)[glyph * 32 + scan];
        const bool cursorHere = cursorRow && addr == cursor;
        if (cursorHere) {
          bits = 0xFF;  // the cursor fills its rows in the cell's own foreground colour
          fg = a & 0x0F;
        }
        Put8(out, Masks.Bytes[bits], colourRun_[fg].data(), colourRun_[bg].data());
        if (dpc == 9) {
          // The ninth column repeats the eighth for the line-drawing codes, else background.
          const bool extend = (lineGraphics && glyph >= 0xC0 && glyph <= 0xDF) || cursorHere;
          std::memcpy(out + 24, colourRun_[extend && (bits & 1) ? fg : bg].data(), 3);
        }
        out += cellBytes;
      }
      if (!direct) {
        const int shown = std::min(lineWidth, frame_.Width);
        std::memcpy(row, lineBuffer_.data() + pan * 3, static_cast<size_t>(shown) * 3);
        if (shown < frame_.Width) std::memset(row + shown * 3, 0, (frame_.Width - shown) * 3);
      }
    }
  }
  // Line compare restarts the display at cell 0, row scan 0 on the following line.
  if (line == LineCompare()) {
    rowAddress_ = 0;
    rowScan_ = 0;
  } else if (++rowScan_ >= CharHeight()) {
    rowScan_ = 0;
    rowAddress_ += crtc_[0x13] * 2u;
  }
}

}  // namespace pcsim
