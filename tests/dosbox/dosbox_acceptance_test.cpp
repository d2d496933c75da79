// The shipped BANDS.EXE in DOSBox, an emulator nobody here wrote, held against what
// pcsim shows for the same moment. DOSBox is driven as a user would drive it: keys
// through X into its window, pictures grabbed from the window or taken from its own
// video capture, the screen left behind and the vector table saved by tiny DOS helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "dosbox_run.h"
#include "pcsim_fixture.h"
#include "screen_analysis.h"

namespace {

using screen::Rgb;

// The VGA's default DAC entry 1, behind the panel's text.
const Rgb PanelBlue = screen::FromDac(0, 0, 42);
// Across two renderers, in DAC levels: DOSBox renders 16 bits a pixel and keeps only five
// bits of red and blue, so those two channels come back to within two levels.
constexpr double CrossLevels = 2.2;
constexpr int LastDisplayedLine = 391;  // 28 rows of 14 lines; later lines may not show

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X ", v);
    out += b;
  }
  return out;
}

// The loop frame of pcsim: the finished picture and the raster table it was drawn with.
struct LoopFrame {
  int Index = 0;  // 0 = the picture finished at the first retrace the loop waits for
  std::vector<uint8_t> Table;
  int TopRow = 0;
};

class DosBoxTest : public ProgramTest {
 protected:
  static constexpr int TableBytes = 350 * 3;

  // The viewer's text memory and display geometry as pcsim has them once the loop runs.
  screen::TextScreen ViewerScreen() {
    screen::TextScreen s;
    s.Font = Bytes("ViewerFont", 256 * screen::CharHeight);
    const uint8_t* text = M().Video().TextMemory();
    s.KnownRows = screen::FirstBodyVideoRow + screen::BodyRows;
    s.Cells.assign(text, text + s.KnownRows * screen::Columns * 2);
    const pcsim::Vga& vga = M().Video();
    s.StartRow = ((vga.Crtc(0x0C) << 8) | vga.Crtc(0x0D)) / screen::Columns;
    s.LineCompare =
        vga.Crtc(0x18) | ((vga.Crtc(0x07) & 0x10) << 4) | ((vga.Crtc(0x09) & 0x40) << 3);
    return s;
  }

  // Boots pcsim with a key script (frames), runs to the frame loop and calls back for
  // each of `count` loop frames. Returns the text screen as the loop has it.
  screen::TextScreen RunLoopFrames(
      const std::string& keys, int count,
      const std::function<void(const LoopFrame&, const pcsim::Image&)>& each) {
    Boot();
    RunTo("DrawBars");
    if (!keys.empty()) Keys(keys);  // frames from the loop's start
    screen::TextScreen s = ViewerScreen();
    LoopFrame frame;
    frame.Table.assign(TableBytes, 0);  // cleared before the loop, not drawn yet
    int index = 0;
    M().AddFrameObserver([&](uint64_t, const pcsim::Image& picture) {
      if (index >= count) return;
      frame.Index = index++;
      frame.TopRow = int16_t(Word("TopRow"));
      each(frame, picture);
      frame.Table = Bytes("RasterTable", TableBytes);  // drawn for the next picture
    });
    RunFrames(uint64_t(count) + 1);
    return s;
  }

  static void ExpectVectorsKept(const dosbox::Result& run) {
    ASSERT_EQ(run.VectorsBefore.size(), 1024u) << "no vector table saved before the program";
    ASSERT_EQ(run.VectorsAfter.size(), 1024u) << "no vector table saved after the program";
    for (int v = 0; v < 256; ++v) {
      const std::vector<uint8_t> a(run.VectorsBefore.begin() + v * 4,
                                   run.VectorsBefore.begin() + v * 4 + 4);
      const std::vector<uint8_t> b(run.VectorsAfter.begin() + v * 4,
                                   run.VectorsAfter.begin() + v * 4 + 4);
      EXPECT_EQ(a, b) << "interrupt " << v << " vector changed by the program: " << Hex(a) << "-> "
                      << Hex(b);
    }
  }

  static void ExpectRunnerOk(const dosbox::Result& run) {
    ASSERT_TRUE(run.RunnerOk) << "the DOSBox run failed (" << run.Folder << "):\n" << run.RunnerLog;
  }
};

