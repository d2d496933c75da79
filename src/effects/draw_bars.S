# DrawBars: the colour table of the coming frame, and each bar one step on along
# its path. Rows 8..343 are cleared in 4-byte words, then each bar's ramp goes
# into its own channel as 128 byte stores, one instruction each and written out
# in full: the work is the clear and the 384 ramp bytes, with no loop counter
# and none of the operand-size prefixes that -m16 C++ puts on such a loop.
#include "effects/raster_bars.h"

        .code16
        .arch i386
        .section .text.DrawBars, "ax", @progbits

        .set ClearWords, (LastLitRow + 1 - FirstLitRow) * RowBytes / 4    # 252
        .if ClearWords * 4 != (LastLitRow + 1 - FirstLitRow) * RowBytes
        .error "the rows a bar can light are no whole number of 4-byte words"
        .endif
        # The ramp's two base registers sit RampMiddle rows into each half, so every
        # store reaches its row with a one-byte displacement (-96..+96).
        .set RampMiddle, RampRows / 2

# Bar number bar (0, 1, 2), which lights channel number bar of its rows. It is drawn
# at the phase it holds; the phase then moves on, 255 wrapping to 1 (the program only
# ever holds phases 0..255). EAX, EBX and DI are overwritten.
.macro DRAW_BAR bar
        movzwl BarPhase + 2 * \bar, %ebx    # the phase this frame draws with
        movw %bx, %ax
        incw %ax
        cmpw $PhaseSteps, %ax
        jbe 1f
        subw $PhaseSteps, %ax               # after 255 comes 1, never 0
1:      movw %ax, BarPhase + 2 * \bar       # next frame's phase
        movzwl SineTable(,%ebx,2), %ebx     # the bar's top row
        leaw RasterTable + RampMiddle * RowBytes + \bar(%ebx,%ebx,2), %bx  # channel of row top + 32
        callw DrawRamp
.endm

# void DrawBars()
        .globl DrawBars
        .type DrawBars, @function
DrawBars:
        pushl $16                           # stack check: 16 bytes of frame and ramp call
        calll CheckStackSpace
        popl %eax
        pushl %ebx
        pushw %di
        cld
        # A bar's top row lies in 7..217 and its ends carry 0, so only rows 8..343 can
        # hold colour from the last frame: clearing them clears the table.
        movw $RasterTable + FirstLitRow * RowBytes, %di
        movw $ClearWords, %cx
        xorl %eax, %eax
        rep stosl                           # ES = DS: the program's one segment
        # Bar c drives channel c only, so overlapping bars mix channel by channel.
        DRAW_BAR 0
        DRAW_BAR 1
        DRAW_BAR 2
        popw %di
        popl %ebx
        retl
        .size DrawBars, . - DrawBars

# One bar's ramp, symmetric: row top + d and row top + 127 - d both get level d
# (d = 0..63), in the channel BX points at in row top + 32. DI is overwritten.
        .type DrawRamp, @function
DrawRamp:
        leaw (2 * RampRows - 1 - 2 * RampMiddle) * RowBytes(%bx), %di  # the same in row top + 95
        .set Level, 0
        .rept RampRows
        movb $Level, (Level - RampMiddle) * RowBytes(%bx)   # rising half: row top + d
        movb $Level, (RampMiddle - Level) * RowBytes(%di)   # falling half: row top + 127 - d
        .set Level, Level + 1
        .endr
        retw
        .size DrawRamp, . - DrawRamp
