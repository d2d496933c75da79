// The BIOS ROM's contents, laid out as bios_rom.h says, and the memory the BIOS sets up
// at power-on before anything runs.
#pragma once

#include <cstdint>
#include <vector>

#include "firmware/firmware_bus.h"

namespace pcsim {

// Fills the kRomSize bytes of rom (F000:0000 at rom[0]): the vectors' stubs, the loops
// the firmware returns through, the CON driver's header, the int 8 handler, the 8x16,
// 8x14 and 8x8 fonts, the release date and the model byte.
void BuildRomImage(std::vector<uint8_t>& rom);

// Every vector at its stub (int 8 and 1Ch at their handlers, 1Fh at the 8x8 font's
// upper half) and the BIOS data area's power-on values.
void WritePowerOnMemory(FirmwareBus& memory);

}  // namespace pcsim
