// pcsim --window on a real X server (Xvfb): the window shows exactly the frames pcsim
// renders, host keys reach the program as PC keys, the pace is the VGA's refresh, and
// bad usage gets a one-line error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "front/image_png.h"
#include "front/sdl_library.h"
#include "front/video_recorder.h"
#include "front/window.h"

extern char** environ;

// x11_close_request.cpp: what a window manager's close button does.
bool RequestWindowClose(const std::string& display, unsigned long window);
// x11_window_pixels.cpp: a window's contents as 8-bit RGB.
bool ReadWindowPixels(const std::string& display, unsigned long window, int& width, int& height,
                      std::vector<unsigned char>& rgb);

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A scratch path of this test process: other builds of the tree may run the same tests
// at the same time.
std::string Scratch(const std::string& name) {
  return ::testing::TempDir() + name + "_" + std::to_string(getpid());
}

std::vector<char*> CArgs(std::vector<std::string>& args) {
  std::vector<char*> out;
  for (std::string& a : args) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

// The environment with DISPLAY set to `display` (or removed when it is empty).
std::vector<std::string> EnvironmentWith(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    env.push_back(v);
  }
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  return env;
}

class Process {
 public:
  // Starts args[0] from PATH (or by path) with stdout and stderr into files.
  Process(std::vector<std::string> args, const std::string& display, const std::string& outPath,
          const std::string& errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> env = EnvironmentWith(display);
    std::vector<char*> cargs = CArgs(args), cenv = CArgs(env);
    if (posix_spawnp(&pid_, cargs[0], &actions, nullptr, cargs.data(), cenv.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      Wait(10s);
    }
  }
  bool Started() const { return pid_ > 0; }
  // The exit code, or nothing when it is still running after `timeout`.
  std::optional<int> Wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > end) break;
      std::this_thread::sleep_for(10ms);
    }
    return status_;
  }
  void Signal(int signal) {
    if (pid_ > 0 && !status_) kill(pid_, signal);
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const size_t nl = t.find_last_of('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

// Runs a command to its end; returns its exit code and its stdout.
int RunTool(std::vector<std::string> args, const std::string& display, std::string& out,
            const std::string& scratch) {
  Process p(std::move(args), display, scratch + ".out", scratch + ".err");
  if (!p.Started()) return -1;
  const std::optional<int> rc = p.Wait(60s);
  out = ReadText(scratch + ".out");
  return rc.value_or(-1);
}

bool Equal(const pcsim::Image& a, const pcsim::Image& b) {
  return a.Width == b.Width && a.Height == b.Height && a.Rgb == b.Rgb;
}

// The frame zoomed by `scale` in both directions, one picture pixel per scale x scale block.
pcsim::Image Zoom(const pcsim::Image& frame, int scale) {
  pcsim::Image out;
  out.Width = frame.Width * scale;
  out.Height = frame.Height * scale;
  out.Rgb.resize(static_cast<size_t>(out.Width) * out.Height * 3);
  for (int y = 0; y < out.Height; ++y) {
    for (int x = 0; x < out.Width; ++x) {
      const uint8_t* s = &frame.Rgb[(static_cast<size_t>(y / scale) * frame.Width + x / scale) * 3];
      std::copy(s, s + 3, &out.Rgb[(static_cast<size_t>(y) * out.Width + x) * 3]);
    }
  }
  return out;
}

// An X server of our own for the test's lifetime.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& scratch) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, (scratch + ".xvfb").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {"Xvfb", "-displayfd",   "3",         "-screen",
                                     "0",    "1600x1000x24", "-nolisten", "tcp"};
    std::vector<char*> cargs = CArgs(args);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, cargs.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // Xvfb writes its display number on that descriptor once it takes connections.
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

class PcsimWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool"}) {
      if (!pcsim::ProgramOnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    scratch_ =
        Scratch("pcsim_window_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    display_ = std::make_unique<VirtualDisplay>((scratch_ / "display").string());
    ASSERT_FALSE(display_->Name().empty()) << ReadText((scratch_ / "display.xvfb").string());
  }

  void TearDown() override {
    // Kept for a look when the test failed.
    if (!HasFailure() && !scratch_.empty()) fs::remove_all(scratch_);
  }

  std::string Tool(std::vector<std::string> args) {
    std::string out;
    const int rc = RunTool(std::move(args), display_->Name(), out, (scratch_ / "tool").string());
    EXPECT_EQ(rc, 0) << "tool failed: " << ReadText((scratch_ / "tool.err").string());
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }

  // The window's contents as pixels, also written to the scratch folder for a look.
  pcsim::Image Screenshot(const std::string& window, const std::string& name) {
    pcsim::Image shot;
    if (!ReadWindowPixels(display_->Name(), std::stoul(window), shot.Width, shot.Height,
                          shot.Rgb)) {
      ADD_FAILURE() << "cannot read the pixels of window " << window;
      return {};
    }
    pcsim::WritePng(shot, (scratch_ / name).string());
    return shot;
  }

  fs::path scratch_;
  std::unique_ptr<VirtualDisplay> display_;
};

// The frames pcsim has recorded so far into `dir` (a frame still being written is not one).
size_t RecordedFrames(const fs::path& dir) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ".png";
  return n;
}

