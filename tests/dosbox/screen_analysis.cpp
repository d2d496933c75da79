#include "screen_analysis.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

namespace screen {
namespace {

// Two pixels of one picture showing the same DAC value are equal; a little slack covers
// encoders that round. Distinct text and bar colours of one line differ by far more.
constexpr int SamePictureTolerance = 6;

uint32_t Key(Rgb c) { return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B; }
Rgb FromKey(uint32_t k) { return Rgb{uint8_t(k >> 16), uint8_t(k >> 8), uint8_t(k)}; }

// The most common colour of a small set.
class ColourCount {
 public:
  void Add(Rgb c) {
    const uint32_t k = Key(c);
    for (auto& [key, n] : counts_) {
      if (key == k) {
        ++n;
        return;
      }
    }
    counts_.emplace_back(k, 1);
  }
  std::optional<Rgb> Most() const {
    if (counts_.empty()) return std::nullopt;
    auto best = std::max_element(counts_.begin(), counts_.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    return FromKey(best->first);
  }

 private:
  std::vector<std::pair<uint32_t, int>> counts_;
};

}  // namespace

int Distance(Rgb a, Rgb b) {
  return std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
}

uint8_t Channel(uint8_t dac) { return uint8_t((dac & 63) * 255 / 63); }

double LevelDistance(Rgb a, Rgb whiteA, Rgb b, Rgb whiteB) {
  auto level = [](uint8_t v, uint8_t white) { return white ? v * 63.0 / white : 0.0; };
  return std::max({std::abs(level(a.R, whiteA.R) - level(b.R, whiteB.R)),
                   std::abs(level(a.G, whiteA.G) - level(b.G, whiteB.G)),
                   std::abs(level(a.B, whiteA.B) - level(b.B, whiteB.B))});
}

Rgb FromDac(uint8_t r, uint8_t g, uint8_t b) { return Rgb{Channel(r), Channel(g), Channel(b)}; }

std::string Describe(Rgb c) {
  auto level = [](uint8_t v) { return std::to_string((v * 63 + 127) / 255); };
  return "(" + level(c.R) + "," + level(c.G) + "," + level(c.B) + ")";
}

CellPixel PixelOf(const TextScreen& screen, int x, int y) {
  CellPixel p;
  int row, scan;
  if (y <= screen.LineCompare) {
    row = screen.StartRow + y / CharHeight;
    scan = y % CharHeight;
  } else {
    const int k = y - screen.LineCompare - 1;
    row = k / CharHeight;
    scan = k % CharHeight;
  }
  p.VideoRow = row;
  if (row >= screen.KnownRows || x < 0 || x >= FrameWidth) return p;
  const size_t cell = (size_t(row) * Columns + size_t(x / CellWidth)) * 2;
  if (cell + 1 >= screen.Cells.size()) return p;
  const uint8_t glyph = screen.Cells[cell], attribute = screen.Cells[cell + 1];
  p.Known = true;
  p.Foreground = (screen.Font[size_t(glyph) * CharHeight + scan] >> (7 - x % CellWidth)) & 1;
  p.FgIndex = attribute & 0x0F;
  p.BgIndex = (attribute >> 4) & 0x07;
  return p;
}

ForegroundMask ReadForeground(const pcsim::Image& image, const TextScreen& screen, int lines) {
  ForegroundMask m;
  m.Lines = std::min(lines, image.Height);
  m.Mask.assign(size_t(m.Lines) * FrameWidth, -1);
  m.Background.assign(m.Lines, std::nullopt);
  m.Banner.assign(m.Lines, std::nullopt);
  if (image.Width != FrameWidth) return m;
  std::vector<CellPixel> cells(FrameWidth);
  ColourCount white;
  for (int y = 0; y < m.Lines; ++y) {
    std::array<ColourCount, 8> background;
    std::array<ColourCount, 128> foreground;  // fg index * 8 + bg index
    for (int x = 0; x < FrameWidth; ++x) {
      cells[x] = PixelOf(screen, x, y);
      const CellPixel& p = cells[x];
      if (!p.Known) continue;
      if (p.Foreground)
        foreground[p.FgIndex * 8 + p.BgIndex].Add(PixelAt(image, x, y));
      else
        background[p.BgIndex].Add(PixelAt(image, x, y));
    }
    std::array<std::optional<Rgb>, 8> bg;
    for (int i = 0; i < 8; ++i) bg[i] = background[i].Most();
    m.Background[y] = bg[0];
    m.Banner[y] = foreground[3 * 8 + 0].Most();
    if (const auto w = foreground[2 * 8 + 0].Most()) white.Add(*w);
    for (int x = 0; x < FrameWidth; ++x) {
      const CellPixel& p = cells[x];
      if (!p.Known) continue;
      const std::optional<Rgb> back = bg[p.BgIndex];
      const std::optional<Rgb> fore = foreground[p.FgIndex * 8 + p.BgIndex].Most();
      int8_t& out = m.Mask[size_t(y) * FrameWidth + x];
      if (!back || (fore && Distance(*fore, *back) <= SamePictureTolerance)) {
        ++m.Undecided;
        continue;
      }
      out = Distance(PixelAt(image, x, y), *back) > SamePictureTolerance ? 1 : 0;
    }
  }
  if (const auto w = white.Most()) m.White = *w;
  return m;
}

MaskComparison CompareMasks(const ForegroundMask& a, const ForegroundMask& b, int firstLine,
                            int endLine) {
  MaskComparison c;
  endLine = std::min({endLine, a.Lines, b.Lines});
  for (int y = firstLine; y < endLine; ++y) {
    for (int x = 0; x < FrameWidth; ++x) {
      const int8_t p = a.At(x, y), q = b.At(x, y);
      if (p < 0 || q < 0) {
        ++c.Undecided;
        continue;
      }
      ++c.Compared;
      if (p != q) {
        if (c.Different++ == 0) {
          c.FirstX = x;
          c.FirstY = y;
        }
      }
    }
  }
  return c;
}

int FindPanelTop(const pcsim::Image& image, Rgb panelBlue, int fromLine) {
  // The panel's blank first row shows its top 9 lines even on a display of 392 lines;
  // a bar passes any one blue within the tolerance in fewer lines than that.
  constexpr int Run = 9;
  auto blueLine = [&](int y) {
    int blue = 0;
    for (int x = CellWidth; x < image.Width - CellWidth; ++x) {
      if (Distance(PixelAt(image, x, y), panelBlue) <= SamePictureTolerance) ++blue;
    }
    return blue * 10 >= (image.Width - 2 * CellWidth) * 9;
  };
  int run = 0;
  for (int y = fromLine; y < image.Height; ++y) {
    run = blueLine(y) ? run + 1 : 0;
    if (run == Run) return y - Run + 1;
  }
  return -1;
}

RasterMatch MatchRasterTable(const ForegroundMask& mask, const std::vector<uint8_t>& table,
                             int firstLine, int endLine, int slack, double levels) {
  RasterMatch r;
  const int rows = int(table.size() / 3);
  endLine = std::min(endLine, mask.Lines);
  for (int y = firstLine; y < endLine; ++y) {
    if (!mask.Background[y]) continue;
    ++r.Checked;
    bool found = false;
    // The row pcsim shows first, then the line-early one, then the late one.
    for (int s : {0, 1, -1}) {
      if (std::abs(s) > slack) continue;
      const int row = std::clamp(y - 1 + s, 0, rows - 1);
      const Rgb want = FromDac(table[row * 3], table[row * 3 + 1], table[row * 3 + 2]);
      if (LevelDistance(*mask.Background[y], mask.White, want, Rgb{255, 255, 255}) <= levels) {
        found = true;
        ++r.Shift[s + 1];
        break;
      }
    }
    if (!found) r.Mismatched.push_back(y);
  }
  return r;
}

BarShape ReadBars(const ForegroundMask& mask, int endLine) {
  BarShape shape;
  endLine = std::min(endLine, mask.Lines);
  for (int c = 0; c < 3; ++c) {
    const uint8_t white = c == 0 ? mask.White.R : c == 1 ? mask.White.G : mask.White.B;
    int start = -1, last = -1;
    for (int y = 0; y <= endLine; ++y) {
      bool lit = false;
      if (y < endLine && mask.Background[y]) {
        const Rgb b = *mask.Background[y];
        const uint8_t v = c == 0 ? b.R : c == 1 ? b.G : b.B;
        lit = v > 0;
        if (white) shape.Peak[c] = std::max(shape.Peak[c], v * 63.0 / white);
      } else if (y < endLine && start >= 0) {
        continue;  // no background seen on this line: the run goes on through it
      }
      if (lit && start < 0) start = y;
      if (lit) last = y;
      if (!lit && start >= 0) {
        shape.Runs[c].emplace_back(start, last - start + 1);
        start = -1;
      }
    }
    if (!white) continue;
    auto level = [&](int y) -> std::optional<double> {
      if (y < 0 || y >= endLine || !mask.Background[y]) return std::nullopt;
      const Rgb b = *mask.Background[y];
      return (c == 0 ? b.R : c == 1 ? b.G : b.B) * 63.0 / white;
    };
    int peakLine = -1;
    for (int y = 0; y < endLine; ++y) {
      const auto l = level(y);
      if (l && *l >= shape.Peak[c] - 1e-9) {
        peakLine = y;
        break;
      }
    }
    for (int k = 0; k <= 60 && peakLine >= 0; ++k) {
      for (int y : {peakLine - k, peakLine + 1 + k}) {
        if (const auto l = level(y))
          shape.Deviation[c] = std::max(shape.Deviation[c], std::abs(*l - (63 - k)));
      }
    }
  }
  return shape;
}

WindowFinder::WindowFinder(const TextScreen& screen) {
  firstRow_ = FirstBodyVideoRow;
  lastRow_ = std::min(LastTopRow, screen.KnownRows - 24);
  rows_.assign(size_t(screen.KnownRows) * CharHeight, LineBits{});
  TextScreen flat = screen;
  flat.LineCompare = 10000;
  for (int row = 0; row < screen.KnownRows; ++row) {
    flat.StartRow = row;
    for (int scan = 0; scan < CharHeight; ++scan) {
      LineBits& bits = rows_[size_t(row) * CharHeight + scan];
      for (int x = 0; x < FrameWidth; ++x) {
        if (PixelOf(flat, x, scan).Foreground) bits[x / 64] |= uint64_t{1} << (x % 64);
      }
    }
  }
}

WindowGuess WindowFinder::Find(const pcsim::Image& image) const {
  WindowGuess g;
  if (image.Width != FrameWidth || image.Height < WindowLines) return g;
  std::vector<LineBits> lines(WindowLines);
  for (int y = 0; y < WindowLines; ++y) {
    ColourCount count;
    for (int x = 0; x < FrameWidth; ++x) count.Add(PixelAt(image, x, y));
    const Rgb most = *count.Most();
    for (int x = 0; x < FrameWidth; ++x) {
      if (Distance(PixelAt(image, x, y), most) > SamePictureTolerance) {
        lines[y][x / 64] |= uint64_t{1} << (x % 64);
      }
    }
  }
  const double total = double(WindowLines) * FrameWidth;
  for (int top = firstRow_; top <= lastRow_; ++top) {
    long differing = 0;
    for (int y = 0; y < WindowLines; ++y) {
      const LineBits& want = rows_[size_t(top + y / CharHeight) * CharHeight + y % CharHeight];
      int d = 0;
      for (int w = 0; w < Words; ++w) d += std::popcount(lines[y][w] ^ want[w]);
      differing += std::min(d, FrameWidth - d);
    }
    const double score = differing / total;
    if (score < g.Score) {
      g.NextScore = g.Score;
      g.Score = score;
      g.TopRow = top;
    } else if (score < g.NextScore) {
      g.NextScore = score;
    }
  }
  return g;
}

}  // namespace screen
