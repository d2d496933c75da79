// The VGA of pcsim: registers, beam timing and a per-scan-line text-mode renderer.
//
// Simulated time is passed in by the caller on every access; the beam position is a
// function of that time and of the timing registers. Rendering is lazy: before any
// access that could change the picture, every scan line whose visible part has ended
// by then is drawn with the registers, DAC and memory of that moment, so changes made
// between two lines (raster bars, split screen) show on the lines they reach.
//
// It is hardware only: what a mode or a font is, the BIOS knows and writes through the
// ports, the text memory and the A0000 window, as a program would.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/sim_time.h"
#include "vga/exact_divider.h"
#include "vga/image.h"

namespace pcsim {

class Vga {
 public:
  static constexpr size_t TextMemorySize = 0x8000;  // the B8000 window
  static constexpr size_t FontPlaneSize = 0x10000;  // plane 2: 8 blocks of 256 slots of 32 bytes

  Vga();

  static bool HandlesPort(uint16_t port) { return port >= 0x3B0 && port <= 0x3DF; }
  uint8_t In(uint16_t port, SimTime now);
  void Out(uint16_t port, uint8_t value, SimTime now);

  uint8_t* TextMemory();                    // 32 KiB (glyph, attribute pairs)
  void BeforeTextMemoryWrite(SimTime now);  // call from a mem-write hook on B8000-BFFFF
  // Renders finished lines and emits frames; between two events only the time moves.
  void AdvanceTo(SimTime now) {
    SeeTime(now);
    if (lastTime_ >= nextEventTime_) ProcessDueEvents();
  }
  SimTime NextStatusChange(SimTime now) const;  // next change of 0x3DA bit 0 or bit 3 after now

  // The sink receives the finished picture at every vertical retrace start, numbered
  // from 1. The image is reused for the next frame: copy it to keep it.
  void SetFrameSink(std::function<void(uint64_t frame, const Image&)> sink);
  uint64_t FramesStarted() const;  // vertical retrace starts so far
  // Lets the beam run on from `from` with nobody touching the registers until frame
  // `frame` has started; returns the time it got to.
  SimTime RunUntilFrame(uint64_t frame, SimTime from);
  // Off: no scan line is drawn (frames stay black); timing and registers are unchanged.
  void SetRendering(bool on);
  // On: each frame is also composed with the overscan a monitor shows around it, each
  // border line in the colour the DAC held for the overscan index as the beam passed
  // it (vga_border.cpp). Read it as BorderedPicture() while the frame is handed on.
  void SetBorder(bool on) { border_ = on; }
  const Image& BorderedPicture() const { return bordered_; }
  // The size such a picture has with the registers as they are now.
  int BorderedWidth() const;
  int BorderedHeight() const;

  // The graphics controller's window at A0000 (offset from there), decoded when the memory
  // map select is 0 or 1 (64 KiB here). A write goes to the planes the map mask enables,
  // through write modes 0-3 (rotate, set/reset, logical function, bit mask, latches); a
  // read loads the four latches and returns read map's plane (mode 0) or the colour
  // compare (mode 1). With odd/even on, address bit 0 picks the even or odd planes, and
  // with chain odd/even as well both land at the even offset.
  // Plane 2 is the font memory the text display draws from; the even bytes of planes 0
  // and 1 are the glyphs and attributes of the B8000 cells; the rest is the window's.
  void WriteWindow(uint32_t offset, uint8_t value, SimTime now);
  uint8_t ReadWindow(uint32_t offset, SimTime now);
  // Whether B8000-BFFFF reaches the text cells: with memory map 1 (A0000, 64 KiB) or 2
  // (B0000) nothing answers there, reads float high and writes are lost.
  bool TextWindowDecodes() const;

  // Where font block 0-7 starts in plane 2: blocks 0-3 at 16 KiB steps, 4-7 in the 8 KiB
  // between them.
  static constexpr int FontBlockOffset(int block) {
    return (block & 3) * 0x4000 + ((block >> 2) & 1) * 0x2000;
  }

  // Read-only views of the registers.
  uint8_t Crtc(int index) const;
  uint8_t DacComponent(int entry, int component) const;

  // Read-only views for tests and tools.
  const Image& FrameInProgress() const { return frame_; }
  const uint8_t* FontPlane() const { return fontPlane_.data(); }
  uint8_t Sequencer(int index) const { return seq_[index & 7]; }
  uint8_t Attribute(int index) const { return attr_[index & 0x1F]; }
  uint8_t MiscOutput() const { return misc_; }
  double LinePeriodNs() const;  // with the current registers
  int TotalLines() const;       // scan lines per frame, retrace included
  int DisplayedLines() const;   // vertical display end + 1
  int RetraceStartLine() const;
  // The refresh rate as the exact fraction DotClockHz / DotsPerFrame (about 70.09 Hz in mode 3).
  uint64_t DotClockHz() const { return geo_.ClockHz; }
  uint64_t DotsPerFrame() const { return geo_.FrameDots; }

