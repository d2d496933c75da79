// Beam timing: where the beam is at a given simulated time, input status 1, and the
// walk over display-end and retrace events that drives the renderer.
#include "vga/vga.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace pcsim {
namespace {

constexpr uint64_t NsPerSecond = 1000000000;

}  // namespace

void Vga::RefreshGeometry() {
  Geometry g;
  // Misc output bits 2-3: 0 selects the 25.175 MHz clock, 1 the 28.322 MHz clock.
  g.ClockHz = ((misc_ >> 2) & 3) == 1 ? 28322000 : 25175000;
  if (seq_[0x01] & 0x08) g.ClockHz /= 2;  // clocking mode: dot clock halved
  g.DotsPerChar = (seq_[0x01] & 0x01) ? 8 : 9;
  g.CharsPerLine = crtc_[0x00] + 5;
  g.DisplayChars = std::min(crtc_[0x01] + 1, g.CharsPerLine);
  g.LineDots = static_cast<uint64_t>(g.CharsPerLine) * g.DotsPerChar;
  g.DisplayDots = static_cast<uint64_t>(g.DisplayChars) * g.DotsPerChar;

  const uint8_t ov = crtc_[0x07];
  const auto bits89 = [ov](uint8_t low, int bit8, int bit9) {
    return low | ((ov >> bit8) & 1) << 8 | ((ov >> bit9) & 1) << 9;
  };
  g.TotalLines = bits89(crtc_[0x06], 0, 5) + 2;
  g.DisplayLines = std::min(bits89(crtc_[0x12], 1, 6) + 1, g.TotalLines);
  g.RetraceStart = bits89(crtc_[0x10], 2, 7);
  // Retrace ends on the first line whose low four bits match register 0x11.
  g.RetraceLines = ((crtc_[0x11] & 0x0F) - (g.RetraceStart & 0x0F)) & 0x0F;
  if (g.RetraceLines == 0) g.RetraceLines = 16;
  g.FrameDots = g.LineDots * g.TotalLines;
  // A mode set writes every timing register, most of them with the value they hold:
  // the dividers and the status spans stay as they are.
  const auto timing = [](const Geometry& x) {
    return std::tie(x.ClockHz, x.DotsPerChar, x.CharsPerLine, x.DisplayChars, x.TotalLines,
                    x.DisplayLines, x.RetraceStart, x.RetraceLines);
  };
  if (!statusSpans_.empty() && timing(g) == timing(geo_)) return;
  const uint64_t common = std::gcd(g.ClockHz, NsPerSecond);
  g.ClockNum = g.ClockHz / common;
  g.ClockDen = NsPerSecond / common;
  g.ByClockNum = ExactDivider(g.ClockNum);
  g.ByClockDen = ExactDivider(g.ClockDen);
  g.ByLineDots = ExactDivider(g.LineDots);
  g.ByFrameDots = ExactDivider(g.FrameDots);
  g.MaxElapsedIn64Bits = UINT64_MAX / g.ClockNum;
  g.MaxDotsIn64Bits = (UINT64_MAX - g.ClockNum) / g.ClockDen;
  geo_ = g;
  RefreshStatusSpans();
}

void Vga::RefreshStatusSpans() {
  // Each line has its visible part and its blank, unless the display end is the line end.
  spansPerLine_ = geo_.DisplayDots < geo_.LineDots ? 2 : 1;
  const size_t count = static_cast<size_t>(geo_.TotalLines) * spansPerLine_;
  std::vector<uint64_t> starts(count);
  statusSpans_.assign(count, {});
  for (size_t i = 0; i < count; ++i) {
    starts[i] = (i / spansPerLine_) * geo_.LineDots + (i % spansPerLine_) * geo_.DisplayDots;
    statusSpans_[i].Status = StatusAt(starts[i]);
  }
  // Backwards over two frames, so a span late in the frame finds its change in the next.
  size_t differing = 2 * count;  // index (over two frames) of the nearest later change
  for (size_t k = 2 * count; k-- > 0;) {
    const size_t i = k % count;
    if (k + 1 < 2 * count && statusSpans_[(k + 1) % count].Status != statusSpans_[i].Status)
      differing = k + 1;
    if (k < count && differing < 2 * count) {
      statusSpans_[i].Changes = true;
      statusSpans_[i].NextFrame = differing / count;
      statusSpans_[i].NextDot = starts[differing % count];
      statusSpans_[i].NextSpan = differing % count;
    }
  }
}

