// VGA ports and register indexes (colour I/O addressing), in one place.
#pragma once

#include <stdint.h>

namespace vga {

// DAC
constexpr uint16_t DacReadIndexPort = 0x3C7;
constexpr uint16_t DacWriteIndexPort = 0x3C8;
constexpr uint16_t DacDataPort = 0x3C9;

// CRT controller: index at 0x3D4, data at 0x3D5. A 16-bit write to the index
// port carries the index in the low byte and the value in the high byte.
constexpr uint16_t CrtcIndexPort = 0x3D4;
constexpr uint16_t CrtcDataPort = 0x3D5;
constexpr uint8_t CrtcOverflow = 0x07;  // bit 4: bit 8 of line compare
constexpr uint8_t CrtcMaximumScanLine =
    0x09;  // bit 6: bit 9 of line compare; bits 0-4: char height - 1
constexpr uint8_t CrtcStartAddressHigh = 0x0C;
constexpr uint8_t CrtcStartAddressLow = 0x0D;
constexpr uint8_t CrtcCursorLocationHigh = 0x0E;
constexpr uint8_t CrtcCursorLocationLow = 0x0F;
constexpr uint8_t CrtcLineCompare = 0x18;  // bits 0-7 of line compare

// Input status 1: reading it also puts the attribute controller into its index state.
constexpr uint16_t InputStatus1Port = 0x3DA;
constexpr uint8_t StatusDisplayDisabled = 0x01;  // horizontal or vertical non-display interval
constexpr uint8_t StatusVerticalRetrace = 0x08;

// Sequencer: index at 0x3C4, data at 0x3C5.
constexpr uint16_t SequencerIndexPort = 0x3C4;
constexpr uint16_t SequencerDataPort = 0x3C5;
constexpr uint8_t SequencerReset = 0x00;         // 0: held in reset, 3: running
constexpr uint8_t SequencerClockingMode = 0x01;  // bit 0: 8-dot characters
constexpr uint8_t SequencerResetHold = 0x00;     // Reset value: sequencer held
constexpr uint8_t SequencerResetRun = 0x03;      // Reset value: sequencer running
constexpr uint8_t ClockingEightDot = 0x01;       // Clocking Mode bit 0

// Miscellaneous output: read at 0x3CC, written at 0x3C2; bits 2-3 select the dot clock.
constexpr uint16_t MiscOutputReadPort = 0x3CC;
constexpr uint16_t MiscOutputWritePort = 0x3C2;
constexpr uint8_t MiscClockSelect = 0x0C;  // bits 2-3: 0 is the 25.175 MHz dot clock

// Attribute controller: index and data through the same port.
constexpr uint16_t AttributePort = 0x3C0;
constexpr uint8_t AttributeKeepScreenOn = 0x20;  // index bit 5
constexpr uint8_t AttributeHorizontalPanning = 0x13;

// Text video memory of the colour text modes.
constexpr uint16_t TextMemorySegment = 0xB800;

}  // namespace vga
