// The pcsim command on the real program: its outputs, its exit codes and its one-line
// messages for bad usage.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "front/image_png.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int ExitCode = -1;
  std::string Stderr;
  std::string LastLine() const {
    std::string s = Stderr;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s.substr(s.find_last_of('\n') + 1);
  }
  size_t Lines() const { return size_t(std::count(Stderr.begin(), Stderr.end(), '\n')); }
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class PcsimCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(PCSIM_TEST_OUTPUT_DIR) / "command" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // shellPrefix runs before the command in the same shell ("ulimit -f 8; ").
  Result Run(const std::vector<std::string>& args, bool withProgram = true,
             const std::string& shellPrefix = "") {
    // A bound on every run, so that a refusal missed fails the test instead of hanging it.
    std::string cmd = shellPrefix + "timeout 60 " + Quote(PCSIM_COMMAND);
    if (withProgram) cmd += " " + Quote(PCSIM_BANDS_EXE);
    for (const std::string& a : args) cmd += " " + Quote(a);
    fs::path err = dir / "stderr.txt";
    const std::string line = cmd + " 2>" + Quote(err.string()) + " >/dev/null";
    int status = std::system(("bash -c " + Quote(line)).c_str());
    Result r;
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Stderr = ReadText(err);
    return r;
  }
  std::string Out(const std::string& name) const { return (dir / name).string(); }

  fs::path dir;
};

TEST_F(PcsimCommand, SnapshotOfAFrameWhenTheFramesRunOut) {
  Result r =
      Run({"--frames", "100", "--snap", "50:" + Out("a.png"), "--snap", "1:" + Out("b.png")});
  EXPECT_EQ(r.ExitCode, 124);
  EXPECT_NE(r.LastLine().find("frames ran out"), std::string::npos) << r.Stderr;
  pcsim::Image a = pcsim::ReadPng(Out("a.png"));
  EXPECT_EQ(a.Width, 720);  // still the BIOS's 9-dot mode 3 in the fade
  EXPECT_EQ(a.Height, 400);
  // The first frame is the DOS screen: light grey text on black.
  pcsim::Image b = pcsim::ReadPng(Out("b.png"));
  bool grey = false;
  for (size_t i = 0; i + 2 < b.Rgb.size(); i += 3) grey |= b.Rgb[i] == 0xAA && b.Rgb[i + 2] == 0xAA;
  EXPECT_TRUE(grey);
}

// Raw frames carry the same pixels as the PNG pictures, behind a binary PPM header.
TEST_F(PcsimCommand, RawRecordingHoldsThePicturesPixels) {
  Result r = Run({"--frames", "160", "--record-raw", Out("raw"), "--snap", "30:" + Out("30.png"),
                  "--snap", "160:" + Out("160.png")});
  ASSERT_EQ(r.ExitCode, 124) << r.Stderr;
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "raw")) ++files;
  EXPECT_EQ(files, 160u);
  // Frame 30 in the found screen's 720-dot mode, frame 160 in the viewer's 640-dot one.
  const std::pair<const char*, const char*> frames[] = {{"30.png", "frame_000030.ppm"},
                                                        {"160.png", "frame_000160.ppm"}};
  for (const auto& [snap, raw] : frames) {
    const pcsim::Image png = pcsim::ReadPng(Out(snap));
    const std::string ppm = ReadText(dir / "raw" / raw);
    const std::string header =
        "P6\n" + std::to_string(png.Width) + " " + std::to_string(png.Height) + "\n255\n";
    ASSERT_EQ(ppm.substr(0, header.size()), header) << raw;
    EXPECT_EQ(ppm.substr(header.size()), std::string(png.Rgb.begin(), png.Rgb.end())) << raw;
  }
}

