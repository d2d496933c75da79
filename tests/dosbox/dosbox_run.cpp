#include "dosbox_run.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace dosbox {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

}  // namespace

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> DriveFile(const Result& result, const std::string& name) {
  return ReadFile(result.Folder + "/work/c/" + name);
}

std::string FramePath(const Result& result, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.png", frame);
  return result.VideoFolder + "/" + name;
}

Result Run(const std::string& name, const Options& options) {
  Result r;
  r.Folder = std::string(DOSBOX_RESULTS_DIR) + "/" + name;
  std::error_code ec;
  fs::remove_all(r.Folder, ec);
  fs::create_directories(r.Folder + "/work");

  std::ostringstream cmd;
  cmd << Quote(DOSBOX_RUNNER) << " --exe " << Quote(options.Program) << " --workdir "
      << Quote(r.Folder + "/work") << " --helpers " << Quote(DOSBOX_HELPERS_DIR) << " --timeout "
      << options.TimeoutSeconds << " --machine " << Quote(options.Machine) << " --screen "
      << Quote(r.Folder + "/screen.bin") << " --ivt-before " << Quote(r.Folder + "/ivt_before.bin")
      << " --ivt-after " << Quote(r.Folder + "/ivt_after.bin");
  for (const std::string& line : options.Before) cmd << " --before " << Quote(line);
  if (!options.Arguments.empty()) cmd << " --args " << Quote(options.Arguments);
  if (!options.Keys.empty()) cmd << " --keys " << Quote(options.Keys);
  for (const auto& [ms, file] : options.Shots) {
    r.ShotFiles.push_back(r.Folder + "/" + file);
    cmd << " --shot " << Quote(std::to_string(ms) + ":" + r.ShotFiles.back());
  }
  if (options.Video) {
    r.VideoFolder = r.Folder + "/frames";
    cmd << " --video " << Quote(r.VideoFolder);
  }
  if (options.RedirectOutput) cmd << " --stdout " << Quote(r.Folder + "/output.bin");
  cmd << " 2>&1";

  if (FILE* pipe = popen(cmd.str().c_str(), "r")) {
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
      r.RunnerLog.append(buffer.data(), n);
    const int status = pclose(pipe);
    r.RunnerOk = status == 0;
  } else {
    r.RunnerLog = "could not start " + std::string(DOSBOX_RUNNER);
  }
  std::ofstream(r.Folder + "/runner.log") << cmd.str() << "\n" << r.RunnerLog;

  std::smatch m;
  if (std::regex_search(r.RunnerLog, m, std::regex("exit code ([0-9]+)"))) {
    r.ExitCode = std::stoi(m[1]);
  }
  r.Screen = ReadFile(r.Folder + "/screen.bin");
  r.VectorsBefore = ReadFile(r.Folder + "/ivt_before.bin");
  r.VectorsAfter = ReadFile(r.Folder + "/ivt_after.bin");
  if (options.RedirectOutput) r.Output = ReadFile(r.Folder + "/output.bin");
  if (options.Video) {
    while (fs::exists(FramePath(r, r.VideoFrames))) ++r.VideoFrames;
  }
  return r;
}

}  // namespace dosbox