// Waits until pcsim has recorded `more` frames from now on. A slow host slows pcsim's
// window down with it, so the keys are held for frames of the VGA, not for a wall time the
// program may not have had.
void AwaitFrames(const fs::path& dir, size_t more) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  const size_t from = RecordedFrames(dir);
  size_t n = from;
  while (n < from + more && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(5ms);
    n = RecordedFrames(dir);
  }
  EXPECT_GE(n, from + more) << "pcsim recorded " << n - from << " of " << more << " frames in 60 s";
}

TEST_F(PcsimWindow, ShowsThePcsimFramesAndTakesTheKeyboard) {
  const fs::path frames = scratch_ / "frames";
  fs::create_directories(frames);
  const std::string csv = (scratch_ / "top_row.csv").string();
  // The window shows the border a monitor shows; the recorded frames have it when asked.
  Process pcsim({PCSIM_PATH, BANDS_EXE_PATH, "--window", "--record", frames.string(), "--border",
                 "--watch", "TopRow", "--watch-out", csv},
                display_->Name(), (scratch_ / "pcsim.out").string(),
                (scratch_ / "pcsim.err").string());
  ASSERT_TRUE(pcsim.Started());

  const std::string window = Tool({"xdotool", "search", "--sync", "--name", "^pcsim: BANDS.EXE$"});
  ASSERT_FALSE(window.empty());
  Tool({"xdotool", "windowfocus", "--sync", window});
  // The opening: fade, panel slide, first bars (3.5 s at the VGA's refresh).
  AwaitFrames(frames, 245);

  // Mid-run, with the bars moving every frame, the window holds exactly one of the frames
  // pcsim rendered, at twice its size: 640x400 and the border, 16 dots at the left, 8
  // lines above and 14 below the 392 lines of text.
  const pcsim::Image live = Screenshot(window, "live.png");
  EXPECT_EQ(live.Width, 2 * (16 + 640));
  EXPECT_EQ(live.Height, 2 * (8 + 392 + 14));

  // The separate Down arrow, held for a second, scrolls; Up brings the window back.
  Tool({"xdotool", "keydown", "Down"});
  AwaitFrames(frames, 70);
  Tool({"xdotool", "keyup", "Down"});
  AwaitFrames(frames, 21);
  Tool({"xdotool", "keydown", "KP_Up"});
  AwaitFrames(frames, 35);
  Tool({"xdotool", "keyup", "KP_Up"});
  AwaitFrames(frames, 21);
  // Esc counts when it is found held at the end of a frame: it is held until the program
  // has ended; its last screen stays and the title says so.
  Tool({"xdotool", "keydown", "Escape"});
  std::string title;
  for (int i = 0; i < 100 && title.find("exit code") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
    title = Tool({"xdotool", "getwindowname", window});
  }
  Tool({"xdotool", "keyup", "Escape"});
  EXPECT_EQ(title, "pcsim: BANDS.EXE - ended with exit code 0 - press a key or close the window");
  EXPECT_FALSE(pcsim.Wait(500ms).has_value()) << "pcsim ended before a key was pressed";
  const pcsim::Image last = Screenshot(window, "last.png");
  Tool({"xdotool", "key", "space"});
  const std::optional<int> rc = pcsim.Wait(20s);
  ASSERT_TRUE(rc.has_value()) << "pcsim still runs after the key that closes it";
  EXPECT_EQ(*rc, 0);
  const std::string err = ReadText((scratch_ / "pcsim.err").string());
  EXPECT_EQ(LastLine(err), "exit code 0") << err;

  // Compare the screenshots with the recorded frames.
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(frames)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 300u);
  bool liveFound = false;
  for (const fs::path& f : files) {
    const pcsim::Image frame = pcsim::ReadPng(f.string());
    if (frame.Width * 2 == live.Width && Equal(Zoom(frame, 2), live)) {
      liveFound = true;
      break;
    }
  }
  EXPECT_TRUE(liveFound) << "the live screenshot is none of the " << files.size() << " frames";
  const pcsim::Image lastFrame = pcsim::ReadPng(files.back().string());
  EXPECT_EQ(lastFrame.Width, 720 + 18);  // the 9-dot screen and its left border
  EXPECT_TRUE(Equal(Zoom(lastFrame, 2), last)) << "the window after the end is not the last frame";

  // TopRow, frame by frame: one row a frame down while Down was held, back up with keypad 8.
  std::ifstream rows(csv);
  std::string line;
  std::getline(rows, line);
  std::vector<int> top;
  while (std::getline(rows, line)) top.push_back(std::stoi(line.substr(line.find(',') + 1)));
  int highest = 0, upSteps = 0, downSteps = 0;
  // The viewer sets its first row once, before the frame loop; from then on it moves a row a frame.
  size_t first = 1;
  while (first < top.size() && top[first - 1] == 0) ++first;
  for (size_t i = first; i < top.size(); ++i) {
    highest = std::max(highest, top[i]);
    EXPECT_LE(std::abs(top[i] - top[i - 1]), 1) << "frame " << i + 1;
    downSteps += top[i] == top[i - 1] + 1;
    upSteps += top[i] == top[i - 1] - 1;
  }
  // About 70 frames of Down from the first row of the info text, then about 35 back up.
  EXPECT_GT(downSteps, 50);
  EXPECT_GT(upSteps, 20);
  EXPECT_LT(upSteps, downSteps);
  EXPECT_GT(highest, 50);
}