// Esc again and again: the first may come before the viewer's handler is in place on a
// slow host, and once the program has ended the rest find no window.
std::string EscapeAfter(int ms) {
  std::ostringstream s;
  s << "wait " << ms << "; tap Escape";
  for (int i = 0; i < 6; ++i) s << "; wait 1500; tap Escape";
  return s.str();
}

// --------------------------------------------------------------------------------------
// Pictures after the opening: each grab is matched to the pcsim loop frame whose raster
// table it shows, then held against that frame.

TEST_F(DosBoxTest, PicturesAfterTheOpeningMatchPcsim) {
  dosbox::Options options;
  options.Shots = {{4500, "grab_1.png"}, {5300, "grab_2.png"}, {6100, "grab_3.png"}};
  options.Keys = EscapeAfter(7000);
  const dosbox::Result run = dosbox::Run("pictures", options);
  ExpectRunnerOk(run);
  EXPECT_EQ(run.ExitCode, 0);
  ExpectVectorsKept(run);

  // Two full periods of the bars (255 frames) and then some.
  constexpr int LoopFrames = 640;
  std::vector<LoopFrame> tables;
  std::vector<Rgb> pcsimBanner(LoopFrames);
  screen::TextScreen text = RunLoopFrames(
      "", LoopFrames, [&](const LoopFrame& f, const pcsim::Image&) { tables.push_back(f); });
  ASSERT_EQ(int(tables.size()), LoopFrames);
  EXPECT_EQ(text.StartRow, screen::FirstBodyVideoRow);
  EXPECT_EQ(text.LineCompare, 336);

  for (const std::string& file : run.ShotFiles) {
    SCOPED_TRACE(file);
    pcsim::Image grab;
    ASSERT_NO_THROW(grab = pcsim::ReadPng(file));
    ASSERT_EQ(grab.Width, screen::FrameWidth);
    ASSERT_EQ(grab.Height, 400);
    const screen::ForegroundMask dos = screen::ReadForeground(grab, text, 400);

    // The panel: its first scan line in both.
    EXPECT_EQ(screen::FindPanelTop(grab, PanelBlue), 337);

    // Which loop frame: the one whose table the bars of the grab follow (±1 line).
    int best = -1;
    size_t bestMismatched = SIZE_MAX;
    for (const LoopFrame& f : tables) {
      if (f.Index < 2) continue;
      const screen::RasterMatch m = screen::MatchRasterTable(dos, f.Table, 0, 337, 1, CrossLevels);
      if (m.Mismatched.size() < bestMismatched) {
        bestMismatched = m.Mismatched.size();
        best = f.Index;
      }
    }
    ASSERT_GE(best, 0);
    const screen::RasterMatch bars =
        screen::MatchRasterTable(dos, tables[best].Table, 0, 337, 1, CrossLevels);
    EXPECT_GE(bars.Checked, 330) << "too few lines with a background to judge";
    EXPECT_TRUE(bars.Mismatched.empty())
        << bars.Mismatched.size()
        << " lines of the grab match no row of the best table (loop frame " << best
        << "), first line " << bars.Mismatched.front() << " shows "
        << screen::Describe(*dos.Background[bars.Mismatched.front()]);

    // Three bars, red, green and blue, each a ramp up to full and down again over 126
    // lit lines (one level a line; the lowest levels vanish in five-bit channels), seen
    // from the picture alone.
    const screen::BarShape shape = screen::ReadBars(dos, 351);
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE("channel " + std::to_string(c));
      ASSERT_EQ(shape.Runs[c].size(), 1u) << "not one bar in this channel";
      EXPECT_GE(shape.Runs[c][0].first, 9) << "lines 0..8 are black";
      EXPECT_GE(shape.Runs[c][0].second, 100);  // the end may hide behind the panel
      EXPECT_LE(shape.Runs[c][0].second, 126);
      EXPECT_GE(shape.Peak[c], 63 - CrossLevels);
      EXPECT_LE(shape.Deviation[c], CrossLevels) << "not one level a line up to the peak and down";
      std::printf("  bar %c: lines %d..%d, peak level %.1f, off the ramp by %.1f levels at most\n",
                  "RGB"[c], shape.Runs[c][0].first,
                  shape.Runs[c][0].first + shape.Runs[c][0].second - 1, shape.Peak[c],
                  shape.Deviation[c]);
    }

    // The banners: one colour on every line that has them, on the yellow-green path.
    std::map<uint32_t, int> banner;
    for (const auto& c : dos.Banner) {
      if (c) ++banner[uint32_t(c->R) << 16 | c->G << 8 | c->B];
    }
    ASSERT_FALSE(banner.empty());
    const auto most =
        std::max_element(banner.begin(), banner.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    const Rgb pulse{uint8_t(most->first >> 16), uint8_t(most->first >> 8), uint8_t(most->first)};
    EXPECT_GE(pulse.G * 63.0 / dos.White.G, 63 - CrossLevels)
        << "banner colour " << screen::Describe(pulse);
    EXPECT_LE(pulse.B * 63.0 / dos.White.B, CrossLevels)
        << "banner colour " << screen::Describe(pulse);

    // pcsim's picture of that loop frame; among equal bar states the one with the same
    // pulse, so the whole frame is the same state.
    std::vector<int> candidates;
    for (int i = best % 255; i < LoopFrames; i += 255) {
      if (i >= 2 && tables[i].Table == tables[best].Table) candidates.push_back(i);
    }
    pcsim::Image reference;
    int chosen = -1;
    double chosenDistance = 1000;
    Rgb pcsimPulse;
    for (int candidate : candidates) {
      pcsim::Image picture;
      RunLoopFrames("", candidate + 1, [&](const LoopFrame& f, const pcsim::Image& p) {
        if (f.Index == candidate) picture = p;
      });
      const screen::ForegroundMask m = screen::ReadForeground(picture, text, 400);
      std::optional<Rgb> b;
      for (const auto& c : m.Banner)
        if (c && !b) b = c;
      const double distance = b ? screen::LevelDistance(*b, m.White, pulse, dos.White) : 999;
      if (distance < chosenDistance) {
        chosen = candidate;
        chosenDistance = distance;
        reference = picture;
        pcsimPulse = *b;
      }
    }
    ASSERT_GE(chosen, 0);
    // Bars and pulse both step once a frame from the loop's start, in DOSBox as in pcsim.
    EXPECT_LE(chosenDistance, CrossLevels)
        << "no pcsim frame with these bars has the banner colour " << screen::Describe(pulse);
    const std::string refName = file.substr(0, file.size() - 4) + "_pcsim.png";
    pcsim::WritePng(reference, refName);
    RecordProperty("pcsim_frame_for_" + file.substr(file.rfind('/') + 1), chosen);
    std::printf("%s: loop frame %d of pcsim (%s), banner DOSBox %s pcsim %s\n", file.c_str(),
                chosen, refName.c_str(), screen::Describe(pulse).c_str(),
                screen::Describe(pcsimPulse).c_str());

    const screen::ForegroundMask sim = screen::ReadForeground(reference, text, 400);
    // Line by line, for looking at: both backgrounds and the table rows around y - 1.
    if (FILE* lines = std::fopen((file.substr(0, file.size() - 4) + "_lines.txt").c_str(), "w")) {
      std::fprintf(lines, "line dosbox pcsim row_y-2 row_y-1 row_y\n");
      const std::vector<uint8_t>& t = tables[chosen].Table;
      auto row = [&](int r) {
        r = std::clamp(r, 0, 349);
        return screen::Describe(screen::FromDac(t[r * 3], t[r * 3 + 1], t[r * 3 + 2]));
      };
      for (int y = 0; y < 400; ++y) {
        std::fprintf(lines, "%d %s %s %s %s %s\n", y,
                     dos.Background[y] ? screen::Describe(*dos.Background[y]).c_str() : "-",
                     sim.Background[y] ? screen::Describe(*sim.Background[y]).c_str() : "-",
                     row(y - 2).c_str(), row(y - 1).c_str(), row(y).c_str());
      }
      std::fclose(lines);
    }
    // pcsim itself draws row y - 1 on line y.
    const screen::RasterMatch simBars =
        screen::MatchRasterTable(sim, tables[chosen].Table, 0, 337, 0, 0.5);
    EXPECT_TRUE(simBars.Mismatched.empty())
        << simBars.Mismatched.size() << " lines of pcsim's frame off its table";
    EXPECT_EQ(screen::FindPanelTop(reference, PanelBlue), 337);

    const screen::MaskComparison glyphs = screen::CompareMasks(dos, sim, 0, LastDisplayedLine + 1);
    EXPECT_EQ(glyphs.Different, 0)
        << "glyph masks differ, first at x " << glyphs.FirstX << " line " << glyphs.FirstY << " ("
        << glyphs.Compared << " pixels compared)";
    EXPECT_LT(glyphs.Undecided, glyphs.Compared / 20)
        << "too many pixels where text and background coincide";
    std::printf(
        "  glyph mask: %d pixels compared, %d differ, %d undecided; bars: %d lines with a "
        "background, as row y-2 / y-1 / y: %d / %d / %d\n",
        glyphs.Compared, glyphs.Different, glyphs.Undecided, bars.Checked, bars.Shift[0],
        bars.Shift[1], bars.Shift[2]);
  }
}

