# The row pass of the raster bars: each row's colour goes into DAC entry 0,
# red and green ahead of time, blue at the very start of the next non-display
# interval. The DAC latches the entry on its third byte, so that write alone
# decides where the colour changes on the screen. The caller masks interrupts.
        .code16
        .arch i386
        .section .text.SendRasterRows, "ax", @progbits

        .set PORT_PAGE, 0x03                # every port used here is 0x3xx
        .set DAC_WRITE_INDEX, 0xC8          # 0x3C8
        .set DAC_DATA, 0xC9                 # 0x3C9
        .set INPUT_STATUS_1, 0xDA           # 0x3DA
        .set DISPLAY_DISABLED, 0x01         # input status 1 bit 0

# void SendRasterRows(const DacColour* rows, uint16_t count), count > 0
        .globl SendRasterRows
        .type SendRasterRows, @function
SendRasterRows:
        pushl %esi
        movw 8(%esp), %si                   # rows (after ESI and the return address)
        movw 12(%esp), %cx                  # count
        cld
        movb $PORT_PAGE, %dh
1:      movb $DAC_WRITE_INDEX, %dl
        movb $0, %al
        outb %al, %dx                       # DAC write index: entry 0
        incw %dx                            # DAC data
        lodsb
        outb %al, %dx                       # red
        lodsb
        outb %al, %dx                       # green
        lodsb
        movb %al, %ah                       # blue waits in AH
        movb $INPUT_STATUS_1, %dl
2:      inb %dx, %al
        testb $DISPLAY_DISABLED, %al
        jnz 2b                              # out of the current non-display interval
3:      inb %dx, %al
        testb $DISPLAY_DISABLED, %al
        jz 3b                               # into the next one
        movb $DAC_DATA, %dl
        movb %ah, %al
        outb %al, %dx                       # blue: entry 0 takes the row's colour now
        decw %cx
        jnz 1b
        popl %esi
        retl
        .size SendRasterRows, . - SendRasterRows