TEST_F(PcsimCommand, EscEndsTheRunWithTheProgramsExitCodeAndItsOutputs) {
  Result r = Run({"--keys", "wait 200; tap esc", "--frames", "600", "--text-out", Out("text.txt"),
                  "--console-out", Out("console.bin"), "--ivt-out", Out("ivt.txt"), "--record",
                  Out("frames")});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.LastLine(), "exit code 0");
  std::istringstream text(ReadText(Out("text.txt")));
  std::vector<std::string> rows;
  for (std::string line; std::getline(text, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[3], std::string(80, ' '));  // three credit lines, then a blank screen
  EXPECT_NE(rows[0], std::string(80, ' '));
  EXPECT_EQ(ReadText(Out("console.bin")), "");
  // One line per vector; the program put back every vector it took.
  std::istringstream ivt(ReadText(Out("ivt.txt")));
  std::regex form("([0-9A-F]{2}) ([0-9A-F]{4}:[0-9A-F]{4}) ([0-9A-F]{4}:[0-9A-F]{4})");
  int lines = 0;
  for (std::string line; std::getline(ivt, line); ++lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    EXPECT_EQ(std::stoi(m[1].str(), nullptr, 16), lines);
    EXPECT_EQ(m[2].str(), m[3].str()) << "vector " << m[1].str();
  }
  EXPECT_EQ(lines, 256);
  // Every frame up to the exit was recorded.
  size_t pngs = std::distance(fs::directory_iterator(Out("frames")), fs::directory_iterator());
  EXPECT_GT(pngs, 200u);
  EXPECT_TRUE(fs::exists(Out("frames") + "/frame_000001.png"));
}

TEST_F(PcsimCommand, TraceAndWatchWriteOneLinePerAccessAndOneRowPerFrame) {
  Result r = Run({"--frames", "150", "--keys", "wait 140; hold down 5", "--trace", Out("trace.txt"),
                  "--watch", "TopRow", "--watch", "KeyDown:2", "--watch-out", Out("watch.csv")});
  EXPECT_EQ(r.ExitCode, 124);
  std::istringstream trace(ReadText(Out("trace.txt")));
  std::regex form("[0-9]+\\.[0-9]{3} (in|out) [0-9A-F]{3,4} (8|16) [0-9A-F]+");
  size_t lines = 0, keyReads = 0;
  double lastTime = 0;
  for (std::string line; std::getline(trace, line); ++lines) {
    ASSERT_TRUE(std::regex_match(line, form)) << line;
    double t = std::stod(line);
    ASSERT_GE(t, lastTime);
    lastTime = t;
    keyReads += line.find(" in 060 8 ") != std::string::npos;
  }
  EXPECT_GT(lines, 10000u);
  EXPECT_GE(keyReads, 2u);  // the keyboard handler read the Down key's bytes
  std::istringstream csv(ReadText(Out("watch.csv")));
  std::string header;
  std::getline(csv, header);
  EXPECT_EQ(header, "frame,TopRow,KeyDown");
  int rows = 0;
  std::string last;
  for (std::string line; std::getline(csv, line); ++rows) last = line;
  EXPECT_EQ(rows, 150);
  EXPECT_EQ(last.substr(0, 4), "150,");
}

// The profile counts functions and frames; the raster pass's stretches and budgets follow
// only when the option names the pass, after the same counts.
TEST_F(PcsimCommand, TheProfileHasTheRasterPassTimingOnlyWhenItIsNamed) {
  const std::vector<std::string> run = {"--keys", "wait 160; tap esc", "--frames", "600"};
  std::vector<std::string> plain = run, named = run;
  plain.insert(plain.end(), {"--profile", Out("plain.txt")});
  named.insert(named.end(), {"--profile", Out("named.txt"), "--raster-pass", "PlayRasterFrame"});
  ASSERT_EQ(Run(plain).ExitCode, 0);
  ASSERT_EQ(Run(named).ExitCode, 0);
  const std::string counts = ReadText(Out("plain.txt")), whole = ReadText(Out("named.txt"));
  EXPECT_NE(counts.find("\nPlayRasterFrame "), std::string::npos);
  EXPECT_NE(counts.find("frames (vertical retrace start to the next)"), std::string::npos);
  EXPECT_EQ(counts.find("raster row"), std::string::npos);
  ASSERT_EQ(whole.substr(0, counts.size()), counts);
  const std::string timing = whole.substr(counts.size());
  EXPECT_EQ(timing.rfind("frame loop (PlayRasterFrame return to its next call)", 0), 0u) << timing;
  EXPECT_NE(timing.find("of 1970.2 us (62 scan lines)"), std::string::npos) << timing;
  EXPECT_NE(timing.find("of 31.8 us (one scan line)"), std::string::npos) << timing;
}

