// The content compiler as the build runs it: good sources in, one C++ source
// out; a bad source refused with one "FILE:LINE:COLUMN: problem" line and no
// output left behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

enum Source { kFont, kPanel, kInfo, kCredits };
const char* const kSourceNames[] = {"font.txt", "panel.txt", "info.txt", "credits.txt"};

Lines ReadLines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteLines(const fs::path& path, const Lines& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << '\n';
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// 1-based number of the first line equal to `text`.
int LineOf(const Lines& lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == text) return static_cast<int>(i) + 1;
  }
  ADD_FAILURE() << "no line '" << text << "'";
  return 1;
}

// 1-based number of the first line that begins with `prefix`.
int LineStarting(const Lines& lines, const std::string& prefix) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i) + 1;
  }
  ADD_FAILURE() << "no line starting '" << prefix << "'";
  return 1;
}

struct CompilerRun {
  int ExitCode;
  std::string Errors;
};

class ContentCompilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "content_compiler_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    for (int s = 0; s < 4; ++s) {
      sources_[s] = ReadLines(fs::path(CONTENT_SOURCE_DIR) / kSourceNames[s]);
      ASSERT_FALSE(sources_[s].empty()) << kSourceNames[s];
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path SourcePath(Source s) const { return dir_ / kSourceNames[s]; }
  fs::path OutPath() const { return dir_ / "out" / "content_data.cpp"; }

  // Writes the (edited) sources and runs the compiler on them; `given` names other
  // files in place of some sources. Under a memory limit, so that a source read
  // without bound ends the run instead of the machine.
  CompilerRun Compile(const std::string& extra = "", std::map<Source, std::string> given = {}) {
    for (int s = 0; s < 4; ++s) WriteLines(SourcePath(Source(s)), sources_[s]);
    for (int s = 0; s < 4; ++s)
      if (!given.count(Source(s))) given[Source(s)] = SourcePath(Source(s)).string();
    fs::create_directories(OutPath().parent_path());
    const fs::path errors = dir_ / "errors.txt";
    const std::string command = "ulimit -v 2000000; " + std::string(CONTENT_COMPILER) + " --font " +
                                given[kFont] + " --panel " + given[kPanel] + " --info " +
                                given[kInfo] + " --credits " + given[kCredits] + " --out " +
                                OutPath().string() + extra + " 2>" + errors.string();
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(errors)};
  }

  // Files in the output folder.
  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(OutPath().parent_path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path dir_;
  Lines sources_[4];
};

TEST_F(ContentCompilerTest, GoodSourcesGiveOneSourceFileAndNothingElse) {
  const CompilerRun run = Compile();
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Errors, "");
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"content_data.cpp"});
  const std::string text = ReadAll(OutPath());
  for (const char* name :
       {"PanelImage[640]", "BodyImage[26560]", "ViewerFont[3584]", "CreditLines[3]"}) {
    EXPECT_NE(text.find(name), std::string::npos) << name;
  }
}

struct RefusalCase {
  const char* Name;
  Source File;
  // Breaks the source and returns the line the refusal must name.
  std::function<int(Lines&)> Break;
  int Column;
  const char* Problem;  // a part of the problem text
};

