# The row pass of the raster bars: each row's colour goes into DAC entry 0,
# red and green ahead of time, blue at the very start of the next non-display
# interval. The DAC latches the entry on its third byte, so that write alone
# decides where the colour changes on the screen. The caller masks interrupts.
#include "display/vga_registers.h"

        .code16
        .arch i386
        .section .text.SendRasterRows, "ax", @progbits

        # Every port used here is 0x3xx: DH keeps the 3, DL picks the port.
        .set PortPage, InputStatus1Port >> 8
        .set DacWriteIndexLow, DacWriteIndexPort & 0xFF
        .set DacDataLow, DacDataPort & 0xFF
        .set InputStatus1Low, InputStatus1Port & 0xFF
        .if (DacWriteIndexPort >> 8) != PortPage || DacDataPort != DacWriteIndexPort + 1
        .error "the DAC ports are not the status port's page, data after index"
        .endif

# void SendRasterRows(const DacColour* rows, uint16_t count), count > 0
        .globl SendRasterRows
        .type SendRasterRows, @function
SendRasterRows:
        pushl %esi
        movw 8(%esp), %si                   # rows (after ESI and the return address)
        movw 12(%esp), %cx                  # count
        cld
        movb $PortPage, %dh
1:      movb $DacWriteIndexLow, %dl
        movb $0, %al
        outb %al, %dx                       # DAC write index: entry 0
        incw %dx                            # DAC data
        lodsb
        outb %al, %dx                       # red
        lodsb
        outb %al, %dx                       # green
        lodsb
        movb %al, %ah                       # blue waits in AH
        movb $InputStatus1Low, %dl
2:      inb %dx, %al
        testb $StatusDisplayDisabled, %al
        jnz 2b                              # out of the current non-display interval
3:      inb %dx, %al
        testb $StatusDisplayDisabled, %al
        jz 3b                               # into the next one
        movb $DacDataLow, %dl
        movb %ah, %al
        outb %al, %dx                       # blue: entry 0 takes the row's colour now
        decw %cx
        jnz 1b
        popl %esi
        retl
        .size SendRasterRows, . - SendRasterRows
