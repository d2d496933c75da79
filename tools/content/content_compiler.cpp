// content_compiler: builds the viewer's constant data from its editable sources.
//
//   content_compiler --font F --panel P --info I --credits C [--out OUT.cpp]
//                    [--render-panel PANEL.png] [--render-body BODY.png] [--scale N]
//
// Every source is checked before anything is written; a refusal is one line
// "FILE:LINE:COLUMN: problem" on stderr and exit code 1.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "cell_renderer.h"
#include "content_sources.h"
#include "content_writer.h"

namespace {

constexpr const char* kUsage =
    "usage: content_compiler --font F --panel P --info I --credits C [--out OUT.cpp] "
    "[--render-panel PANEL.png] [--render-body BODY.png] [--scale N]";

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "content_compiler: %s\n%s\n", problem.c_str(), kUsage);
  return 2;
}

int Refuse(const std::string& error) {
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  static const char* const kKnown[] = {"--font",         "--panel",       "--info",  "--credits",
                                       "--out",          "--render-panel", "--render-body",
                                       "--scale"};
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    bool known = false;
    for (const char* k : kKnown) known = known || name == k;
    if (!known) return UsageError("unknown option '" + name + "'");
    if (i + 1 >= argc) return UsageError("option '" + name + "' needs a value");
    if (options.count(name)) return UsageError("option '" + name + "' given twice");
    options[name] = argv[++i];
  }
  for (const char* required : {"--font", "--panel", "--info", "--credits"}) {
    if (!options.count(required)) return UsageError(std::string("missing ") + required);
  }
  if (!options.count("--out") && !options.count("--render-panel") &&
      !options.count("--render-body")) {
    return UsageError("nothing to write: give --out, --render-panel or --render-body");
  }
  int scale = 1;
  if (options.count("--scale")) {
    const std::string& text = options["--scale"];
    if (text.size() != 1 || text[0] < '1' || text[0] > '8') {
      return UsageError("--scale must be 1..8");
    }
    scale = text[0] - '0';
  }

  ContentImages images;
  std::string error;
  const ContentSourcePaths paths{options["--font"], options["--panel"], options["--info"],
                                 options["--credits"]};
  if (!ReadContentSources(paths, images, error)) return Refuse(error);

  if (options.count("--out") &&
      !WriteFileAtomically(options["--out"], ContentSourceText(images), error)) {
    return Refuse(error);
  }
  if (options.count("--render-panel") &&
      !RenderCellsToPng(images.Panel.data(), kPanelRows, images.Font, scale,
                        options["--render-panel"], error)) {
    return Refuse(error);
  }
  if (options.count("--render-body") &&
      !RenderCellsToPng(images.Body.data(), kBodyRows, images.Font, scale,
                        options["--render-body"], error)) {
    return Refuse(error);
  }
  return 0;
}
