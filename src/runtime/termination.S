# Least termination: end through DOS with the exit code.
        .code16
        .arch i8086
        .text

# EndProgram(exit code): C++ calls it with a 4-byte return address and the
# code in the next 4-byte slot. It never returns.
        .globl EndProgram
        .type EndProgram, @function
EndProgram:
        movw %sp, %bp
        movb 4(%bp), %al
        movb $0x4C, %ah
        int $0x21
        .size EndProgram, . - EndProgram