TEST_F(PcsimWindow, ClosingTheWindowEndsTheRun) {
  Process pcsim({PCSIM_PATH, BANDS_EXE_PATH, "--window"}, display_->Name(),
                (scratch_ / "pcsim.out").string(), (scratch_ / "pcsim.err").string());
  ASSERT_TRUE(pcsim.Started());
  const std::string window = Tool({"xdotool", "search", "--sync", "--name", "^pcsim: BANDS.EXE$"});
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(pcsim.Wait(10ms).has_value()) << "pcsim ended on its own";
  ASSERT_TRUE(RequestWindowClose(display_->Name(), std::stoul(window)));
  const std::optional<int> rc = pcsim.Wait(10s);
  ASSERT_TRUE(rc.has_value()) << "pcsim still runs after the window was closed";
  // Not the program's own end: 130, and the last line says why.
  EXPECT_EQ(*rc, 130);
  const std::string err = ReadText((scratch_ / "pcsim.err").string());
  EXPECT_EQ(LastLine(err).rfind("window closed: the program had not ended after ", 0), 0u) << err;
}

TEST_F(PcsimWindow, KeepsTheVgaRefreshForTenSeconds) {
  // 701 frames are 10 s of VGA time; the wall time must be the same within 1%, frame rate
  // 70.09. A frame late by a scheduling hiccup of a few ms moves that by under 0.1%. A host
  // too busy to put every picture up may drop some, but never the pace, and shows one at
  // least every 0.1 s.
  Process pcsim({PCSIM_PATH, BANDS_EXE_PATH, "--window", "--frames", "701"}, display_->Name(),
                (scratch_ / "pcsim.out").string(), (scratch_ / "pcsim.err").string());
  ASSERT_TRUE(pcsim.Started());
  const std::optional<int> rc = pcsim.Wait(60s);
  ASSERT_TRUE(rc.has_value());
  EXPECT_EQ(*rc, 124);  // the frames ran out before the program ended
  const std::string err = ReadText((scratch_ / "pcsim.err").string());
  unsigned long long frames = 0, shown = 0;
  double simulated = 0, wall = 0, rate = 0;
  const size_t at = err.find("window: ");
  ASSERT_NE(at, std::string::npos) << err;
  ASSERT_EQ(std::sscanf(err.c_str() + at,
                        "window: %llu frames, %lf s simulated in %lf s (%lf frames/s), %llu shown",
                        &frames, &simulated, &wall, &rate, &shown),
            5)
      << err;
  EXPECT_GE(frames, 700u);
  EXPECT_NEAR(static_cast<double>(frames) / wall, 70.09, 0.7) << err;
  EXPECT_NEAR(simulated / wall, 1.0, 0.01) << err;
  EXPECT_LE(shown, frames) << err;
  EXPECT_GE(static_cast<double>(shown), 10 * wall) << err;
}

