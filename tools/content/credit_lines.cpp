#include "credit_lines.h"

#include <vector>

#include "source_text.h"

bool ReadCreditLines(const std::string& path, CreditTexts& credits, std::string& error) {
  std::vector<std::string> lines;
  if (!ReadSourceLines(path, lines, error)) return false;

  int found = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int number = static_cast<int>(i) + 1;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[0] == '#') continue;

    std::string text;
    size_t textStart;
    if (line[first] != '"' || !TakeQuotedText(line, first, text, textStart)) {
      error = SourceError(path, number, CharacterColumn(line, first),
                          "expected a credit line in double quotes");
      return false;
    }
    if (found == kCreditLineCount) {
      error = SourceError(path, number, 1, "more than 3 credit lines");
      return false;
    }
    std::vector<uint8_t> codes;
    int badColumn;
    std::string problem;
    if (!EncodeCp437(text, codes, badColumn, problem)) {
      error = SourceError(path, number, CharacterColumn(line, textStart) + badColumn, problem);
      return false;
    }
    if (codes.empty() || codes.size() > kScreenColumns) {
      error = SourceError(
          path, number, CharacterColumn(line, textStart),
          "credit line must be 1 to 80 characters, has " + std::to_string(codes.size()));
      return false;
    }
    credits[found++] = std::move(codes);
  }
  if (found != kCreditLineCount) {
    error = SourceError(path, static_cast<int>(lines.size()) + 1, 1,
                        "found " + std::to_string(found) + " credit lines, needs 3");
    return false;
  }
  return true;
}