// --------------------------------------------------------------------------------------
// Scrolling, seen frame by frame in DOSBox's own capture.

struct ScrollTrack {
  std::vector<int> Top;  // per frame: the window's top video row, -1 where none is shown
  // Per frame: the display refreshes since the frame before, as the bars count them. A
  // video capture may miss a refresh now and then; empty when every refresh is a frame.
  std::vector<int> Refreshes;
  int RefreshesAt(int i) const { return Refreshes.empty() ? 1 : Refreshes[i]; }
};

// Finds the run where the window moves from `from` to `to` and checks it takes one
// refresh per row; returns the frame where it arrived, or -1.
int ExpectOneRowAFrame(const ScrollTrack& t, int startFrame, int from, int to) {
  const int step = to > from ? 1 : -1;
  int leave = -1;
  for (int i = std::max(startFrame, 1); i < int(t.Top.size()); ++i) {
    if (t.Top[i - 1] == from && t.Top[i] >= 0 && (t.Top[i] - from) * step > 0) {
      leave = i;
      break;
    }
  }
  if (leave < 0) {
    ADD_FAILURE() << "the window never left row " << from << " towards " << to;
    return -1;
  }
  // The key may have gone down in the middle of refreshes the capture missed.
  if ((t.Top[leave] - from) * step > t.RefreshesAt(leave)) {
    ADD_FAILURE() << "frame " << leave << " shows row " << t.Top[leave] << ", "
                  << (t.Top[leave] - from) * step << " rows from " << from << " in "
                  << t.RefreshesAt(leave) << " refreshes";
    return -1;
  }
  for (int row = t.Top[leave], i = leave + 1;; ++i) {
    if (row == to) return i - 1;
    if (i >= int(t.Top.size())) {
      ADD_FAILURE() << "the frames ended at row " << row << " before row " << to;
      return -1;
    }
    const int refreshes = t.RefreshesAt(i);
    if (refreshes == 0) {
      ADD_FAILURE() << "frame " << i << " shows the bars of the frame before it: a refresh "
                    << "passed without a pass of the frame loop (at row " << row << ")";
      return -1;
    }
    const int next = step > 0 ? std::min(row + refreshes, to) : std::max(row - refreshes, to);
    if (t.Top[i] != next) {
      ADD_FAILURE() << "frame " << i << " shows row " << t.Top[i]
                    << " where one row a refresh gives " << next << " (moving from " << from
                    << " to " << to << ", " << refreshes << " refreshes since the frame before)";
      return -1;
    }
    row = next;
  }
}

