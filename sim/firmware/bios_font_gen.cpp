// Build-time generator of the video BIOS's fonts, one height a run.
//
//   bios_font_gen ROWS OUTPUT.cpp FONT.psf.gz|GLYPHS.txt [MORE ...]
//
// writes the array BiosFont8x<ROWS> of 256 glyphs.
// Code page 437 is looked up through each console font's Unicode table; a code the first
// font lacks comes from the next one that has it. The two arrow heads of 0x10 and 0x11
// are also taken in their other Unicode spellings. A .txt file holds glyphs drawn by hand
// for codes no console font has, by their code page 437 code (see ParseDrawnGlyphs).
// Nothing is written unless every code has a glyph.
#include <zlib.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cp437/cp437.h"

namespace {

constexpr int kMaxRows = 16;
using Glyph = std::array<uint8_t, kMaxRows>;  // the first `rows` bytes used

// A console font, or a file of drawn glyphs.
struct ConsoleFont {
  std::vector<Glyph> Glyphs;
  std::map<char32_t, size_t> ByCharacter;  // the first glyph that shows a character
  std::map<uint8_t, Glyph> ByCode;         // drawn glyphs, by code page 437 code
};

bool ReadGzip(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open " + path;
    return false;
  }
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  const bool ok = n == 0;
  gzclose(f);
  if (!ok) error = "cannot read " + path;
  return ok;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
}

// One UTF-8 character at b[at]; at moves past it.
char32_t NextUtf8(const std::vector<uint8_t>& b, size_t& at) {
  const uint8_t lead = b[at++];
  const int more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t c = more == 0 ? lead : lead & (0x3F >> more);
  for (int i = 0; i < more && at < b.size(); ++i) c = c << 6 | (b[at++] & 0x3F);
  return c;
}

// PSF version 1 (16-bit table entries) and version 2 (UTF-8 entries), 8 pixels wide and
// `rows` rows high, with a Unicode table.
bool ParsePsf(const std::vector<uint8_t>& b, int rows, ConsoleFont& font, std::string& error) {
  size_t count, glyphBytes, header;
  int height;
  bool utf8;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    if (!(b[2] & 0x02)) return error = "the font has no Unicode table", false;
    count = (b[2] & 0x01) ? 512 : 256;
    height = b[3];
    glyphBytes = size_t(height);
    header = 4;
    utf8 = false;
  } else if (b.size() >= 32 && Le32(b, 0) == 0x864AB572u) {
    if (!(Le32(b, 12) & 1)) return error = "the font has no Unicode table", false;
    header = Le32(b, 8);
    count = Le32(b, 16);
    glyphBytes = Le32(b, 20);
    height = int(Le32(b, 24));
    if (Le32(b, 28) != 8) return error = "the font is not 8 pixels wide", false;
    utf8 = true;
  } else {
    return error = "not a PSF console font", false;
  }
  if (height != rows)
    return error = "the font is not " + std::to_string(rows) + " rows high", false;
  if (header + count * glyphBytes > b.size()) return error = "the font is cut short", false;
  for (size_t g = 0; g < count; ++g) {
    Glyph glyph{};
    for (int r = 0; r < rows; ++r) glyph[r] = b[header + g * glyphBytes + r];
    font.Glyphs.push_back(glyph);
  }
  size_t at = header + count * glyphBytes;
  for (size_t g = 0; g < count && at < b.size();) {
    char32_t c;
    if (utf8) {
      if (b[at] == 0xFF) {
        ++g, ++at;
        continue;
      }
      if (b[at] == 0xFE) {  // sequences of combining characters: not single codes
        while (at < b.size() && b[at] != 0xFF) ++at;
        continue;
      }
      c = NextUtf8(b, at);
    } else {
      if (at + 2 > b.size()) break;
      c = char32_t(b[at] | b[at + 1] << 8);
      at += 2;
      if (c == 0xFFFF) {
        ++g;
        continue;
      }
      if (c == 0xFFFE) {
        while (at + 2 <= b.size() && (b[at] | b[at + 1] << 8) != 0xFFFF) at += 2;
        continue;
      }
    }
    font.ByCharacter.emplace(c, g);
  }
  return true;
}

