// The VGA DAC's 6-bit colour component as the display shows it in 8 bits: the top bits
// repeat into the bottom ones, so 0 stays 0 and 63 becomes 255. The simulator's picture
// and the content tool's previews both widen through this one function.
#pragma once

#include <cstdint>

namespace vgadac {

constexpr uint8_t Widen6To8(uint8_t six) { return uint8_t(six << 2 | six >> 4); }

}  // namespace vgadac
