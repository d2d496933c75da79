// libFuzzer target: the content compiler's whole run on one mangled source. The first
// byte of an input picks the source ('0' font, '1' panel, '2' info, '3' credits, by its
// low two bits), the rest is that source's text; the other three are the shipped ones.
// With bit 2 of the first byte set ('4'...'7') the rest is instead an author's info text,
// written into a new program from the built BANDS.EXE as the page's editor does it.
//
// Oracle, beyond no crash and no sanitizer report:
// - exit 1: exactly one line on the error stream, "SOURCE:LINE:COLUMN: problem" naming
//   the mangled source, and the output folder empty;
// - exit 0: nothing on the error stream, exactly the two outputs asked for, the C++ source
//   byte for byte what the same sources give when read again (a second, independent
//   parse), and data the DOS build can take: arrays of the declared sizes, three credit
//   lines of 1 to 80 codes, none a code the console acts on; a mangled info text or
//   credit file must be found again cell for cell in the data, read here line by line
//   on its own (tag, text, blanks to column 80; the quoted texts in order);
// - any other exit code is a failure.
// Oracle of the author's text: refused, one line "info:LINE:COLUMN: problem"; accepted, a
// program of the same size whose bytes differ only inside the info text's block, every
// row there in one attribute (2 or 3) and no glyph a control or a logo piece; a text of
// printable ASCII only, no row wider than 80 columns and at most 166 rows, must be
// accepted and found again cell for cell.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "author_program.h"
#include "content_compiler.h"
#include "cp437/cp437.h"
#include "source_text.h"
#include "content_sources.h"
#include "content_writer.h"
#include "program_file.h"

namespace {

const char* const kNames[] = {"font.txt", "panel.txt", "info.txt", "credits.txt"};
std::string gWork, gOut;
std::string gSources[4];  // the shipped texts
std::string gProgram;     // the built BANDS.EXE

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

[[noreturn]] void Broken(const std::string& what, const std::string& detail) {
  std::fprintf(stderr, "content compiler oracle: %s\n%s\n", what.c_str(), detail.c_str());
  std::abort();
}

std::string SourcePath(int s) { return gWork + "/" + kNames[s]; }

bool IsRefusalLine(const std::string& text, const std::string& path) {
  if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) return false;
  if (text.rfind(path + ":", 0) != 0) return false;
  size_t at = path.size() + 1;
  for (int field = 0; field < 2; ++field) {  // LINE: and COLUMN:, each a number from 1
    const size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start || text[start] == '0' || at >= text.size() || text[at] != ':') return false;
    ++at;
  }
  return text.compare(at, 1, " ") == 0 && text.size() > at + 2;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Code page 437 codes of UTF-8 text; false if some character has none.
bool Codes(const std::string& text, std::vector<uint8_t>& codes) {
  codes.clear();
  for (size_t pos = 0; pos < text.size();) {
    char32_t c;
    if (!DecodeUtf8(text, pos, c)) return false;
    const int code = cp437::FromUnicode(c);
    if (code < 0) return false;
    codes.push_back(static_cast<uint8_t>(code));
  }
  return true;
}

void CheckInfoText(const std::string& source, const BodyCells& body) {
  const std::vector<std::string> lines = SplitLines(source);
  if (lines.size() != kBodyRows)
    Broken("accepted an info text of rows", std::to_string(lines.size()));
  for (int row = 0; row < kBodyRows; ++row) {
    const std::string& line = lines[row];
    std::vector<uint8_t> codes;
    if (line.size() < 2 || line[1] != '|' || !Codes(line.substr(2), codes) || codes.size() > 80)
      Broken("accepted info row " + std::to_string(row), line);
    for (int column = 0; column < kScreenColumns; ++column) {
      const uint8_t glyph = column < int(codes.size()) ? codes[column] : ' ';
      const uint8_t* cell = &body[(row * kScreenColumns + column) * kCellBytes];
      if (cell[0] != glyph || cell[1] != uint8_t(line[0] - '0'))
        Broken("info row " + std::to_string(row) + " column " + std::to_string(column) +
                   " not as the source has it",
               line);
    }
  }
}