// Drawn glyphs: a line of two hex digits starts the glyph of that code, and the next
// `rows` lines draw it, 8 dots each, '#' lit and '.' dark. Blank lines and lines from
// "//" on are comments.
bool ParseDrawnGlyphs(const std::string& path, int rows, ConsoleFont& font, std::string& error) {
  std::ifstream in(path);
  if (!in) return error = "cannot open it", false;
  std::string line;
  int lineNumber = 0;
  int code = -1;  // the glyph being drawn
  Glyph glyph{};
  int row = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    if (const size_t comment = line.find("//"); comment != std::string::npos) line.erase(comment);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    if (code < 0) {
      if (line.size() != 2 || !std::isxdigit(uint8_t(line[0])) || !std::isxdigit(uint8_t(line[1])))
        return fail("expected a code in two hex digits, not \"" + line + "\"");
      code = std::stoi(line, nullptr, 16);
      if (font.ByCode.count(uint8_t(code))) return fail("code " + line + " is drawn twice");
      glyph = Glyph{};
      row = 0;
      continue;
    }
    if (line.size() != 8 || line.find_first_not_of("#.") != std::string::npos)
      return fail("a row is 8 dots of '#' or '.', not \"" + line + "\"");
    for (int x = 0; x < 8; ++x)
      if (line[size_t(x)] == '#') glyph[size_t(row)] |= uint8_t(0x80 >> x);
    if (++row == rows) {
      font.ByCode.emplace(uint8_t(code), glyph);
      code = -1;
    }
  }
  if (code >= 0)
    return fail("the glyph is cut short: " + std::to_string(row) + " of " + std::to_string(rows) +
                " rows");
  return true;
}

bool IsDrawnGlyphFile(const std::string& path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0;
}

std::vector<char32_t> Spellings(char32_t c) {
  if (c == 0x25BA) return {c, 0x25B6, 0x25B8};  // black right-pointing pointer
  if (c == 0x25C4) return {c, 0x25C0, 0x25C2};  // black left-pointing pointer
  return {c};
}

std::optional<Glyph> Find(const std::vector<ConsoleFont>& fonts, uint8_t code) {
  if (code == 0x00) return Glyph{};  // the BIOS shows code 0 blank
  for (const ConsoleFont& f : fonts) {
    if (auto drawn = f.ByCode.find(code); drawn != f.ByCode.end()) return drawn->second;
    for (char32_t c : Spellings(cp437::ToUnicode(code)))
      if (auto it = f.ByCharacter.find(c); it != f.ByCharacter.end()) return f.Glyphs[it->second];
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: bios_font_gen ROWS OUTPUT.cpp FONT.psf.gz|GLYPHS.txt [MORE ...]\n";
    return 2;
  }
  const int rows = std::atoi(argv[1]);
  if (rows < 1 || rows > kMaxRows) {
    std::cerr << "bios_font_gen: ROWS must be 1 to " << kMaxRows << ", not " << argv[1] << "\n";
    return 2;
  }
  std::vector<ConsoleFont> fonts;
  for (int i = 3; i < argc; ++i) {
    std::vector<uint8_t> bytes;
    std::string error;
    ConsoleFont font;
    const bool read = IsDrawnGlyphFile(argv[i])
                          ? ParseDrawnGlyphs(argv[i], rows, font, error)
                          : ReadGzip(argv[i], bytes, error) && ParsePsf(bytes, rows, font, error);
    if (!read) {
      std::cerr << "bios_font_gen: " << argv[i] << ": " << error << "\n";
      return 1;
    }
    fonts.push_back(std::move(font));
  }
  std::ostringstream out;
  out << "// Generated by bios_font_gen from:";
  for (int i = 3; i < argc; ++i) out << " " << argv[i];
  out << "\n#include \"firmware/bios_font.h\"\n\nnamespace pcsim {\n\nconst uint8_t BiosFont8x"
      << rows << "[256 * " << rows << "] = {\n";
  std::string missing;
  for (int code = 0; code < 256; ++code) {
    std::optional<Glyph> g = Find(fonts, uint8_t(code));
    if (!g) {
      char hex[8];
      std::snprintf(hex, sizeof hex, " %02X", code);
      missing += hex;
      continue;
    }
    char line[160];
    int n = std::snprintf(line, sizeof line, "   ");
    for (int r = 0; r < rows; ++r)
      n += std::snprintf(line + n, sizeof line - size_t(n), " 0x%02X,", (*g)[r]);
    out << line << "  // 0x" << std::hex << code << std::dec << "\n";
  }
  out << "};\n\n}  // namespace pcsim\n";
  if (!missing.empty()) {
    std::cerr << "bios_font_gen: no font shows these codes of code page 437:" << missing << "\n";
    return 1;
  }
  std::ofstream file(argv[2]);
  file << out.str();
  file.close();
  if (!file) {
    std::remove(argv[2]);
    std::cerr << "bios_font_gen: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