TEST_F(PcsimCommand, CallRunsAProgramFunctionAfterASymbolIsReached) {
  Result r = Run({"--after", "PlayRasterFrame", "--call", "SetDacColour(3, 64, 0x3F, 0)", "--trace",
                  Out("trace.txt"), "--frames", "400"});
  EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
  EXPECT_EQ(r.LastLine(), "exit code 0");
  std::string trace = ReadText(Out("trace.txt"));
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
  ASSERT_GE(lines.size(), 4u);
  std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"out 3C8 8 03", "out 3C9 8 40", "out 3C9 8 3F",
                                            "out 3C9 8 00"}));
}

TEST_F(PcsimCommand, ProgramBelowTheRequiredProcessorAndSimulatorFaults) {
  Result refused = Run({"--cpu", "286", "--frames", "50", "--console-out", Out("console.bin")});
  EXPECT_EQ(ReadText(Out("console.bin")),
            "At least a 386 processor is required to run this program !\a\r\n");
  EXPECT_EQ(refused.LastLine(), "exit code " + std::to_string(refused.ExitCode));
  // Calling 386 code on a 286 is a fault that names the instruction and the function.
  Result fault = Run({"--cpu", "286", "--call", "SetDacColour(1,2,3,4)"});
  EXPECT_EQ(fault.ExitCode, 125);
  EXPECT_NE(fault.LastLine().find("the 286 has no operand-size prefix"), std::string::npos)
      << fault.Stderr;
  EXPECT_NE(fault.LastLine().find("SetDacColour"), std::string::npos) << fault.Stderr;
}

// Numbers on the command line and in key scripts are decimal, leading zeros and all.
TEST_F(PcsimCommand, LeadingZerosReadAsDecimal) {
  Result frames = Run({"--frames", "010"});
  EXPECT_EQ(frames.ExitCode, 124);
  EXPECT_EQ(frames.LastLine(), "frames ran out: 10 frames and the program has not ended");

  Result eight = Run({"--keys", "wait 08", "--frames", "20"});
  EXPECT_EQ(eight.ExitCode, 124) << eight.Stderr;

  // The viewer exits at the frame after Esc: one CSV row a frame counts the frames run.
  auto rowsUntilExit = [&](const std::string& keys) {
    const std::string csv = Out("watch.csv");
    Result r = Run({"--keys", keys, "--frames", "600", "--watch", "FadeStep", "--watch-out", csv});
    EXPECT_EQ(r.ExitCode, 0) << keys << ": " << r.Stderr;
    std::string text = ReadText(csv);
    return std::count(text.begin(), text.end(), '\n');
  };
  EXPECT_EQ(rowsUntilExit("wait 0200; tap esc"), rowsUntilExit("wait 200; tap esc"));
  EXPECT_NE(rowsUntilExit("wait 0200; tap esc"), rowsUntilExit("wait 128; tap esc"));
}

// A key script file is read as a file, whatever its name holds.
TEST_F(PcsimCommand, KeyFileWhoseNameHoldsASpaceOrSemicolon) {
  for (const char* name : {"my keys.txt", "my;keys.txt"}) {
    SCOPED_TRACE(name);
    std::ofstream(dir / name) << "wait 200\ntap esc\n";
    Result r = Run({"--keys", Out(name), "--frames", "600"});
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    EXPECT_EQ(r.LastLine(), "exit code 0");
  }
}