void CheckCreditLines(const std::string& source, const CreditTexts& credits) {
  size_t found = 0;
  for (const std::string& line : SplitLines(source)) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[0] == '#') continue;
    const size_t last = line.find_last_not_of(" \t");
    std::vector<uint8_t> codes;
    if (found == credits.size() || line[first] != '"' || last <= first || line[last] != '"' ||
        !Codes(line.substr(first + 1, last - first - 1), codes) || codes != credits[found])
      Broken("credit line " + std::to_string(found) + " not as the source has it", line);
    ++found;
  }
  if (found != credits.size()) Broken("accepted credit lines", std::to_string(found));
}

void CheckAccepted(int mangled) {
  const std::vector<std::string> files = FilesIn(gOut);
  if (files.size() != 2)
    Broken("accepted, but the outputs are not the two asked for", std::to_string(files.size()));
  ContentImages images;
  std::string error;
  const ContentSourcePaths paths{SourcePath(0), SourcePath(1), SourcePath(2), SourcePath(3)};
  if (!ReadContentSources(paths, images, error))
    Broken("accepted once, refused when read again", error);
  if (ReadAll(gOut + "/content_data.cpp") != ContentSourceText(images)) {
    Broken("the written source differs from the same sources read again", kNames[mangled]);
  }
  const std::string text = ReadAll(gOut + "/content_data.cpp");
  for (const char* declaration :
       {"PanelImage[640]", "BodyImage[26560]", "ViewerFont[3584]", "CreditLines[3]"})
    if (text.find(declaration) == std::string::npos) Broken("no declaration", declaration);
  for (const std::vector<uint8_t>& line : images.Credits) {
    if (line.empty() || line.size() > 80) Broken("credit line length", std::to_string(line.size()));
    for (uint8_t c : line)
      if (c == 0x00 || c == 0x07 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0D)
        Broken("credit line holds a console control", std::to_string(c));
  }
  if (mangled == 2) CheckInfoText(ReadAll(SourcePath(2)), images.Body);
  if (mangled == 3) CheckCreditLines(ReadAll(SourcePath(3)), images.Credits);
  const std::string png = ReadAll(gOut + "/panel.png");
  if (png.size() < 8 || png.compare(1, 3, "PNG") != 0) Broken("the panel picture is no PNG", "");
}

// Whether the text is one the simple model below describes: printable ASCII rows, none
// with anything past column 80, at most 166 of them.
bool IsPlainAscii(const std::vector<std::string>& lines) {
  if (lines.size() > kBodyRows) return false;
  for (const std::string& line : lines) {
    for (char c : line)
      if (c < 0x20 || c > 0x7E) return false;
    const size_t last = line.find_last_not_of(' ');
    const size_t tag =
        line.size() >= 2 && line[1] == '|' && (line[0] == '2' || line[0] == '3') ? 2 : 0;
    if (last != std::string::npos && last >= tag + kScreenColumns) return false;
  }
  return true;
}