// Frame n of a lossless recording, decoded by ffmpeg.
pcsim::Image DecodeFrame(const std::string& video, int n, const std::string& scratch) {
  const std::string path = scratch + "_frame.png";
  std::string out;
  const int rc = RunTool(
      {"ffmpeg", "-v", "error", "-y", "-i", video, "-vf",
       "select=eq(n\\," + std::to_string(n - 1) + ")", "-frames:v", "1", "-pix_fmt", "rgb24", path},
      "", out, scratch);
  if (rc != 0) return {};
  return pcsim::ReadPng(path);
}

TEST(PcsimRecording, AnimatedPngHoldsEveryFrameAtTheVgaRate) {
  if (!pcsim::ProgramOnPath("ffmpeg") || !pcsim::ProgramOnPath("ffprobe")) {
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  const std::string dir = Scratch("pcsim_recording");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string video = dir + "/run.png";
  std::string out;
  // Frame 30: the 720-dot found screen fading; frame 150: the viewer's 640-dot screen. The
  // video shows the border around them (18 or 16 dots at the left, 8 lines above and 6
  // below the 400 lines), as the snapshots do with --border.
  const int rc =
      RunTool({PCSIM_PATH, BANDS_EXE_PATH, "--frames", "150", "--record-video", video, "--border",
               "--snap", "30:" + dir + "/30.png", "--snap", "150:" + dir + "/150.png"},
              "", out, dir + "/pcsim");
  ASSERT_EQ(rc, 124) << ReadText(dir + "/pcsim.err");

  ASSERT_EQ(
      RunTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
               "stream=width,height,r_frame_rate,nb_read_frames", "-of", "csv=p=0", video},
              "", out, dir + "/probe"),
      0);
  int width = 0, height = 0, frames = 0;
  double num = 0, den = 1;
  ASSERT_EQ(std::sscanf(out.c_str(), "%d,%d,%lf/%lf,%d", &width, &height, &num, &den, &frames), 5)
      << out;
  EXPECT_EQ(width, 738);
  EXPECT_EQ(height, 414);
  EXPECT_EQ(frames, 150);
  // 28.322 MHz / (900 dots x 449 lines), about 70.09 a second; the format keeps frame
  // delays as fractions of 16-bit terms, so it comes close but not exact.
  EXPECT_NEAR(num / den, 28322000.0 / 404100.0, 0.02);

  const pcsim::Image early = DecodeFrame(video, 30, dir + "/decode");
  EXPECT_TRUE(Equal(early, pcsim::ReadPng(dir + "/30.png"))) << "frame 30 differs";
  // A 656-dot frame spans the same 738 columns, each one the nearest source column.
  const pcsim::Image late = DecodeFrame(video, 150, dir + "/decode");
  const pcsim::Image snap = pcsim::ReadPng(dir + "/150.png");
  ASSERT_EQ(snap.Width, 656);
  ASSERT_EQ(late.Width, 738);
  ASSERT_EQ(late.Height, 414);
  int wrong = 0;
  for (int y = 0; y < 414; ++y) {
    for (int x = 0; x < 738; ++x) {
      const uint8_t* a = &late.Rgb[(static_cast<size_t>(y) * 738 + x) * 3];
      const uint8_t* b = &snap.Rgb[(static_cast<size_t>(y) * 656 + x * 656 / 738) * 3];
      wrong += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    }
  }
  EXPECT_EQ(wrong, 0);
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

TEST(PcsimRecording, VideoRateIsTheExactVgaRefresh) {
  if (!pcsim::ProgramOnPath("ffmpeg") || !pcsim::ProgramOnPath("ffprobe")) {
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  const std::string dir = Scratch("pcsim_recording_rate");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string video = dir + "/run.mp4";
  std::string out;
  ASSERT_EQ(RunTool({PCSIM_PATH, BANDS_EXE_PATH, "--frames", "20", "--record-video", video}, "",
                    out, dir + "/pcsim"),
            124)
      << ReadText(dir + "/pcsim.err");
  ASSERT_EQ(
      RunTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
               "stream=r_frame_rate,nb_read_frames", "-of", "csv=p=0", video},
              "", out, dir + "/probe"),
      0);
  // 28.322 MHz / (900 dots x 449 lines) = 283220/4041 frames a second.
  EXPECT_EQ(out, "283220/4041,20\n");
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