const RefusalCase kRefusals[] = {
    // ---- info text
    {"row over 80 columns", kInfo,
     [](Lines& l) {
       l[30] = "2|" + std::string(81, 'x');
       return 31;
     },
     83, "longer than 80 columns"},
    {"character outside code page 437", kInfo,
     [](Lines& l) {
       l[30] = "2|  price 5 \u20AC";
       return 31;
     },
     13, "not in code page 437"},
    {"box piece outside the allowed set", kInfo,
     [](Lines& l) {
       l[30] = "2|  a \u256C b";
       return 31;
     },
     7, "not allowed in the info text"},
    {"code the font redraws", kInfo,
     [](Lines& l) {
       l[30] = "2|  \u00C7a va";
       return 31;
     },
     5, "code 0x80, is not allowed"},
    {"malformed UTF-8", kInfo,
     [](Lines& l) {
       l[30] = "2|  \xC3(";
       return 31;
     },
     5, "malformed UTF-8"},
    {"165 rows", kInfo,
     [](Lines& l) {
       l.pop_back();
       return 166;
     },
     1, "165 rows, needs 166"},
    {"167 rows", kInfo,
     [](Lines& l) {
       l.push_back("2|");
       return 167;
     },
     1, "167 rows, needs 166"},
    {"text tag on a banner row", kInfo,
     [](Lines& l) {
       l[5][0] = '2';
       return 6;
     },
     1, "row 5 must be a banner row"},
    {"banner tag on a text row", kInfo,
     [](Lines& l) {
       l[12] = "3|";
       return 13;
     },
     1, "row 12 must be a text row"},
    {"banner moved off the banner rows", kInfo,
     [](Lines& l) {
       l[28] = "2|" + l[27].substr(2);
       return 29;
     },
     29, "block character"},
    {"missing row tag", kInfo,
     [](Lines& l) {
       l[40] = "   x";
       return 41;
     },
     1, "row tag"},
    // ---- font art
    {"glyph row 9 pixels wide", kFont,
     [](Lines& l) {
       const int n = LineOf(l, "glyph 0x41");
       l[n + 2] = "#########";
       return n + 3;
     },
     9, "9 pixels wide, needs 8"},
    {"glyph row 7 pixels wide", kFont,
     [](Lines& l) {
       const int n = LineOf(l, "glyph 0x41");
       l[n + 2] = "#######";
       return n + 3;
     },
     8, "7 pixels wide, needs 8"},
    {"pixel neither # nor .", kFont,
     [](Lines& l) {
       const int n = LineOf(l, "glyph 0x41");
       l[n + 2] = "##x.....";
       return n + 3;
     },
     3, "pixel must be"},
    {"glyph of 13 rows", kFont,
     [](Lines& l) {
       const int n = LineOf(l, "glyph 0x41");
       l.erase(l.begin() + n + 2);
       return n;
     },
     1, "glyph 0x41 has 13 rows, needs 14"},
    {"glyph of 15 rows", kFont,
     [](Lines& l) {
       const int n = LineOf(l, "glyph 0x41");
       l.insert(l.begin() + n + 14, "........");
       return n + 15;
     },
     1, "glyph 0x41 has more than 14 rows"},
    {"last glyph missing", kFont,
     [](Lines& l) {
       l.resize(LineOf(l, "glyph 0xFF") - 1);
       return static_cast<int>(l.size()) + 1;
     },
     1, "font has 255 glyphs, needs 256"},
    {"glyph skipped", kFont,
     [](Lines& l) {
       const int n = LineOf(l, "glyph 0x41");
       l[n - 1] = "glyph 0x43";
       return n;
     },
     7, "glyph 0x41 is missing before glyph 0x43"},
    {"glyph twice", kFont,
     [](Lines& l) {
       const int n = LineOf(l, "glyph 0x42");
       l[n - 1] = "glyph 0x41";
       return n;
     },
     7, "duplicate glyph 0x41"},
    // ---- panel
    {"panel text past column 79", kPanel,
     [](Lines& l) {
       const int n = LineStarting(l, "text 2 8 ");
       l[n - 1].replace(0, 8, "text 2 20");
       return n;
     },
     77, "runs past column 79"},
    {"panel character outside code page 437", kPanel,
     [](Lines& l) {
       const int n = LineStarting(l, "text 1 35 ");
       l[n - 1] = "text 1 35 0x1F \"1994 \u20AC\"";
       return n;
     },
     22, "not in code page 437"},
    {"panel cell never painted", kPanel,
     [](Lines& l) {
       l.erase(l.begin() + LineOf(l, "fill 2 0x1B") - 1);
       return static_cast<int>(l.size()) + 1;
     },
     1, "row 2, column 0 is never painted"},
    {"panel glyph past column 79", kPanel,
     [](Lines& l) {
       l.push_back("glyphs 3 79 0x01 0x99 0x99");
       return static_cast<int>(l.size());
     },
     23, "run past column 79"},
    {"panel directive unknown", kPanel,
     [](Lines& l) {
       l.push_back("paint 0 0x1F");
       return static_cast<int>(l.size());
     },
     1, "unknown directive 'paint'"},
    // ---- credit lines
    {"four credit lines", kCredits,
     [](Lines& l) {
       l.push_back("\"one more\"");
       return static_cast<int>(l.size());
     },
     1, "more than 3 credit lines"},
    {"two credit lines", kCredits,
     [](Lines& l) {
       l.pop_back();
       return static_cast<int>(l.size()) + 1;
     },
     1, "found 2 credit lines, needs 3"},
    {"credit character outside code page 437", kCredits,
     [](Lines& l) {
       l.push_back("\"\u2603\"");
       l.erase(l.end() - 2);
       return static_cast<int>(l.size());
     },
     2, "not in code page 437"},
    // Credit lines go through the screen console, which acts on line ends; the other
    // consoles of a DOS program also act on bell, backspace and tab; NUL is no glyph.
    {"credit line holding a carriage return", kCredits,
     [](Lines& l) {
       l.back() = "\"AB\u266ACD\"";
       return static_cast<int>(l.size());
     },
     4, "code 0x0D"},
    {"credit line holding a line feed", kCredits,
     [](Lines& l) {
       l.back() = "\"AB\u25D9CD\"";
       return static_cast<int>(l.size());
     },
     4, "code 0x0A"},
    {"credit line holding a bell", kCredits,
     [](Lines& l) {
       l.back() = "\"A\u2022\"";
       return static_cast<int>(l.size());
     },
     3, "code 0x07"},
    {"credit line holding a backspace", kCredits,
     [](Lines& l) {
       l.back() = "\"A\u25D8\"";
       return static_cast<int>(l.size());
     },
     3, "code 0x08"},
    {"credit line holding a tab", kCredits,
     [](Lines& l) {
       l.back() = "\"AB \u25CB\"";
       return static_cast<int>(l.size());
     },
     5, "code 0x09"},
    {"credit line holding a NUL", kCredits,
     [](Lines& l) {
       l.back() = std::string("\"AB\0CD\"", 7);
       return static_cast<int>(l.size());
     },
     4, "code 0x00"},
    {"credit line over 80 characters", kCredits,
     [](Lines& l) {
       l.back() = "\"" + std::string(81, '=') + "\"";
       return static_cast<int>(l.size());
     },
     2, "1 to 80 characters, has 81"},
};

