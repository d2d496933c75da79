// The I/O ports the program uses, in one place for the C++ and the assembly
// sources: C++ sees pc:: and vga:: constants, the assembler .set symbols of the
// same names (see shared_constant.h).
#pragma once

#include "runtime/shared_constant.h"

#ifndef __ASSEMBLER__
namespace pc {
#endif

// Keyboard controller: the scan byte, and system control port B, whose bit 7
// pulsed high then low tells an XT-style keyboard its byte was taken.
SHARED_CONSTANT(uint16_t, KeyboardDataPort, 0x60)
SHARED_CONSTANT(uint16_t, KeyboardControlPort, 0x61)

// Interrupt controller (the first one, IRQ 0-7): its command port and the
// non-specific end of interrupt written there.
SHARED_CONSTANT(uint16_t, PicCommandPort, 0x20)
SHARED_CONSTANT(uint8_t, EndOfInterrupt, 0x20)

#ifndef __ASSEMBLER__
}  // namespace pc

namespace vga {
#endif

// VGA, colour I/O addressing.
SHARED_CONSTANT(uint16_t, AttributePort, 0x3C0)  // index and data through the same port
SHARED_CONSTANT(uint16_t, MiscOutputWritePort, 0x3C2)
SHARED_CONSTANT(uint16_t, SequencerIndexPort, 0x3C4)
SHARED_CONSTANT(uint16_t, SequencerDataPort, 0x3C5)
SHARED_CONSTANT(uint16_t, DacReadIndexPort, 0x3C7)
SHARED_CONSTANT(uint16_t, DacWriteIndexPort, 0x3C8)
SHARED_CONSTANT(uint16_t, DacDataPort, 0x3C9)
SHARED_CONSTANT(uint16_t, MiscOutputReadPort, 0x3CC)
SHARED_CONSTANT(uint16_t, CrtcIndexPort, 0x3D4)
SHARED_CONSTANT(uint16_t, CrtcDataPort, 0x3D5)
// Input status 1: reading it also puts the attribute controller into its index state.
SHARED_CONSTANT(uint16_t, InputStatus1Port, 0x3DA)

#ifndef __ASSEMBLER__
}  // namespace vga
#endif