// The period of the bars in pcsim's loop frames: the least p for which every table
// equals the one p frames later (from the third frame on, over 50 frames at least); 0
// when there is none.
int BarPeriod(const std::vector<std::vector<uint8_t>>& tables) {
  for (size_t p = 1; p + 52 <= tables.size(); ++p) {
    bool same = true;
    for (size_t k = 2; k + p < tables.size() && same; ++k) same = tables[k] == tables[k + p];
    if (same) return int(p);
  }
  return 0;
}

// Which of the bars' `period` steps a picture shows (the loop frame, from the third, whose
// table its background follows on every line), and the refreshes since the frame before.
struct BarReading {
  int Step = -1;      // -1 when it cannot be told
  int Refreshes = 1;  // taken as one unless both frames' steps are known
};

BarReading ReadBarStep(const screen::ForegroundMask& mask,
                       const std::vector<std::vector<uint8_t>>& tables, int period, int after) {
  const auto fits = [&](int step) {
    const screen::RasterMatch m =
        screen::MatchRasterTable(mask, tables[2 + step], 0, 337, 1, CrossLevels);
    return m.Checked >= 100 && m.Mismatched.empty();
  };
  if (after >= 0) {
    // The next step first; then one or two refreshes the capture missed; then none at all.
    for (int k : {1, 2, 3, 0}) {
      if (fits((after + k) % period)) return {(after + k) % period, k};
    }
  }
  // Nothing to go on from: a step only where no second one fits as well, since where the
  // bars glide slowly neighbouring steps may both fit within a line.
  int found = -1, fitting = 0;
  for (int step = 0; step < period; ++step) {
    if (fits(step)) found = step, ++fitting;
  }
  return {fitting == 1 ? found : -1, 1};
}