TEST_F(ContentCompilerTest, RefusesEachBadSourceWithOneLineAndLeavesNoOutput) {
  const Lines good[4] = {sources_[0], sources_[1], sources_[2], sources_[3]};
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.Name);
    for (int s = 0; s < 4; ++s) sources_[s] = good[s];
    const int line = c.Break(sources_[c.File]);
    fs::remove_all(OutPath().parent_path());

    const CompilerRun run = Compile();
    EXPECT_EQ(run.ExitCode, 1);
    const std::string where = SourcePath(c.File).string() + ":" + std::to_string(line) + ":";
    EXPECT_EQ(run.Errors.rfind(where + std::to_string(c.Column) + ": ", 0), 0u) << run.Errors;
    EXPECT_NE(run.Errors.find(c.Problem), std::string::npos) << run.Errors;
    ASSERT_FALSE(run.Errors.empty());
    EXPECT_EQ(run.Errors.find('\n'), run.Errors.size() - 1) << "not one line: " << run.Errors;
    EXPECT_TRUE(OutputFiles().empty()) << "output left behind";
  }
}

// Sources that are no text file: each refused with one line naming the file and the
// problem, and nothing written.
TEST_F(ContentCompilerTest, RefusesASourceThatIsNoFileOrTooLargeWithOneLine) {
  const fs::path folder = dir_ / "a_folder";
  fs::create_directories(folder);
  const fs::path large = dir_ / "large.txt";
  std::ofstream(large, std::ios::binary) << std::string(3 << 20, '#') << '\n';
  struct Case {
    Source File;
    std::string Path, Problem;
  } const cases[] = {
      {kInfo, folder.string(), "is a directory"},
      {kCredits, folder.string(), "is a directory"},
      {kFont, "/dev/zero", "larger than"},
      {kPanel, large.string(), "larger than"},
      {kFont, (dir_ / "missing.txt").string(), "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    fs::remove_all(OutPath().parent_path());
    const CompilerRun run = Compile("", {{c.File, c.Path}});
    EXPECT_EQ(run.ExitCode, 1) << run.Errors;
    EXPECT_EQ(run.Errors.rfind(c.Path + ":1:1: ", 0), 0u) << run.Errors;
    EXPECT_NE(run.Errors.find(c.Problem), std::string::npos) << run.Errors;
    ASSERT_FALSE(run.Errors.empty());
    EXPECT_EQ(run.Errors.find('\n'), run.Errors.size() - 1) << "not one line: " << run.Errors;
    EXPECT_TRUE(OutputFiles().empty()) << "output left behind";
  }
}

// An output that cannot be written: the run fails with one line naming it, and none of
// the other outputs asked for is left, whatever the order they are named in.
TEST_F(ContentCompilerTest, AnOutputThatCannotBeWrittenLeavesNoOtherOutput) {
  const fs::path out = dir_ / "out";
  const std::string bad = (dir_ / "no_such_folder" / "x.png").string();
  for (const std::string& extra :
       {" --render-body " + bad,
        " --render-panel " + (out / "p.png").string() + " --render-font " + bad,
        " --render-font " + bad + " --render-body " + (out / "b.png").string()}) {
    SCOPED_TRACE(extra);
    fs::remove_all(out);
    const CompilerRun run = Compile(extra);
    EXPECT_EQ(run.ExitCode, 1) << run.Errors;
    EXPECT_EQ(run.Errors.rfind(bad + ": ", 0), 0u) << run.Errors;
    EXPECT_EQ(run.Errors.find('\n'), run.Errors.size() - 1) << "not one line: " << run.Errors;
    EXPECT_TRUE(OutputFiles().empty()) << "output left behind";
  }
}

TEST_F(ContentCompilerTest, RefusalKeepsTheEarlierOutputWhole) {
  ASSERT_EQ(Compile().ExitCode, 0);
  const std::string before = ReadAll(OutPath());
  sources_[kInfo][70] = "2|" + std::string(90, '-');
  const CompilerRun run = Compile();
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(ReadAll(OutPath()), before);
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"content_data.cpp"});
}