void CheckAuthorText(const std::string& text) {
  AuthorSources sources;
  sources.Info = {"info", text};
  std::string written, error;
  ContentImages images;
  const bool accepted = BuildAuthorProgram("BANDS.EXE", gProgram, sources, written, images, error);
  const std::vector<std::string> lines = SplitLines(text.substr(0, text.find('\x1A')));
  if (!accepted) {
    if (!IsRefusalLine(error + "\n", "info")) Broken("author text refusal is not one line", error);
    if (text.find('\x1A') == std::string::npos && IsPlainAscii(lines))
      Broken("refused a plain ASCII text", error);
    return;
  }
  ProgramLayout layout;
  if (!LocateContent("BANDS.EXE", gProgram, layout, error)) Broken("the built program", error);
  const size_t body = layout.Block[content::BodyBlock];
  if (written.size() != gProgram.size()) Broken("the new program's size", "");
  for (size_t i = 0; i < written.size(); ++i) {
    if ((i < body || i >= body + kBodyRows * kRowBytes) && written[i] != gProgram[i])
      Broken("a byte outside the info text changed", std::to_string(i));
  }
  const auto* cells = reinterpret_cast<const uint8_t*>(written.data() + body);
  for (int row = 0; row < kBodyRows; ++row) {
    const uint8_t attribute = cells[row * kRowBytes + 1];
    if (attribute != 2 && attribute != 3) Broken("row attribute", std::to_string(row));
    for (int column = 0; column < kScreenColumns; ++column) {
      const uint8_t glyph = cells[row * kRowBytes + column * kCellBytes];
      if (cells[row * kRowBytes + column * kCellBytes + 1] != attribute)
        Broken("a row in two attributes", std::to_string(row));
      // Codes 01h-1Fh and 7Fh are the font's symbols (smileys, arrows, the section sign, the
      // house, ...), which only a UTF-8 text can ask for: a control in the text is refused.
      const bool controlCode = glyph < 0x20 || glyph == 0x7F;
      const bool askedSymbol =
          controlCode && glyph != 0 && text.find(cp437::ToUtf8(glyph)) != std::string::npos;
      if ((controlCode && !askedSymbol) || (glyph >= 0x80 && glyph <= 0x99))
        Broken("a glyph the font cannot draw as itself", std::to_string(glyph));
    }
  }
  if (text.find('\x1A') != std::string::npos || !IsPlainAscii(lines)) return;
  for (int row = 0; row < kBodyRows; ++row) {
    std::string line = row < int(lines.size()) ? lines[row] : "";
    uint8_t attribute = 2;
    if (line.size() >= 2 && line[1] == '|' && (line[0] == '2' || line[0] == '3')) {
      attribute = uint8_t(line[0] - '0');
      line.erase(0, 2);
    }
    line.resize(kScreenColumns, ' ');
    for (int column = 0; column < kScreenColumns; ++column) {
      const uint8_t* cell = &cells[(row * kScreenColumns + column) * kCellBytes];
      if (cell[0] != uint8_t(line[column]) || cell[1] != attribute)
        Broken("author row " + std::to_string(row) + " not as the text has it", line);
    }
  }
}

void RemoveWork() {
  for (const std::string& name : FilesIn(gOut)) unlink((gOut + "/" + name).c_str());
  rmdir(gOut.c_str());
  for (int s = 0; s < 4; ++s) unlink(SourcePath(s).c_str());
  rmdir(gWork.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/content_fuzz_XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  gWork = pattern;
  std::atexit(RemoveWork);
  gOut = gWork + "/out";
  if (mkdir(gOut.c_str(), 0755) != 0) std::abort();
  for (int s = 0; s < 4; ++s) {
    gSources[s] = ReadAll(std::string(CONTENT_SOURCE_DIR) + "/" + kNames[s]);
    if (gSources[s].empty()) std::abort();
  }
  gProgram = ReadAll(BANDS_EXE);
  if (gProgram.empty()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 4) {
    CheckAuthorText(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
  }
  const int mangled = data[0] & 3;
  static int lastMangled = -1;  // the others still hold the shipped text from before
  for (int s = 0; s < 4; ++s) {
    if (s == mangled)
      WriteAll(SourcePath(s), std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    else if (s == lastMangled || lastMangled < 0)
      WriteAll(SourcePath(s), gSources[s]);
  }
  lastMangled = mangled;
  for (const std::string& name : FilesIn(gOut)) unlink((gOut + "/" + name).c_str());

  std::string args[] = {"content_compiler",
                        "--font",
                        SourcePath(0),
                        "--panel",
                        SourcePath(1),
                        "--info",
                        SourcePath(2),
                        "--credits",
                        SourcePath(3),
                        "--out",
                        gOut + "/content_data.cpp",
                        "--render-panel",
                        gOut + "/panel.png"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  char* errorText = nullptr;
  size_t errorSize = 0;
  std::FILE* errors = open_memstream(&errorText, &errorSize);
  const int code = RunContentCompiler(static_cast<int>(argv.size() - 1), argv.data(), errors);
  std::fclose(errors);
  const std::string refusal(errorText, errorSize);
  std::free(errorText);

  if (code == 1) {
    if (!IsRefusalLine(refusal, SourcePath(mangled)))
      Broken("refusal is not one line naming the source", refusal);
    if (!FilesIn(gOut).empty()) Broken("refused, but output left behind", refusal);
  } else if (code == 0) {
    if (!refusal.empty()) Broken("accepted with a message", refusal);
    CheckAccepted(mangled);
  } else {
    Broken("exit code " + std::to_string(code), refusal);
  }
  return 0;
}
