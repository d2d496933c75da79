// The BIOS ROM segment F000: where everything the firmware keeps there sits. The one
// table of its layout; rom_image.cpp fills it in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pcsim {

constexpr uint16_t kBiosSegment = 0xF000;
constexpr size_t kRomSize = 0x10000;

constexpr uint16_t kStubBase = 0x1000;            // F000:1000 + 2n: vector n's stub (NOP, IRET)
constexpr uint16_t kDosReturnFrom24 = 0x1400;     // DOS resumes here after int 24h
constexpr uint16_t kDosReturnFrom23 = 0x1402;     // ... after int 23h
constexpr uint16_t kPauseLoop = 0x1410;           // the BIOS waits here while paused
constexpr uint16_t kPauseLoopExit = 0x141A;       // ... and leaves through this IRET
constexpr uint16_t kKeyWaitLoop = 0x1430;         // int 16h waits here for a key
constexpr uint16_t kDosKeyWait = 0x1438;          // ... and DOS
constexpr uint16_t kKeyInterceptReturn = 0x1440;  // int 9 goes on here after int 15h AH=4Fh
constexpr uint16_t kSysReqReturn = 0x1442;        // ... and ends here after int 15h AH=85h
constexpr uint16_t kConDeviceHeader = 0x1500;     // the CON driver's device header
constexpr uint16_t kServedCodeEnd = 0x2000;       // code below this, from kStubBase, runs C++
constexpr uint16_t kBiosFontOffset = 0x2000;      // the 8x16 font, 256 x 16 bytes
constexpr uint16_t kTimerInterrupt = 0x3000;      // the int 8 handler
constexpr uint16_t kUserTimerTick = 0x3040;       // the do-nothing int 1Ch it calls
constexpr uint16_t kBiosFont8x14Offset = 0x4000;  // the 8x14 font, 256 x 14 bytes
constexpr uint16_t kBiosFont8x8Offset = 0x5000;   // the 8x8 font, 256 x 8 bytes
constexpr uint16_t kBiosFont8x8UpperHalf = kBiosFont8x8Offset + 128 * 8;  // int 1Fh's codes 80h-FFh
constexpr uint16_t kNineDotFixups = 0x5800;  // the 8x14 and 8x16 fonts' 9-dot fix-up table
constexpr uint16_t kReleaseDate = 0xFFF5;    // "MM/DD/YY"
constexpr uint16_t kModelByte = 0xFFFE;

constexpr uint16_t StubOffset(uint8_t vector) { return uint16_t(kStubBase + vector * 2); }
constexpr uint32_t RomLinear(uint16_t offset) { return uint32_t(kBiosSegment) * 16 + offset; }

}  // namespace pcsim
