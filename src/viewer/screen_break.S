# Interrupt 1Bh (the BIOS's Ctrl-Break hook) while the program runs: nothing
# is to happen on Ctrl-Break, so the handler returns at once.
        .code16
        .arch i386
        .text

        .globl ScreenBreakHandler
        .type ScreenBreakHandler, @function
ScreenBreakHandler:
        iret
        .size ScreenBreakHandler, . - ScreenBreakHandler