TEST_F(ContentCompilerTest, RenderModesWritePngsOfTheRightSize) {
  const fs::path panel = dir_ / "out" / "panel.png", body = dir_ / "out" / "body.png",
                 font = dir_ / "out" / "font.png";
  const CompilerRun run = Compile(" --render-panel " + panel.string() + " --render-body " +
                                  body.string() + " --render-font " + font.string() + " --scale 2");
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  // Width and height from the PNG header: 640 x 56 and 640 x 2324 pixels, doubled.
  const auto size = [](const fs::path& path) {
    const std::string png = ReadAll(path);
    const auto word = [&](size_t at) {
      return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
             (uint32_t(uint8_t(png[at + 2])) << 8) | uint8_t(png[at + 3]);
    };
    EXPECT_EQ(png.substr(1, 3), "PNG");
    return png.size() < 24 ? std::make_pair(0u, 0u) : std::make_pair(word(16), word(20));
  };
  EXPECT_EQ(size(panel), std::make_pair(1280u, 112u));
  EXPECT_EQ(size(body), std::make_pair(1280u, 4648u));
  EXPECT_EQ(size(font), std::make_pair(1280u, 896u));
}

TEST_F(ContentCompilerTest, UsageErrorsWriteNothing) {
  for (const char* extra : {" --colour red", " --scale 9", " --info"}) {
    SCOPED_TRACE(extra);
    fs::remove_all(OutPath().parent_path());
    const CompilerRun run = Compile(extra);
    EXPECT_EQ(run.ExitCode, 2) << run.Errors;
    EXPECT_NE(run.Errors.find("usage:"), std::string::npos);
    EXPECT_TRUE(OutputFiles().empty());
  }
}

}  // namespace