 private:
  // Timing derived from the registers, refreshed whenever one of them changes.
  struct Geometry {
    uint64_t ClockHz = 28322000;
    int DotsPerChar = 9;
    int CharsPerLine = 100;  // horizontal total
    int DisplayChars = 80;   // horizontal display end
    uint64_t LineDots = 900;
    uint64_t DisplayDots = 720;
    int TotalLines = 449;
    int DisplayLines = 400;
    int RetraceStart = 412;
    int RetraceLines = 2;
    uint64_t FrameDots = 900 * 449;
    // Dots per ns as the reduced fraction ClockNum / ClockDen, and the dividers that
    // turn time into dots and back, and dots into lines and frames.
    uint64_t ClockNum = 14161, ClockDen = 500000;
    ExactDivider ByClockDen{500000}, ByClockNum{14161}, ByLineDots{900}, ByFrameDots{900 * 449};
    // The largest elapsed ns and dot counts whose products with the clock fraction fit 64
    // bits (beyond them the conversions take 128 bits): worked out here, not per call.
    uint64_t MaxElapsedIn64Bits = UINT64_MAX / 14161;
    uint64_t MaxDotsIn64Bits = (UINT64_MAX - 14161) / 500000;
  };
  struct BeamPos {
    uint64_t Frame = 0;  // frames since the time origin, counted from display line 0
    uint64_t Dot = 0;    // dot within the frame, display line 0 first
  };

  // vga.cpp
  bool ColourAddressing() const { return misc_ & 1; }
  void SeeTime(SimTime now) { lastTime_ = now > lastTime_ ? now : lastTime_; }

  // vga_dac.cpp
  void WriteDac(uint16_t port, uint8_t value);
  uint8_t ReadDac(uint16_t port);

  // vga_crtc.cpp
  void WriteCrtcData(uint8_t value);
  uint8_t ReadCrtcData() const;
  static bool IsTimingCrtc(int index);
  int LineCompare() const;
  int CharHeight() const;
  uint16_t StartAddress() const;
  uint16_t CursorAddress() const;

  // vga_sequencer.cpp
  void WriteSequencerData(uint8_t value);

  // vga_misc.cpp (miscellaneous output, feature control, graphics controller)
  void WriteMisc(uint8_t value);
  void WriteGraphicsData(uint8_t value);

  // vga_window.cpp
  bool WindowDecodes(uint32_t offset) const;
  uint8_t& PlaneByte(int plane, uint32_t offset);
  uint32_t OddEvenOffset(uint32_t offset) const;
  uint8_t WriteModeResult(int plane, uint8_t value) const;

  // vga_attribute.cpp
  void WriteAttribute(uint8_t value);
  uint8_t ReadAttributeData() const;
  void RefreshColours();

  // vga_timing.cpp
  void RefreshGeometry();
  void ChangeTiming(const std::function<void()>& change);
  BeamPos PositionAt(SimTime t) const;
  SimTime TimeOf(BeamPos p) const;
  uint8_t StatusAt(uint64_t dotInFrame) const;
  void RefreshStatusSpans();
  struct StatusSpan;
  const StatusSpan& SpanAt(uint64_t dotInFrame) const;
  BeamPos ProcessEvents(BeamPos until);
  void ProcessDueEvents();
  void RewindEventsToBeam();
  uint8_t StatusNow(SimTime now) const;

  // vga_render.cpp
  void StartRetrace();
  void BeginFrameImage();
  void RenderLine(int line);
  void FillRow(int line, const uint8_t* rgb);
  void RefreshCellTables();

  // Video memory.
  std::vector<uint8_t> text_;
  std::vector<uint8_t> fontPlane_;
  std::array<std::vector<uint8_t>, 3> windowPlanes_;  // planes 0, 1 and 3 beside the cells
  std::array<uint8_t, 4> latches_{};

  // DAC.
  std::array<std::array<uint8_t, 3>, 256> dac_{};
  uint8_t dacWriteIndex_ = 0, dacReadIndex_ = 0;
  uint8_t dacWriteStep_ = 0, dacReadStep_ = 0;
  std::array<uint8_t, 3> dacLatch_{};
  bool dacReading_ = false;
  uint8_t pelMask_ = 0xFF;

  // CRT controller.
  std::array<uint8_t, 0x19> crtc_{};
  uint8_t crtcIndex_ = 0;

  // Sequencer.
  std::array<uint8_t, 8> seq_{};
  uint8_t seqIndex_ = 0;

