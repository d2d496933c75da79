// The viewer's opening and its resting screen, seen in the pictures pcsim renders:
// the info text fades in while the panel rises from the bottom edge one scan line
// per step, then the window shows the info text above the panel.
#include <cstdint>
#include <string>
#include <vector>
#include "pc_facts.h"

#include "pcsim_fixture.h"
#include "viewer_screen_checks.h"

namespace {

using viewer_checks::CheckTextLines;
using viewer_checks::FirstUniformLine;
using viewer_checks::Rgb;

constexpr int OpeningSteps = 64;
constexpr int WindowLines = 336;  // 24 rows of 14 scan lines
constexpr int ShownLines = 392;   // 28 rows after the 14-line font goes in

class ViewerScreen : public ProgramTest {
 protected:
  Rgb DacRgb(int entry) {
    auto widen = [&](int c) { return pc::Widen6To8(M().Video().DacComponent(entry, c)); };
    return {widen(0), widen(1), widen(2)};
  }
  int LineCompare() {
    pcsim::Vga& v = M().Video();
    return v.Crtc(0x18) | ((v.Crtc(0x07) >> 4) & 1) << 8 | ((v.Crtc(0x09) >> 6) & 1) << 9;
  }
  std::vector<uint8_t> BodyRows(int firstRow, int rows) {
    const std::vector<uint8_t> body = Bytes("BodyImage", 26560);
    return {body.begin() + firstRow * 160, body.begin() + (firstRow + rows) * 160};
  }
  void SaveFrame(const std::string& name) {
    pcsim::WritePng(LastFrame(), std::string(::testing::TempDir()) + name);
  }
};

struct OpeningFrame {
  int FadeStep = 0;
  uint8_t Text[3], Banner[3];
  int LineCompare = 0;
  int PanelLine = -1;
  std::string WindowProblems, PanelProblems;
};

TEST_F(ViewerScreen, OpeningFadesTheTextInAndRaisesThePanelOneLinePerStep) {
  Boot();
  RunTo("SetDacColour");  // the opening is about to begin (FadeStep 0)
  ASSERT_EQ(Word("FadeStep"), 0);
  const std::vector<uint8_t> font = Bytes("ViewerFont", 3584);
  const std::vector<uint8_t> panel = Bytes("PanelImage", 640);
  const std::vector<uint8_t> window = BodyRows(0, 24);
  const Rgb panelBlue = DacRgb(1);  // the panel's bar: colour 1 keeps the DAC colour found
  ASSERT_FALSE(panelBlue == Rgb{}) << "the panel colour should be back before the opening";

  std::vector<OpeningFrame> frames;
  M().AddFrameObserver([&](uint64_t, const pcsim::Image& picture) {
    OpeningFrame f;
    f.FadeStep = int16_t(Word("FadeStep"));
    for (int c = 0; c < 3; ++c) {
      f.Text[c] = M().Video().DacComponent(2, c);
      f.Banner[c] = M().Video().DacComponent(3, c);
    }
    f.LineCompare = LineCompare();
    f.PanelLine = FirstUniformLine(picture, panelBlue);
    const int windowEnd = f.PanelLine < 0 ? WindowLines : std::min(WindowLines, f.PanelLine);
    f.WindowProblems = CheckTextLines(picture, 0, windowEnd, window, 0, font);
    if (f.PanelLine >= 0)
      f.PanelProblems =
          CheckTextLines(picture, f.PanelLine, ShownLines - f.PanelLine, panel, 0, font);
    if (f.FadeStep == 8 || f.FadeStep == 17 || f.FadeStep == 40 || f.FadeStep == 63)
      pcsim::WritePng(picture, std::string(::testing::TempDir()) + "viewer_opening_fadestep" +
                                   std::to_string(f.FadeStep) + ".png");
    frames.push_back(f);
  });
  RunTo("DrawBars");  // the first frame of the loop

  ASSERT_GE(frames.size(), size_t(OpeningSteps));
  for (int step = 0; step < OpeningSteps; ++step) {
    const OpeningFrame& f = frames[step];
    SCOPED_TRACE(testing::Message() << "frame of FadeStep " << step);
    ASSERT_EQ(f.FadeStep, step) << "one frame per step";
    EXPECT_EQ(f.Text[0], step);
    EXPECT_EQ(f.Text[1], step);
    EXPECT_EQ(f.Text[2], step);
    EXPECT_EQ(f.Banner[0], step);
    EXPECT_EQ(f.Banner[1], step);
    EXPECT_EQ(f.Banner[2], 0);
    if (step <= 16) {
      EXPECT_EQ(f.LineCompare, 400);
      EXPECT_EQ(f.PanelLine, -1) << "no panel up to FadeStep 16";
    } else {
      EXPECT_EQ(f.LineCompare, 399 - step);
      EXPECT_EQ(f.PanelLine, 400 - step) << "the panel starts one line below the compare line";
    }
    // At FadeStep 0 the text is still black on black.
    if (step > 0) EXPECT_EQ(f.WindowProblems, "");
    EXPECT_EQ(f.PanelProblems, "");
  }
  EXPECT_EQ(frames[17].PanelLine, 383);
  EXPECT_EQ(frames[63].PanelLine, 337);
  // Whatever frames the loop set-up spans: the panel has come to rest.
  for (size_t i = OpeningSteps; i < frames.size(); ++i) EXPECT_EQ(frames[i].PanelLine, 337);
}

TEST_F(ViewerScreen, TextMemoryHoldsThePanelThenTheBodyAndNothingPastRow169) {
  Boot();
  // What text memory holds before the program, below the 25 rows of the screen.
  constexpr uint32_t Text = 0xB8000;
  constexpr uint32_t ScreenBytes = 25 * 160, Size = 0x8000;
  auto marker = [](uint32_t i) { return uint8_t(i * 13 + 7); };
  for (uint32_t i = ScreenBytes; i < Size; ++i) M().WriteByte(Text + i, marker(i));
  auto memory = [&](uint32_t from, uint32_t to) {
    std::vector<uint8_t> bytes;
    for (uint32_t i = from; i < to; ++i) bytes.push_back(M().ReadByte(Text + i));
    return bytes;
  };
  auto markers = [&](uint32_t from, uint32_t to) {
    std::vector<uint8_t> bytes;
    for (uint32_t i = from; i < to; ++i) bytes.push_back(marker(i));
    return bytes;
  };
  const std::vector<uint8_t> panel = Bytes("PanelImage", 640);
  const std::vector<uint8_t> body = Bytes("BodyImage", 26560);

  RunTo("SetDacColour");  // the opening: the panel and 24 body rows only
  EXPECT_EQ(memory(0, 640), panel);
  EXPECT_EQ(memory(640, 640 + 3840), std::vector<uint8_t>(body.begin(), body.begin() + 3840));
  EXPECT_EQ(memory(640 + 3840, Size), markers(640 + 3840, Size)) << "rows 28 on were written";

  RunTo("DrawBars");  // the whole body, and the loop scrolls to the bottom
  Keys("byte 0x50; wait 160");
  ASSERT_EQ(RunFrames(150), pcsim::StopReason::FrameLimit);
  ASSERT_EQ(Word("TopRow"), 146);
  EXPECT_EQ(memory(0, 640), panel);
  EXPECT_EQ(memory(640, 640 + 26560), body);
  EXPECT_EQ(memory(0x6A40, Size), markers(0x6A40, Size)) << "rows 170 on were written";
}

TEST_F(ViewerScreen, WindowShowsTheFirst24BodyRowsAboveThePanelAtTopRow4) {
  Boot();
  RunTo("DrawBars");
  ASSERT_EQ(RunFrames(4), pcsim::StopReason::FrameLimit);
  ASSERT_EQ(Word("TopRow"), 4);
  SaveFrame("viewer_toprow4.png");
  const std::vector<uint8_t> font = Bytes("ViewerFont", 3584);
  int blind = 0;
  EXPECT_EQ(CheckTextLines(LastFrame(), 0, WindowLines, BodyRows(0, 24), 0, font, &blind), "");
  EXPECT_LT(blind, 20) << "too few scan lines could be told apart from the bars";
  // One row or one scan line off is not the same picture.
  EXPECT_NE(CheckTextLines(LastFrame(), 0, WindowLines, BodyRows(1, 24), 0, font), "");
  EXPECT_NE(CheckTextLines(LastFrame(), 1, WindowLines - 1, BodyRows(0, 24), 0, font), "");
  // Panel rows 0-3 from line 337 to the end of the 28th row.
  const std::vector<uint8_t> panel = Bytes("PanelImage", 640);
  EXPECT_EQ(CheckTextLines(LastFrame(), 337, ShownLines - 337, panel, 0, font), "");
  EXPECT_NE(CheckTextLines(LastFrame(), 336, ShownLines - 336, panel, 0, font), "");
  EXPECT_NE(CheckTextLines(LastFrame(), 338, ShownLines - 338, panel, 0, font), "");
}

TEST_F(ViewerScreen, WindowShowsTheLast24BodyRowsAtTopRow146) {
  Boot();
  RunTo("DrawBars");
  M().SendKeyBytes({0x50});  // Down, held
  ASSERT_EQ(RunFrames(160), pcsim::StopReason::FrameLimit);
  ASSERT_EQ(Word("TopRow"), 146);
  SaveFrame("viewer_toprow146.png");
  const std::vector<uint8_t> font = Bytes("ViewerFont", 3584);
  int blind = 0;
  EXPECT_EQ(CheckTextLines(LastFrame(), 0, WindowLines, BodyRows(142, 24), 0, font, &blind), "");
  EXPECT_LT(blind, 20);
  EXPECT_NE(CheckTextLines(LastFrame(), 0, WindowLines, BodyRows(141, 24), 0, font), "");
  EXPECT_EQ(CheckTextLines(LastFrame(), 337, ShownLines - 337, Bytes("PanelImage", 640), 0, font),
            "");
}

}  // namespace
