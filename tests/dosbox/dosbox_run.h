// One run of a DOS program in DOSBox through run_dosbox.sh, with every record it can
// bring back: exit code, the text screen left behind, the vector table before and after,
// the redirected output, X grabs and every emulated frame.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dosbox {

struct Options {
  std::string Program = DOSBOX_PROGRAM;  // BANDS.EXE unless a helper is run instead
  std::string Arguments;
  std::string Machine = "vgaonly";
  std::vector<std::string> Before;                 // DOS lines before the program in RUN.BAT
  std::string Keys;                                // key script of the runner (host milliseconds)
  std::vector<std::pair<int, std::string>> Shots;  // ms after start, file name
  bool Video = false;
  bool RedirectOutput = false;
  int TimeoutSeconds = 90;
};

struct Result {
  bool RunnerOk = false;        // the runner itself worked (DOSBox started, ended in time)
  std::string RunnerLog;        // everything the runner printed
  int ExitCode = -1;            // ERRORLEVEL of the program, -1 when none was recorded
  std::string Folder;           // where everything of this run is kept
  std::vector<uint8_t> Screen;  // 4000 bytes of B800:0000, then cursor column and row
  std::vector<uint8_t> VectorsBefore, VectorsAfter;  // 1024 bytes each
  std::vector<uint8_t> Output;                       // the program's redirected standard output
  std::vector<std::string> ShotFiles;  // as asked for, in order (a failed grab is missing)
  std::string VideoFolder;             // frame_NNNNN.png, segments.txt
  int VideoFrames = 0;
};

// name: a folder of its own under the results folder, emptied first.
Result Run(const std::string& name, const Options& options);

std::vector<uint8_t> ReadFile(const std::string& path);
// A file the program left on its C: drive.
std::vector<uint8_t> DriveFile(const Result& result, const std::string& name);
std::string FramePath(const Result& result, int frame);

}  // namespace dosbox
