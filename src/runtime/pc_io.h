// The one door to the hardware: port I/O, the interrupt flag, BIOS and DOS
// calls and memory outside the program's segment. Nothing else in the program
// writes an in/out or int instruction of its own in C++.
#pragma once

#include <stdint.h>

namespace pc {

inline void OutByte(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port) : "memory");
}

// One 16-bit write: the low byte goes to port, the high byte to port + 1.
inline void OutWord(uint16_t port, uint16_t value) {
  asm volatile("outw %0, %1" : : "a"(value), "Nd"(port) : "memory");
}

inline uint8_t InByte(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port) : "memory");
  return value;
}

inline void DisableInterrupts() { asm volatile("cli" : : : "memory"); }
inline void EnableInterrupts() { asm volatile("sti" : : : "memory"); }

// A short forward jump: the bus settles while the prefetch queue refills.
inline void ShortJump() { asm volatile("jmp 1f\n1:" : : : "memory"); }

// Registers handed to and returned by a BIOS or DOS call.
struct IntRegs {
  uint16_t Ax, Bx, Cx, Dx, Si, Di, Bp, Es;
  uint16_t Flags;  // on return: the flags the service left (carry in bit 0)
};
static_assert(sizeof(IntRegs) == 18, "IntRegs is laid out for the assembly call gates");

constexpr uint16_t CarryFlag = 0x0001;

// Defined in int_call.S: load the registers, raise the interrupt, store them back.
extern "C" void CallVideoBios(IntRegs* regs);  // interrupt 10h
extern "C" void CallDos(IntRegs* regs);        // interrupt 21h

// A far pointer as the processor and the interrupt vector table store it.
struct FarPointer {
  uint16_t Offset;
  uint16_t Segment;
};
static_assert(sizeof(FarPointer) == 4, "far pointer is offset then segment");

// The offset of code or data in the program's one segment.
template <typename T>
inline uint16_t OffsetOf(T* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// DOS function 25h, set interrupt vector: the handler goes in DS:DX, so DS is
// switched to the handler's segment for the call and back at once.
inline void SetInterruptVector(uint8_t number, FarPointer handler) {
  asm volatile(
      "pushw %%ds\n\t"
      "movw %2, %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      :
      : "a"(static_cast<uint16_t>(0x2500 | number)), "d"(handler.Offset), "c"(handler.Segment)
      : "cc", "memory");
}

// DOS function 35h, get interrupt vector: the handler comes back in ES:BX.
inline FarPointer GetInterruptVector(uint8_t number) {
  IntRegs regs{};
  regs.Ax = static_cast<uint16_t>(0x3500 | number);
  CallDos(&regs);
  return FarPointer{regs.Bx, regs.Es};
}

inline uint16_t ProgramSegment() {
  uint16_t segment;
  asm volatile("movw %%ds, %0" : "=r"(segment));
  return segment;
}

// Memory in other segments goes through FS, which the program does not use
// otherwise (the viewer only runs on a 386, so FS exists).
inline void PokeFarByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %0, %%fs\n\tmovb %2, %%fs:(%1)"
               :
               : "r"(segment), "b"(offset), "q"(value)
               : "memory");
}

inline uint8_t PeekFarByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "b"(offset)
               : "memory");
  return value;
}

inline uint16_t PeekFarWord(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %1, %%fs\n\tmovw %%fs:(%2), %0"
               : "=r"(value)
               : "r"(segment), "b"(offset)
               : "memory");
  return value;
}

inline void PokeFarWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %0, %%fs\n\tmovw %2, %%fs:(%1)"
               :
               : "r"(segment), "b"(offset), "r"(value)
               : "memory");
}

// Copies count bytes from the program's data to segment:offset.
inline void CopyToFar(uint16_t segment, uint16_t offset, const void* source, uint16_t count) {
  uint16_t si = OffsetOf(source);
  asm volatile(
      "pushw %%es\n\t"
      "movw %3, %%es\n\t"
      "cld\n\t"
      "rep movsb\n\t"
      "popw %%es"
      : "+S"(si), "+D"(offset), "+c"(count)
      : "r"(segment)
      : "memory");
}

}  // namespace pc