const Vga::StatusSpan& Vga::SpanAt(uint64_t dotInFrame) const {
  const uint64_t line = geo_.ByLineDots.Divide(dotInFrame);
  const uint64_t x = dotInFrame - line * geo_.LineDots;
  return statusSpans_[line * spansPerLine_ + (spansPerLine_ == 2 && x >= geo_.DisplayDots)];
}

void Vga::RewindEventsToBeam() {
  AdvanceTo(lastTime_);
  // Every event up to the beam is done; the walk goes on from the first one after it.
  const BeamPos p = PositionAt(lastTime_);
  const uint64_t line = geo_.ByLineDots.Divide(p.Dot);
  const bool displayEndAhead = line < static_cast<uint64_t>(geo_.DisplayLines) &&
                               p.Dot - line * geo_.LineDots < geo_.DisplayDots;
  evFrame_ = p.Frame;
  evLine_ = static_cast<int>(displayEndAhead ? line : line + 1);
  evRetraceChecked_ = displayEndAhead;  // the beam is past this line's first dot
  nextEventTime_ = 0;
}

void Vga::SetRendering(bool on) {
  // Without drawing, the event walk runs ahead of the beam; drawing starts from the beam.
  if (on && !rendering_) RewindEventsToBeam();
  rendering_ = on;
}

void Vga::ChangeTiming(const std::function<void()>& change) {
  RewindEventsToBeam();
  // Rebase on the start of the current dot so no time is lost or gained, then carry
  // the beam's line and column over into the new timing.
  const BeamPos p = PositionAt(lastTime_);
  baseTime_ = TimeOf(p);
  base_ = p;
  uint64_t line = p.Dot / geo_.LineDots;
  uint64_t x = p.Dot % geo_.LineDots;
  change();
  RefreshGeometry();
  line = std::min<uint64_t>(line, geo_.TotalLines - 1);
  x = std::min<uint64_t>(x, geo_.LineDots - 1);
  base_.Dot = line * geo_.LineDots + x;
  positionCache_.Valid = false;
  statusCache_ = {};
  nextEventTime_ = 0;
}

Vga::BeamPos Vga::PositionAt(SimTime t) const {
  // A port access asks for the same moment several times over.
  if (positionCache_.Valid && positionCache_.Time == t) return positionCache_.Pos;
  const uint64_t elapsed = t > baseTime_ ? t - baseTime_ : 0;
  // floor(elapsed * ClockNum / ClockDen); the product fits 64 bits for days of
  // simulated time since the last timing change, and past that 128 bits are used.
  const uint64_t dots = elapsed <= geo_.MaxElapsedIn64Bits
                            ? geo_.ByClockDen.Divide(elapsed * geo_.ClockNum)
                            : uint64_t((unsigned __int128)elapsed * geo_.ClockNum / geo_.ClockDen);
  const uint64_t total = base_.Dot + dots;
  // Successive calls mostly fall in the frame of the call before, or the next one: the
  // quotient is carried over instead of divided out again.
  uint64_t frames;
  const uint64_t frameDots = geo_.FrameDots;
  if (frameDots == framesCache_.FrameDots && total >= framesCache_.Start &&
      total - framesCache_.Start < 2 * frameDots) {
    frames = framesCache_.Frames + (total - framesCache_.Start >= frameDots ? 1 : 0);
  } else {
    frames = geo_.ByFrameDots.Divide(total);
  }
  framesCache_ = {frameDots, frames, frames * frameDots};
  const BeamPos p{base_.Frame + frames, total - framesCache_.Start};
  positionCache_ = {true, t, p};
  return p;
}

SimTime Vga::TimeOf(BeamPos p) const {
  // The first nanosecond at which the beam has reached dot p:
  // ceil(dots * ClockDen / ClockNum), the inverse of PositionAt.
  if (p.Frame < base_.Frame || (p.Frame == base_.Frame && p.Dot <= base_.Dot)) return baseTime_;
  const uint64_t dots = (p.Frame - base_.Frame) * geo_.FrameDots + p.Dot - base_.Dot;
  const uint64_t ns =
      dots <= geo_.MaxDotsIn64Bits
          ? geo_.ByClockNum.Divide(dots * geo_.ClockDen + geo_.ClockNum - 1)
          : uint64_t(((unsigned __int128)dots * geo_.ClockDen + geo_.ClockNum - 1) / geo_.ClockNum);
  return baseTime_ + ns;
}

