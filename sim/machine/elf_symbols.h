// Symbols of the DOS program, read from the .symtab of its ELF32 twin. Every value is an
// offset in the program's one 64 KiB segment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcsim {

struct Symbol {
  std::string Name;
  uint32_t Value = 0;
  uint32_t Size = 0;
  bool IsFunction = false;
};

class ElfSymbols {
 public:
  // Returns false with a one-line message naming the file when it is not an ELF32 file
  // with a symbol table.
  bool Load(const std::string& path, std::string& error);

  std::optional<Symbol> Find(const std::string& name) const;
  // The symbol with the highest value at or below offset (functions and objects only);
  // empty when there is none.
  std::optional<Symbol> Nearest(uint32_t offset) const;
  const std::vector<Symbol>& All() const { return symbols_; }
  bool Empty() const { return symbols_.empty(); }

 private:
  std::vector<Symbol> symbols_;  // sorted by value
};

// "Name+0x12" for an offset, or "" without symbols.
std::string DescribeOffset(const ElfSymbols& symbols, uint32_t offset);

}  // namespace pcsim