// A comment runs from '#' to the end of its line, semicolons and all, and no further.
TEST_F(PcsimCommand, AKeyScriptCommentEndsAtItsLineEvenPastASemicolon) {
  std::ofstream(dir / "commented.keys") << "# the opening first; then Esc\n"
                                           "wait 200  # the text is up; now\n"
                                           "tap esc\n";
  Result r = Run({"--keys", Out("commented.keys"), "--frames", "600"});
  EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
  EXPECT_EQ(r.LastLine(), "exit code 0");
}

// A script given inline that does not parse is reported as a script, not as a missing file.
TEST_F(PcsimCommand, AnInlineScriptErrorDoesNotSpeakOfAFile) {
  for (const char* script : {"wait -1", "tap esc; wait x", "press nokey"}) {
    SCOPED_TRACE(script);
    Result r = Run({"--keys", script, "--frames", "10"});
    EXPECT_EQ(r.ExitCode, 2) << r.Stderr;
    EXPECT_EQ(r.Lines(), 1u) << r.Stderr;
    EXPECT_EQ(r.Stderr.rfind("pcsim: --keys: ", 0), 0u) << r.Stderr;
    EXPECT_EQ(r.Stderr.find("no file"), std::string::npos) << r.Stderr;
  }
}

// An output cut short by a file size limit is reported, and none of it is left.
TEST_F(PcsimCommand, AnOutputCutShortLeavesNoPartOfIt) {
  Result r = Run({"--frames", "30", "--trace", Out("trace.txt")}, true, "ulimit -f 16; ");
  EXPECT_EQ(r.ExitCode, 2) << r.Stderr;
  EXPECT_EQ(r.Lines(), 1u) << r.Stderr;
  EXPECT_NE(r.Stderr.find("--trace"), std::string::npos) << r.Stderr;
  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (e.path().filename() != "stderr.txt") left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{});
}

struct UsageCase {
  const char* Name;
  std::vector<std::string> Args;
  bool WithProgram;
  const char* Names;  // the message names this
};

// Test listings show the case, not its bytes.
inline void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.Name; }

