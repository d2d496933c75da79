// The build-time font generator with files of drawn glyphs: a font drawn whole is written,
// and a faulty or incomplete one is refused in one line that names the fault, with no
// output file left behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct GeneratorRun {
  int Status;
  std::string Output;  // stdout and stderr
};

class BiosFontGen : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("bios_font_gen_test." + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << text;
    return path.string();
  }
  fs::path Output() const { return dir_ / "font.cpp"; }

  GeneratorRun Generate(int rows, const std::string& source) {
    const std::string command = std::string(BIOS_FONT_GEN) + " " + std::to_string(rows) + " " +
                                Output().string() + " " + source + " 2>&1";
    GeneratorRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 256> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe)) run.Output += buffer.data();
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  fs::path dir_;
};

// Glyphs of `rows` rows for codes first..last: the code's low bits as the top row, the
// rest dark.
std::string DrawnGlyphs(int rows, int first, int last) {
  std::ostringstream text;
  text << "// drawn for the test\n";
  for (int code = first; code <= last; ++code) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", code);
    text << hex << "\n";
    for (int r = 0; r < rows; ++r) {
      for (int x = 0; x < 8; ++x) text << (r == 0 && (code >> (7 - x) & 1) ? '#' : '.');
      text << "\n";
    }
  }
  return text.str();
}

TEST_F(BiosFontGen, WritesAFontDrawnWhole) {
  const GeneratorRun run = Generate(2, Write("all.txt", DrawnGlyphs(2, 0x00, 0xFF)));
  ASSERT_EQ(run.Status, 0) << run.Output;
  std::ifstream in(Output());
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(source.find("BiosFont8x2[256 * 2]"), std::string::npos);
  EXPECT_NE(source.find("0x9E, 0x00,  // 0x9e"), std::string::npos) << source.substr(0, 400);
}

TEST_F(BiosFontGen, NamesEveryMissingCodeAndWritesNothing) {
  const GeneratorRun run = Generate(2, Write("some.txt", DrawnGlyphs(2, 0x00, 0xFC)));
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Output, "bios_font_gen: no font shows these codes of code page 437: FD FE FF\n");
  EXPECT_FALSE(fs::exists(Output()));
}

TEST_F(BiosFontGen, RefusesAFaultyGlyphFileInOneLine) {
  struct Case {
    std::string Text, Message;
  };
  const Case cases[] = {
      {"9E\n#.\n", "line 2: a row is 8 dots of '#' or '.', not \"#.\""},
      {"9E\n########\n", "line 2: the glyph is cut short: 1 of 2 rows"},
      {"9E\n########\n........\n9e\n", "line 4: code 9e is drawn twice"},
      {"peseta\n", "line 1: expected a code in two hex digits, not \"peseta\""},
  };
  for (const Case& c : cases) {
    const std::string path = Write("bad.txt", c.Text);
    const GeneratorRun run = Generate(2, path);
    EXPECT_EQ(run.Status, 1) << c.Text;
    EXPECT_EQ(run.Output, "bios_font_gen: " + path + ": " + c.Message + "\n");
    EXPECT_FALSE(fs::exists(Output())) << c.Text;
  }
}

TEST_F(BiosFontGen, RefusesAFileThatIsNotAConsoleFont) {
  const std::string path = Write("font.psf.gz", "not gzip, not a font");
  const GeneratorRun run = Generate(8, path);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Output, "bios_font_gen: " + path + ": not a PSF console font\n");
  EXPECT_FALSE(fs::exists(Output()));
}

}  // namespace