uint8_t Vga::StatusAt(uint64_t dotInFrame) const {
  const int line = static_cast<int>(geo_.ByLineDots.Divide(dotInFrame));
  const uint64_t x = dotInFrame - static_cast<uint64_t>(line) * geo_.LineDots;
  // Lines since the retrace start line, modulo the frame (line is below TotalLines).
  int sinceRetrace = line - geo_.RetraceStart + geo_.TotalLines;
  if (sinceRetrace >= geo_.TotalLines) sinceRetrace -= geo_.TotalLines;
  const bool retrace = geo_.RetraceStart < geo_.TotalLines && sinceRetrace < geo_.RetraceLines;
  const bool notDrawing = line >= geo_.DisplayLines || x >= geo_.DisplayDots;
  return static_cast<uint8_t>((retrace ? 0x08 : 0) | (notDrawing ? 0x01 : 0));
}

uint8_t Vga::StatusNow(SimTime now) const {
  if (now >= statusCache_.From && now < statusCache_.Until) return statusCache_.Status;
  // A polling loop reads again just after the change it waited for: the status is then
  // that of the span the change starts, up to that span's own next change.
  if (statusCache_.From <= statusCache_.Until && now >= statusCache_.Until) {
    const StatusSpan& next = statusSpans_[statusCache_.NextSpan];
    const uint64_t frame = statusCache_.NextSpanFrame;
    const SimTime until = TimeOf({frame + next.NextFrame, next.NextDot});
    if (now < until) {
      statusCache_ = {statusCache_.Until, until, next.Status, next.NextSpan,
                      frame + next.NextFrame};
      return next.Status;
    }
  }
  const BeamPos p = PositionAt(now);
  const StatusSpan& span = SpanAt(p.Dot);
  if (span.Changes) {
    statusCache_ = {now, TimeOf({p.Frame + span.NextFrame, span.NextDot}), span.Status,
                    span.NextSpan, p.Frame + span.NextFrame};
  }
  return span.Status;
}

SimTime Vga::NextStatusChange(SimTime now) const {
  // Nothing changes the status before the change already found, as long as the timing
  // registers stay as they are.
  StatusNow(now);
  if (now >= statusCache_.From && now < statusCache_.Until) return statusCache_.Until;
  const BeamPos p = PositionAt(now);
  return TimeOf({p.Frame + 1, p.Dot});
}

void Vga::ProcessDueEvents() {
  // Until the pending event is due, AdvanceTo has nothing to draw.
  nextEventTime_ = TimeOf(ProcessEvents(PositionAt(lastTime_)));
}

Vga::BeamPos Vga::ProcessEvents(BeamPos until) {
  // Returns where the first event not yet reached by `until` is due.
  for (;;) {
    if (evLine_ >= geo_.TotalLines) {
      evLine_ = 0;
      ++evFrame_;
      evRetraceChecked_ = false;
    }
    const auto reached = [&](uint64_t dot) {
      return evFrame_ < until.Frame || (evFrame_ == until.Frame && dot <= until.Dot);
    };
    const uint64_t lineStart = static_cast<uint64_t>(evLine_) * geo_.LineDots;
    if (!evRetraceChecked_) {
      if (evLine_ == geo_.RetraceStart) {
        if (!reached(lineStart)) return {evFrame_, lineStart};
        StartRetrace();
      }
      evRetraceChecked_ = true;
    }
    if (evLine_ < geo_.DisplayLines) {
      if (rendering_) {
        // A line is drawn when its visible part ends: bit 0 of input status 1 rises.
        const uint64_t displayEnd = lineStart + geo_.DisplayDots;
        if (!reached(displayEnd)) return {evFrame_, displayEnd};
        RenderLine(evLine_);
      } else if (evLine_ == 0 && !reached(lineStart)) {
        // Nothing is drawn: the walk waits at the frame's first line instead of at every
        // display end, and so ends even where the timing puts no retrace in the frame.
        return {evFrame_, lineStart};
      }
    } else if (border_ && rendering_ && IsBorderLine(evLine_)) {
      // A border line below or above the display shows the overscan colour of the
      // moment the beam starts it.
      if (!reached(lineStart)) return {evFrame_, lineStart};
      SampleBorderLine(evLine_);
    }
    ++evLine_;
    evRetraceChecked_ = false;
  }
}

double Vga::LinePeriodNs() const {
  return static_cast<double>(geo_.LineDots) * NsPerSecond / static_cast<double>(geo_.ClockHz);
}

int Vga::TotalLines() const { return geo_.TotalLines; }
int Vga::DisplayedLines() const { return geo_.DisplayLines; }
int Vga::RetraceStartLine() const { return geo_.RetraceStart; }

}  // namespace pcsim
