// Code page 437, the character set of the PC's video BIOS font, and Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace cp437 {

// The character that code `code` shows. Codes 0x01..0x1F and 0x7F map to the
// pictures the video font draws for them (U+263A, ...), not to control codes;
// 0x00 maps to U+0000.
char32_t ToUnicode(uint8_t code);

// ToUnicode as UTF-8.
std::string ToUtf8(uint8_t code);

// The code that shows `c`, or -1 if code page 437 has no such character.
int FromUnicode(char32_t c);

}  // namespace cp437