  // Miscellaneous output, feature control, graphics controller.
  uint8_t misc_ = 0x67;
  uint8_t featureControl_ = 0;
  std::array<uint8_t, 16> gc_{};
  uint8_t gcIndex_ = 0;

  // Attribute controller.
  std::array<uint8_t, 0x20> attr_{};
  uint8_t attrIndex_ = 0x20;  // bits 0-4 register, bit 5 palette address source
  bool attrExpectData_ = false;

  // Beam timing.
  Geometry geo_;
  SimTime baseTime_ = 0;
  BeamPos base_;
  SimTime lastTime_ = 0;

  // The last frame count PositionAt divided out: FrameDots it was for, the quotient, and
  // the dot total where that frame starts.
  struct FramesCache {
    uint64_t FrameDots = 0, Frames = 0, Start = 0;
  };
  mutable FramesCache framesCache_;
  // The last position PositionAt worked out, until the timing changes.
  struct PositionCache {
    bool Valid = false;
    SimTime Time = 0;
    BeamPos Pos;
  };
  mutable PositionCache positionCache_;

  // The frame cut where input status 1 can change (line starts, display ends): per
  // span its status and where the status next differs, in this frame or the next.
  struct StatusSpan {
    uint8_t Status = 0;
    bool Changes = false;  // false: the status is the same all frame long
    uint64_t NextFrame = 0, NextDot = 0;
    size_t NextSpan = 0;  // the span that starts at NextDot
  };
  std::vector<StatusSpan> statusSpans_;
  int spansPerLine_ = 2;
  // Input status 1 as it stays from From up to (not including) Until, the time of its
  // next change; empty when From > Until.
  // Also the span the change at Until starts, and the frame it is in.
  struct StatusCache {
    SimTime From = 1, Until = 0;
    uint8_t Status = 0;
    size_t NextSpan = 0;
    uint64_t NextSpanFrame = 0;
  };
  mutable StatusCache statusCache_;

  // Event cursor: the next line whose retrace start / display end is still to happen,
  // and the time that event is due (0: not worked out since the timing changed).
  SimTime nextEventTime_ = 0;
  uint64_t evFrame_ = 0;
  int evLine_ = 0;
  bool evRetraceChecked_ = false;

  // Display state carried from line to line.
  uint64_t framesStarted_ = 0;
  uint16_t latchedStart_ = 0;
  uint32_t rowAddress_ = 0;  // cell address of the current character row
  int rowScan_ = 0;

  // Rendering.
  std::function<void(uint64_t, const Image&)> sink_;
  Image frame_;
  bool rendering_ = true;

  // vga_border.cpp: the overscan around the active area, as the blanking registers
  // leave it: characters left and right of the display, lines above and below it.
  struct BorderSize {
    int LeftChars = 0, RightChars = 0, TopLines = 0, BottomLines = 0;
    int BottomEnd = 0;  // the line the vertical blanking starts at
    int TopStart = 0;   // the line it ends at
  };
  BorderSize Border() const;
  bool IsBorderLine(int line) const;
  void SampleBorderLine(int line);
  void ComposeBordered();
  bool border_ = false;
  std::vector<std::array<uint8_t, 3>> lineBorder_, bottomBorder_, topBorder_;
  Image bordered_;
  std::vector<uint8_t> rowDrawn_;  // per image row: drawn in this frame
  bool frameBlack_ = false;        // the image holds only black (no row drawn since clearing)
  bool coloursDirty_ = true;       // the colour-to-DAC-entry map must be rebuilt
  // Which DAC entry each of the 16 colours and the border show, and per DAC entry the
  // colours showing it (bits 0-15, the border bit 16); a DAC write marks those changed.
  static constexpr uint32_t OverscanUser = 1u << 16, AllColourUsers = 0x1FFFF;
  std::array<uint8_t, 16> colourEntry_{};
  uint8_t overscanEntry_ = 0;
  std::array<uint32_t, 256> dacUsers_{};
  uint32_t changedColours_ = 0;
  // The 16 attribute colours, each as 8 repeated RGB triples (24 bytes in three words),
  // for 8-pixel writes.
  std::array<std::array<uint64_t, 3>, 16> colourRun_{};
  // Per attribute byte: the colours a cell shows (blink and bright backgrounds applied);
  // per glyph: whether the ninth column repeats the eighth. Rebuilt when the mode
  // control register or the blink phase changes.
  std::array<uint8_t, 256> cellFg_{}, cellBg_{}, ninthRepeats_{};
  int cellTablesKey_ = -1;  // mode control and blink phase the tables were built for
  std::array<uint8_t, 3> overscanRgb_{};
  std::vector<uint8_t> lineBuffer_;
};

}  // namespace pcsim
