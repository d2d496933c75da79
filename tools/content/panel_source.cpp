#include "panel_source.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "source_text.h"

namespace {

struct Word {
  std::string Text;
  size_t Start;  // byte offset in the line
};

// Blank-separated words up to the first double quote.
std::vector<Word> SplitWords(const std::string& line) {
  std::vector<Word> words;
  size_t pos = 0;
  while (pos < line.size() && line[pos] != '"') {
    if (line[pos] == ' ' || line[pos] == '\t') {
      ++pos;
      continue;
    }
    const size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '"') ++pos;
    words.push_back({line.substr(start, pos - start), start});
  }
  return words;
}

bool ParseNumber(const std::string& word, bool hex, int low, int high, int& value) {
  const std::string digits = hex ? (word.rfind("0x", 0) == 0 ? word.substr(2) : "") : word;
  if (digits.empty() || digits.size() > 4) return false;
  for (char c : digits) {
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c))
              : std::isdigit(static_cast<unsigned char>(c))))
      return false;
  }
  value = static_cast<int>(std::strtol(digits.c_str(), nullptr, hex ? 16 : 10));
  return value >= low && value <= high;
}

}  // namespace

bool ReadPanel(const std::string& path, PanelCells& panel, std::string& error) {
  std::vector<std::string> lines;
  if (!ReadSourceLines(path, lines, error)) return false;
  panel = {};
  std::array<bool, kPanelRows * kScreenColumns> painted{};

  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int number = static_cast<int>(i) + 1;
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;

    const std::vector<Word> words = SplitWords(line);
    const auto fail = [&](size_t byteOffset, const std::string& problem) {
      error = SourceError(path, number, CharacterColumn(line, byteOffset), problem);
      return false;
    };
    if (words.empty()) return fail(0, "expected 'fill', 'glyphs' or 'text'");
    const std::string& verb = words[0].Text;
    const bool isFill = verb == "fill", isGlyphs = verb == "glyphs", isText = verb == "text";
    if (!isFill && !isGlyphs && !isText) {
      return fail(words[0].Start,
                  "unknown directive '" + verb + "'; expected fill, glyphs or text");
    }

    // fill ROW ATTR / glyphs ROW COL ATTR ... / text ROW COL ATTR "..."
    const size_t fixedWords = isFill ? 3 : 4;
    if (words.size() < fixedWords) {
      return fail(line.size(),
                  isFill ? "expected 'fill ROW ATTR'" : "expected '" + verb + " ROW COL ATTR ...'");
    }
    int row, column = 0, attribute;
    if (!ParseNumber(words[1].Text, false, 0, kPanelRows - 1, row)) {
      return fail(words[1].Start, "row must be 0..3");
    }
    if (!isFill && !ParseNumber(words[2].Text, false, 0, kScreenColumns - 1, column)) {
      return fail(words[2].Start, "column must be 0..79");
    }
    const Word& attributeWord = words[fixedWords - 1];
    if (!ParseNumber(attributeWord.Text, true, 0, 0xFF, attribute)) {
      return fail(attributeWord.Start, "attribute must be a hexadecimal byte such as 0x1F");
    }

    std::vector<uint8_t> codes;
    std::vector<size_t> starts;  // byte offset of each glyph code, for messages
    if (isFill) {
      if (words.size() > 3 || line.find('"') != std::string::npos) {
        return fail(words.size() > 3 ? words[3].Start : line.find('"'),
                    "unexpected text after 'fill ROW ATTR'");
      }
      codes.assign(kScreenColumns, ' ');
    } else if (isGlyphs) {
      if (line.find('"') != std::string::npos)
        return fail(line.find('"'), "glyph codes are hexadecimal bytes, not text");
      for (size_t w = 4; w < words.size(); ++w) {
        int code;
        if (!ParseNumber(words[w].Text, true, 0, 0xFF, code)) {
          return fail(words[w].Start, "glyph code must be a hexadecimal byte such as 0x80");
        }
        codes.push_back(static_cast<uint8_t>(code));
        starts.push_back(words[w].Start);
      }
      if (codes.empty()) return fail(line.size(), "expected glyph codes");
    } else {
      if (words.size() > 4) return fail(words[4].Start, "expected text in double quotes");
      std::string text;
      size_t textStart;
      if (!TakeQuotedText(line, attributeWord.Start, text, textStart)) {
        return fail(attributeWord.Start + attributeWord.Text.size(),
                    "expected text in double quotes");
      }
      int badColumn;
      std::string problem;
      if (!EncodeCp437(text, codes, badColumn, problem)) {
        error = SourceError(path, number, CharacterColumn(line, textStart) + badColumn, problem);
        return false;
      }
      const int room = kScreenColumns - column;
      if (static_cast<int>(codes.size()) > room) {
        error = SourceError(path, number, CharacterColumn(line, textStart) + room,
                            "text runs past column 79");
        return false;
      }
    }

    for (size_t k = 0; k < codes.size(); ++k) {
      const int x = column + static_cast<int>(k);
      if (x >= kScreenColumns) return fail(starts[k], "glyph codes run past column 79");
      const int cell = row * kScreenColumns + x;
      panel[cell * kCellBytes] = codes[k];
      panel[cell * kCellBytes + 1] = static_cast<uint8_t>(attribute);
      painted[cell] = true;
    }
  }

  for (int cell = 0; cell < kPanelRows * kScreenColumns; ++cell) {
    if (!painted[cell]) {
      error =
          SourceError(path, static_cast<int>(lines.size()) + 1, 1,
                      "panel cell at row " + std::to_string(cell / kScreenColumns) + ", column " +
                          std::to_string(cell % kScreenColumns) + " is never painted");
      return false;
    }
  }
  return true;
}