// One frame's window row, -1 unless the finder is sure: a real window matches nearly
// exactly and far better than any other.
int WindowRow(const screen::WindowFinder& finder, const pcsim::Image& image, std::string& log) {
  const screen::WindowGuess g = finder.Find(image);
  char line[96];
  std::snprintf(line, sizeof line, "%d %.4f %.4f\n", g.TopRow, g.Score, g.NextScore);
  log += line;
  const bool sure = g.TopRow >= 0 && g.Score < 0.01 && g.NextScore > 4 * g.Score + 0.01;
  return sure ? g.TopRow : -1;
}

struct ScrollCase {
  const char* Name;
  const char* DownKey;  // runner's key names
  const char* UpKey;
  const char* PcsimDown;  // pcsim's
  const char* PcsimUp;
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.Name; }

class DosBoxScrollTest : public DosBoxTest, public ::testing::WithParamInterface<ScrollCase> {};

// A whole session: the found screen fades out, the opening, the key held down to the
// end, its twin held up to the top, Esc: exit code 0, the credit lines left behind.
TEST_P(DosBoxScrollTest, WholeSessionScrollsOneRowAFrameAndEndsWithTheCreditLines) {
  const ScrollCase& c = GetParam();
  dosbox::Options options;
  options.Video = true;
  // Beside stress-ng the whole test has taken up to 112 s: the runner gets more than its
  // default 90 s.
  options.TimeoutSeconds = 180;
  // Timed in DOSBox's own frames (3.5 s of opening, 5 s per key, 0.4 s between), so a
  // loaded host that slows DOSBox down does not cut the scrolling short.
  options.Keys = std::string("waitframes 245; holdframes ") + c.DownKey +
                 " 350; waitframes 28; holdframes " + c.UpKey + " 350; waitframes 28; " +
                 EscapeAfter(0);
  // DOSBox runs in real time, mostly waiting for its frames; pcsim's side of the session
  // is worked out meanwhile.
  std::future<dosbox::Result> dosboxRun = std::async(
      std::launch::async, [&] { return dosbox::Run(std::string("session_") + c.Name, options); });

  // pcsim: the same session in frames. The window finder, read on pcsim's frames, must
  // agree with the program's own TopRow (which already holds the next frame's row when a
  // picture is finished).
  std::optional<screen::WindowFinder> pcsimFinder;
  ScrollTrack pcsimTrack;
  std::vector<int> pcsimTopRow;
  std::vector<std::vector<uint8_t>> pcsimTables;
  std::string pcsimLog;
  screen::TextScreen text =
      RunLoopFrames(std::string("wait 10; hold ") + c.PcsimDown + " 200; wait 20; hold " +
                        c.PcsimUp + " 200; wait 20; tap esc",
                    1000, [&](const LoopFrame& f, const pcsim::Image& p) {
                      if (!pcsimFinder) pcsimFinder.emplace(ViewerScreen());
                      pcsimTopRow.push_back(f.TopRow);
                      if (!M().Finished()) pcsimTables.push_back(f.Table);
                      pcsimTrack.Top.push_back(WindowRow(*pcsimFinder, p, pcsimLog));
                    });
  // The bars take the same step on every refresh, scrolling or not.
  const int period = BarPeriod(pcsimTables);
  ASSERT_GT(period, 0) << "the bars of pcsim's loop frames do not repeat";

  const dosbox::Result run = dosboxRun.get();
  ExpectRunnerOk(run);
  EXPECT_EQ(run.ExitCode, 0);
  ExpectVectorsKept(run);
  ASSERT_GT(run.VideoFrames, 300) << "too few frames captured in " << run.VideoFolder;
  const screen::WindowFinder finder(text);
  int agree = 0, known = 0;
  for (size_t i = 1; i < pcsimTrack.Top.size(); ++i) {
    if (pcsimTrack.Top[i] < 0) continue;
    ++known;
    if (pcsimTrack.Top[i] == pcsimTopRow[i - 1]) ++agree;
  }
  EXPECT_GT(known, 400);
  EXPECT_EQ(agree, known) << "the window finder disagrees with pcsim's TopRow";
  const int pcsimBottom = ExpectOneRowAFrame(pcsimTrack, 0, 4, screen::LastTopRow);
  if (pcsimBottom > 0) ExpectOneRowAFrame(pcsimTrack, pcsimBottom, screen::LastTopRow, 4);

  // DOSBox, every frame once: window row, panel top, brightness; the frames are read by a
  // few threads side by side.
  struct FrameFacts {
    int Brightness = 0, Panel = -1, PanelAnywhere = -1, Top = -1;
    std::string Log, Error;
  };
  std::vector<FrameFacts> facts(run.VideoFrames);
  constexpr int Readers = 4;
  std::vector<std::thread> readers;
  for (int r = 0; r < Readers; ++r) {
    readers.emplace_back([&, r] {
      for (int i = r; i < run.VideoFrames; i += Readers) {
        FrameFacts& f = facts[i];
        try {
          const pcsim::Image image = pcsim::ReadPng(dosbox::FramePath(run, i));
          f.Brightness = *std::max_element(image.Rgb.begin(), image.Rgb.end());
          const bool viewerWidth = image.Width == screen::FrameWidth;
          f.Panel = viewerWidth ? screen::FindPanelTop(image, PanelBlue) : -1;
          f.PanelAnywhere = screen::FindPanelTop(image, PanelBlue, 0);
          f.Log = std::to_string(i) + " " + std::to_string(f.Panel) + " ";
          f.Top = viewerWidth ? WindowRow(finder, image, f.Log) : (f.Log += "-\n", -1);
        } catch (const std::exception& e) {
          f.Error = e.what();
        }
      }
    });
  }
  for (std::thread& t : readers) t.join();
  ScrollTrack track;
  std::vector<int> panel, panelAnywhere, brightness;
  std::string log;
  for (const FrameFacts& f : facts) {
    ASSERT_EQ(f.Error, "");
    brightness.push_back(f.Brightness);
    panel.push_back(f.Panel);
    panelAnywhere.push_back(f.PanelAnywhere);
    track.Top.push_back(f.Top);
    log += f.Log;
  }
  // The capture may miss a refresh when the host is busy (seen once in hundreds of runs on
  // a loaded machine). The bars take one step a refresh, so where the window moves the
  // step each frame shows says how many refreshes it is on from the frame before, and the
  // rows are held to the refreshes DOSBox really ran.
  const int frames = int(track.Top.size());
  const auto moves = [&](int i) { return i > 0 && i < frames && track.Top[i] != track.Top[i - 1]; };
  track.Refreshes.assign(frames, 1);
  int lastStep = -1, missed = 0, stepsRead = 0;
  for (int i = 0; i < frames; ++i) {
    BarReading bars;
    if (track.Top[i] >= 0 && (moves(i) || moves(i + 1))) {
      screen::TextScreen shown = text;
      shown.StartRow = track.Top[i];
      const pcsim::Image image = pcsim::ReadPng(dosbox::FramePath(run, i));
      bars = ReadBarStep(screen::ReadForeground(image, shown, 337), pcsimTables, period, lastStep);
      stepsRead += bars.Step >= 0;
    }
    track.Refreshes[i] = bars.Refreshes;
    missed += std::max(bars.Refreshes - 1, 0);
    if (bars.Refreshes != 1) {
      log += "# frame " + std::to_string(i) + ": " + std::to_string(bars.Refreshes) +
             " refreshes since the frame before\n";
    }
    lastStep = bars.Step;
  }
  FILE* out = std::fopen((run.Folder + "/frames.txt").c_str(), "w");
  if (out) {
    std::fputs("frame panel_top window_row score next_score\n", out);
    std::fputs(log.c_str(), out);
    std::fclose(out);
  }
  const int bottom = ExpectOneRowAFrame(track, 0, 4, screen::LastTopRow);
  ASSERT_GT(bottom, 0) << "see " << run.Folder << "/frames.txt";
  // Held on at the end: no further row.
  int held = 0;
  for (int i = bottom; i < int(track.Top.size()) && track.Top[i] == screen::LastTopRow; ++i) ++held;
  EXPECT_GT(held, 10) << "the window did not stay on the last 24 rows";
  const int top = ExpectOneRowAFrame(track, bottom, screen::LastTopRow, 4);
  EXPECT_GT(top, 0);
  std::printf(
      "DOSBox frames: down to row %d at frame %d, up to row 4 at %d; the bars' step read on "
      "%d frames where the window moves, the capture missed %d refreshes\n",
      screen::LastTopRow, bottom, top, stepsRead, missed);
  // A capture that misses more than the odd refresh says too little about each one.
  EXPECT_LE(missed, run.VideoFrames / 100) << "see " << run.Folder << "/frames.txt";

  // The opening: the panel appears at 383 and rises one line a frame to 337.
  int first383 = -1;
  for (int i = 0; i < bottom && first383 < 0; ++i) {
    if (panel[i] == 383) first383 = i;
  }
  ASSERT_GE(first383, 1) << "no frame shows the panel's first step at line 383";
  EXPECT_EQ(panel[first383 - 1], -1) << "a panel showed before the step at line 383";
  for (int step = 0; step <= 383 - 337; ++step) {
    EXPECT_EQ(panel[first383 + step], 383 - step) << "opening frame " << first383 + step;
  }
  EXPECT_EQ(panel[first383 + 47], 337) << "the panel did not stay at 337";

  // The found screen fades out: from full brightness down to the darkest levels, never
  // brighter from one frame to the next. (The last step to black and the first of the
  // fade-in may fall into one frame, so a wholly black frame is not required.)
  int dark = -1;
  for (int i = 0; i < first383 && dark < 0; ++i) {
    if (brightness[i] <= 8) dark = i;
  }
  ASSERT_GT(dark, 0) << "the found screen never went dark before the opening";
  int fadeStart = dark;
  while (fadeStart > 0 && brightness[fadeStart - 1] >= brightness[fadeStart] &&
         brightness[fadeStart] < 255) {
    --fadeStart;
  }
  EXPECT_EQ(brightness[fadeStart], 255) << "the fade did not start from the found screen";
  EXPECT_GE(dark - fadeStart, 32) << "the found screen went dark without a fade";
  // Built in the dark: until the panel's first step nothing of the panel shows, not even
  // for the one frame the CRT controller still starts at video row 0.
  for (int i = dark; i < first383; ++i) {
    EXPECT_EQ(panelAnywhere[i], -1) << "frame " << i << " shows the panel before the opening";
  }
  std::printf("fade-out: frames %d..%d; the panel's first step at frame %d\n", fadeStart, dark,
              first383);

  // The screen left behind.
  ASSERT_EQ(run.Screen.size(), 4002u);
  ASSERT_TRUE(M().Finished());
  const uint8_t* pcsimText = M().Video().TextMemory();
  for (int row = 0; row < 25; ++row) {
    std::string dosRow, simRow;
    for (int col = 0; col < 80; ++col) {
      dosRow += char(run.Screen[(row * 80 + col) * 2]);
      simRow += char(pcsimText[(row * 80 + col) * 2]);
    }
    EXPECT_EQ(dosRow, simRow) << "screen row " << row;
  }
  const uint8_t attribute = run.Screen[1];
  for (int cell = 0; cell < 2000; ++cell) {
    ASSERT_EQ(run.Screen[cell * 2 + 1], attribute) << "cell " << cell << " has another attribute";
  }
  EXPECT_EQ(run.Screen[4000], 0) << "cursor column";
  EXPECT_EQ(run.Screen[4001], 3) << "cursor row";
  EXPECT_EQ(M().ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, DosBoxScrollTest,
                         ::testing::Values(ScrollCase{"Arrows", "Down", "Up", "down", "up"},
                                           ScrollCase{"Keypad", "KP2", "KP8", "kp2", "kp8"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --------------------------------------------------------------------------------------
// The runner's keys as a program's own keyboard handler sees them: grey arrows with their
// E0 prefix, keypad 2 and 8 by keycode without Num Lock wrapping, Esc.

TEST(DosBoxRunnerTest, KeysArriveAsTheirScanCodes) {
  dosbox::Options options;
  options.Program = std::string(DOSBOX_HELPERS_DIR) + "/KEYLOG.COM";
  options.Arguments = "KEYS.BIN";
  options.Keys =
      "wait 300; tap Down; wait 100; tap KP2; wait 100; tap Up; wait 100; tap KP8; wait 100; tap "
      "Escape";
  options.TimeoutSeconds = 30;
  const dosbox::Result run = dosbox::Run("runner_keys", options);
  ASSERT_TRUE(run.RunnerOk) << run.RunnerLog;
  EXPECT_EQ(run.ExitCode, 0);
  const std::vector<uint8_t> want = {0xE0, 0x50, 0xE0, 0xD0, 0x50, 0xD0, 0xE0,
                                     0x48, 0xE0, 0xC8, 0x48, 0xC8, 0x01, 0x81};
  EXPECT_EQ(Hex(dosbox::DriveFile(run, "KEYS.BIN")), Hex(want));
}

// --------------------------------------------------------------------------------------
// Pause while the found screen fades out. DOSBox's keyboard sends E1 1D 45 E1 9D C5 for
// it; no BIOS pause may follow, so the panel has risen on time and the one Esc after the
// opening ends the viewer.

TEST_F(DosBoxTest, PauseDuringTheFadeLeavesTheOpeningOnTimeAndTheOneEscAfterItEndsTheViewer) {
  dosbox::Options options;
  options.Keys = "wait 300; tap Pause; wait 5000; tap Escape";
  options.Shots = {{4500, "after_opening.png"}};
  options.TimeoutSeconds = 40;
  const dosbox::Result run = dosbox::Run("pause_in_fade", options);
  ExpectRunnerOk(run);
  EXPECT_EQ(run.ExitCode, 0);
  ExpectVectorsKept(run);
  ASSERT_EQ(run.ShotFiles.size(), 1u);
  pcsim::Image grab;
  ASSERT_NO_THROW(grab = pcsim::ReadPng(run.ShotFiles[0]));
  EXPECT_EQ(screen::FindPanelTop(grab, PanelBlue), 337) << "the panel has risen 4.5 s in";
}

// --------------------------------------------------------------------------------------
// Refusals: the message DOSBox's console gets is byte for byte pcsim's.

struct RefusalCase {
  const char* Name;
  const char* Machine;  // DOSBox
  const char* Before;
  pcsim::MachineType Video;  // pcsim
  uint8_t DosMajor, DosMinor;
  const char* Message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.Name; }

class DosBoxRefusalTest : public DosBoxTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DosBoxRefusalTest, MessageAndExitCodeAsPcsimGivesThem) {
  const RefusalCase& c = GetParam();
  dosbox::Options options;
  options.Machine = c.Machine;
  if (*c.Before) options.Before.push_back(c.Before);
  options.RedirectOutput = true;
  options.TimeoutSeconds = 30;
  const dosbox::Result run = dosbox::Run(std::string("refusal_") + c.Name, options);
  ExpectRunnerOk(run);
  ExpectVectorsKept(run);

  pcsim::MachineConfig config;
  config.Video = c.Video;
  config.DosMajor = c.DosMajor;
  config.DosMinor = c.DosMinor;
  Boot(config);
  ASSERT_EQ(RunFrames(600), pcsim::StopReason::Exited);
  const std::string& console = M().ConsoleBytes();
  const std::string dos(run.Output.begin(), run.Output.end());
  EXPECT_EQ(dos, console) << "DOSBox: " << Hex(run.Output) << "\npcsim:  "
                          << Hex(std::vector<uint8_t>(console.begin(), console.end()));
  EXPECT_NE(dos.find(c.Message), std::string::npos) << dos;
  EXPECT_EQ(run.ExitCode, M().ExitCode().value_or(-1));
}

INSTANTIATE_TEST_SUITE_P(Checks, DosBoxRefusalTest,
                         ::testing::Values(RefusalCase{"Ega", "ega", "", pcsim::MachineType::Ega, 6,
                                                       22, "VGA"},
                                           RefusalCase{"Dos4", "vgaonly", "VER SET 4 0",
                                                       pcsim::MachineType::Vga, 4, 0, "DOS"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