class PcsimCommandUsage : public PcsimCommand, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(PcsimCommandUsage, BadUsageGetsOneLineAndExitCodeTwo) {
  fs::create_directories(dir / "adir");
  std::ofstream(dir / "nul.keys", std::ios::binary) << std::string("wait 10\ntap e\0sc\n", 18);
  std::ofstream(dir / "my keys.txt") << "wait 10\n";
  // A copy of the program and its symbols, for the outputs that must not land on them.
  fs::copy_file(PCSIM_BANDS_EXE, dir / "prog.exe");
  fs::copy_file(fs::path(PCSIM_BANDS_EXE).replace_extension(".elf"), dir / "prog.elf");
  const std::string program = ReadText(dir / "prog.exe");
  const std::pair<std::string, std::string> places[] = {{"@passwd", "/etc/passwd"},
                                                        {"@missing", Out("NOPE.EXE")},
                                                        {"@dir", Out("adir")},
                                                        {"@nulkeys", Out("nul.keys")},
                                                        {"@keysfile", Out("my keys.txt")},
                                                        {"@nokeys", Out("no keys.txt")},
                                                        {"@prog", Out("prog.exe")},
                                                        {"@elf", Out("prog.elf")},
                                                        {"@same", Out("same.txt")},
                                                        {"@snap1:", "1:" + Out("first.png")}};
  std::vector<std::string> args = GetParam().Args;
  for (std::string& a : args)
    for (const auto& [place, path] : places)
      if (size_t at = a.find(place); at != std::string::npos) a.replace(at, place.size(), path);
  // A refusal missed would otherwise run the viewer for ever.
  if (std::find(args.begin(), args.end(), "--frames") == args.end())
    args.insert(args.end(), {"--frames", "300"});
  Result r = Run(args, GetParam().WithProgram);
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Lines(), 1u) << r.Stderr.substr(0, 2000);
  EXPECT_LT(r.Stderr.size(), 1000u) << "the message quotes its input in full";
  EXPECT_NE(r.Stderr.find(GetParam().Names), std::string::npos) << r.Stderr.substr(0, 2000);
  // Refused before the run: not even the first frame's picture was written; and no output
  // is left behind, in part or whole, nor an input changed.
  EXPECT_FALSE(fs::exists(dir / "first.png"));
  EXPECT_FALSE(fs::exists(dir / "same.txt"));
  EXPECT_FALSE(fs::exists(dir / "late.png"));
  EXPECT_EQ(ReadText(dir / "prog.exe"), program);
  EXPECT_EQ(ReadText(dir / "my keys.txt"), "wait 10\n");
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcsimCommandUsage,
    ::testing::Values(
        UsageCase{"UnknownKey", {"--keys", "tap kp77"}, true, "kp77"},
        UsageCase{"BadFrameCount", {"--frames", "ten"}, true, "ten"},
        UsageCase{"BadSnap", {"--snap", "x:a.png"}, true, "--snap"},
        UsageCase{"BadCpu", {"--cpu", "68000"}, true, "68000"},
        UsageCase{"UnknownSymbol",
                  {"--watch", "NoSuchThing", "--watch-out", "/dev/null"},
                  true,
                  "NoSuchThing"},
        UsageCase{"NotMz", {"@passwd"}, false, "not an MZ"},
        UsageCase{"MissingProgram", {"@missing"}, false, "NOPE.EXE"},
        UsageCase{"UnknownOption", {"--colour"}, true, "--colour"},
        UsageCase{
            "HugeWait", {"--keys", "wait 18446744073709551615"}, true, "18446744073709551615"},
        UsageCase{
            "HugeHold", {"--keys", "hold down 18446744073709551615"}, true, "18446744073709551615"},
        UsageCase{"WaitBeyond64Bits",
                  {"--keys", "wait 99999999999999999999"},
                  true,
                  "99999999999999999999"},
        UsageCase{"HugeFrames", {"--frames", "18446744073709551615"}, true, "18446744073709551615"},
        // Leading zeros are decimal: 0256 is 256, no byte (octal it was 174).
        UsageCase{"DecimalByteOutOfRange", {"--keys", "byte 0256"}, true, "0256"},
        UsageCase{"ProgramIsADirectory", {"@dir"}, false, "directory"},
        UsageCase{"RasterPassWithoutProfile",
                  {"--raster-pass", "PlayRasterFrame"},
                  true,
                  "--raster-pass"},
        UsageCase{"RasterPassNoSuchFunction",
                  {"--profile", "/dev/null", "--raster-pass", "NoSuchPass"},
                  true,
                  "NoSuchPass"},
        UsageCase{"KeysIsADirectory", {"--keys", "@dir"}, true, "directory"},
        UsageCase{"NulByteInKeyFile", {"--keys", "@nulkeys"}, true, "NUL"},
        UsageCase{"SnapInMissingDirectory",
                  {"--snap", "@snap1:", "--snap", "5:/nonexistent/a.png"},
                  true,
                  "/nonexistent/a.png"},
        UsageCase{"SnapIsADirectory", {"--snap", "@snap1:", "--snap", "5:@dir"}, true, "directory"},
        UsageCase{"TextOutInMissingDirectory",
                  {"--snap", "@snap1:", "--text-out", "/nonexistent/t.txt"},
                  true,
                  "/nonexistent/t.txt"},
        UsageCase{"TraceIsADirectory", {"--snap", "@snap1:", "--trace", "@dir"}, true, "directory"},
        UsageCase{
            "RecordOverAFile", {"--snap", "@snap1:", "--record", "@passwd"}, true, "/etc/passwd"},
        UsageCase{"RecordRawOverAFile", {"--record-raw", "@passwd"}, true, "/etc/passwd"},
        UsageCase{"RecordBothWays",
                  {"--record", "@dir", "--record-raw", "@dir"},
                  true,
                  "--record and --record-raw exclude each other"},
        // Inputs are read up to a bound.
        UsageCase{"KeysFromAnEndlessDevice", {"--keys", "/dev/zero"}, true, "larger than"},
        UsageCase{"ProgramFromAnEndlessDevice", {"/dev/zero"}, false, "larger than"},
        UsageCase{"SymbolsFromAnEndlessDevice",
                  {"--symbols", "/dev/zero", "--watch", "TopRow", "--watch-out", "/dev/null"},
                  true,
                  "larger than"},
        // No output lands on an input or on another output.
        UsageCase{"TextOutOverTheProgram", {"@prog", "--text-out", "@prog"}, false, "the program"},
        UsageCase{"SnapOverTheProgram", {"@prog", "--snap", "1:@prog"}, false, "the program"},
        UsageCase{"TraceOverTheProgram", {"@prog", "--trace", "@prog"}, false, "the program"},
        UsageCase{"IvtOutOverTheKeyFile",
                  {"--keys", "@keysfile", "--ivt-out", "@keysfile"},
                  true,
                  "--keys"},
        UsageCase{"WatchOutOverTheSymbols",
                  {"@prog", "--watch", "TopRow", "--watch-out", "@elf"},
                  false,
                  "--symbols"},
        UsageCase{"TwoOutputsOnOnePath",
                  {"--text-out", "@same", "--console-out", "@same"},
                  true,
                  "both write"},
        UsageCase{
            "TwoSnapsOnOnePath", {"--snap", "1:@same", "--snap", "2:@same"}, true, "both write"},
        // A key file is read as a file; one that is missing is said to be missing.
        UsageCase{"MissingKeyFile", {"--keys", "@nokeys"}, true, "no file"},
        // Every output is checked when it is closed.
        UsageCase{"WatchOutOnAFullDevice",
                  {"--watch", "TopRow", "--watch-out", "/dev/full", "--frames", "5"},
                  true,
                  "/dev/full"},
        UsageCase{"ConsoleOutOnAFullDevice",
                  {"--console-out", "/dev/full", "--cpu", "286", "--frames", "5"},
                  true,
                  "/dev/full"},
        UsageCase{
            "SnapOnAFullDevice", {"--snap", "2:/dev/full", "--frames", "5"}, true, "/dev/full"},
        UsageCase{
            "SnapNeverReached",
            {"--keys", "wait 200; tap esc", "--snap", "500:" + std::string("@dir/../late.png")},
            true,
            "--snap 500"},
        UsageCase{
            "SnapBeyondTheFrameLimit", {"--frames", "20", "--snap", "50:@same"}, true, "--frames"},
        // A path the permission bits would let root write, but that cannot be made.
        UsageCase{"TextOutWhereNoFileCanBeMade",
                  {"--snap", "@snap1:", "--text-out", "/proc/pcsim.txt"},
                  true,
                  "/proc/pcsim.txt"},
        // Messages quote input on one line, and not all of a huge one.
        UsageCase{"ControlCharacterInAValue", {"--frames", "5\n"}, true, "5\\x0A"},
        UsageCase{"HugeBadWord", {"--cpu", std::string(100000, 'x')}, true, "100000 bytes"},
        UsageCase{"HugeBadKeyStep", {"--keys", std::string(100000, 'y')}, true, "100000 bytes"},
        UsageCase{"EmptyCallArgument", {"--call", "SetDacColour(1,)"}, true, "empty argument"},
        UsageCase{"RepeatedFrames", {"--frames", "5", "--frames", "6"}, true, "--frames"},
        UsageCase{"RepeatedTextOut",
                  {"--text-out", "/dev/null", "--text-out", "@same"},
                  true,
                  "--text-out"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