TEST(PcsimWindowKeys, HostKeysBecomeScanCodeSetOneAsAPcKeyboardSendsThem) {
  struct Case {
    SDL_Scancode Host;
    std::vector<uint8_t> Make, Break;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
      {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},  // the separate arrows: 0xE0 first
      {SDL_SCANCODE_DOWN, {0xE0, 0x50}, {0xE0, 0xD0}},
      {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},  // the keypad's arrows: plain codes
      {SDL_SCANCODE_KP_2, {0x50}, {0xD0}},
      {SDL_SCANCODE_LCTRL, {0x1D}, {0x9D}},
      {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {SDL_SCANCODE_C, {0x2E}, {0xAE}},
      {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
      {SDL_SCANCODE_KP_PERIOD, {0x53}, {0xD3}},
      {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
  };
  for (const Case& c : cases) {
    const std::optional<pcsim::KeyInfo> key = pcsim::PcKeyForScancode(c.Host);
    ASSERT_TRUE(key.has_value()) << SDL_GetScancodeName(c.Host);
    EXPECT_EQ(pcsim::MakeBytes(*key, false), c.Make) << SDL_GetScancodeName(c.Host);
    EXPECT_EQ(pcsim::BreakBytes(*key, false), c.Break) << SDL_GetScancodeName(c.Host);
  }
  // Keys a PC keyboard does not have send nothing.
  EXPECT_FALSE(pcsim::PcKeyForScancode(SDL_SCANCODE_VOLUMEUP).has_value());
}

// SDL2 and the fifty-odd display, sound and session libraries it brings are loaded only
// when a window opens: loading and binding them was most of a short headless run's start.
TEST(PcsimWindowLibrary, AHeadlessRunLoadsNoSdl) {
  const std::string command = std::string("LD_DEBUG=files ") + PCSIM_PATH + " " + BANDS_EXE_PATH +
                              " --frames 1 2>&1 >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string log;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) log.append(buffer, n);
  pclose(pipe);
  // The loader's log names what it maps; unicorn shows that the log is there.
  ASSERT_NE(log.find("file=libunicorn.so.2"), std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(log.find("libSDL2"), std::string::npos) << log.substr(0, 2000);
}

TEST(PcsimWindowLibrary, AnUnusableSdlGetsAOneLineError) {
  struct Case {
    const char* File;
    const char* Message;
  };
  const Case cases[] = {
      {"libSDL2-missing.so.0", "cannot load SDL2 (libSDL2-missing.so.0: cannot open"},
      {"libz.so.1", "libz.so.1 has no SDL_SetHint"},  // a library, but not SDL2
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(pcsim::LoadSdlLibrary(c.File, error).has_value()) << c.File;
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

struct UsageCase {
  const char* Name;
  std::vector<std::string> Args;
  bool WithDisplay;
  const char* Message;  // what the one line must say
};

// Test listings name the case instead of dumping its bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.Name; }

class PcsimWindowUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(PcsimWindowUsage, GetsAOneLineError) {
  const UsageCase& c = GetParam();
  std::vector<std::string> args = {PCSIM_PATH, BANDS_EXE_PATH};
  args.insert(args.end(), c.Args.begin(), c.Args.end());
  const std::string scratch = Scratch(std::string("pcsim_usage_") + c.Name);
  std::string out;
  // A display name that nothing serves: the usage checks come before any connection.
  const int rc = RunTool(args, c.WithDisplay ? ":4321" : "", out, scratch);
  const std::string err = ReadText(scratch + ".err");
  EXPECT_EQ(rc, 2) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(c.Message), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcsimWindowUsage,
    ::testing::Values(UsageCase{"NoDisplay", {"--window"}, false, "no display"},
                      UsageCase{"ScaleZero", {"--window", "--scale", "0"}, true, "--scale"},
                      UsageCase{"ScaleNine", {"--window", "--scale", "9"}, true, "--scale"},
                      UsageCase{"ScaleNotANumber", {"--window", "--scale", "2x"}, true, "--scale"},
                      UsageCase{"ScaleWithoutWindow", {"--scale", "3"}, true, "goes with --window"},
                      UsageCase{"UnknownOption", {"--windw"}, true, "unknown option --windw"},
                      UsageCase{"UnknownVideoType",
                                {"--record-video", "run.avi"},
                                true,
                                "unsupported video type"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
