# The single way out of the program, its entries, the traps, the error report
# and the console writers.
#
# Everything here that a refused start-up check can reach runs on an 8086.
# The traps run on whatever stack the interrupted code had (DOS's own during
# interrupts 23h and 24h), so none of them assumes SS = DS. The entries called
# from C++ (EndProgram, RaiseFatalError, CheckStreamError, CheckStackSpace)
# find a 4-byte return address and 4-byte argument slots on the stack.
        .code16
        .text

        .set ErrorDivide, 200
        .set ErrorStackOverflow, 202
        .set ErrorOverlayCall, 208
        .set ExitDosBreak, 255

        .arch i8086

# TerminateProgram: AX = exit code, DX:CX = the failure address as the
# processor had it (segment:offset), 0:0 for none. Never returns.
        .globl TerminateProgram
        .type TerminateProgram, @function
TerminateProgram:
        movw %cs, %bx
        movw %bx, %ds
        movw %bx, %es
        # Whatever stack was in use is given up for the top of the program's
        # own: nothing returns from here, and a console device in C++ needs
        # SS = DS and room.
        cli
        movw %bx, %ss
        xorw %sp, %sp
        sti
        cld
        movw %ax, ProgramExitCode
        movw %cx, %ax
        orw %dx, %ax
        jz 1f
        # The report counts segments from the start of the load image, 0x10
        # paragraphs after the PSP.
        subw PspSegment, %dx
        subw $0x10, %dx
1:      movw %cx, FailureAddress
        movw %dx, FailureAddress+2

RunExitHandlers:
        movw ExitHandler, %ax
        movw ExitHandler+2, %dx
        movw %ax, %cx
        orw %dx, %cx
        jz CloseStandardStreams
        movw $0, ExitHandler
        movw $0, ExitHandler+2
        movw $0, PendingIoError
        pushw %dx
        pushw %ax
        movw %sp, %bp
        lcall *(%bp)
        movw %cs, %ax               # the handler may leave any DS and ES
        movw %ax, %ds
        movw %ax, %es
        cld
        addw $4, %sp
        jmp RunExitHandlers

CloseStandardStreams:
        movw $StandardInput, %bx
        call CloseStream
        movw $StandardOutput, %bx
        call CloseStream

        # The saved vectors go back in list order, then the keyboard vector
        # found at start, whatever handler stands on interrupt 9 now.
        xorw %si, %si
2:      movb SavedVectorNumbers(%si), %al
        movw %si, %bx
        shlw $1, %bx
        shlw $1, %bx
        movw SavedVectors(%bx), %dx
        movw SavedVectors+2(%bx), %cx
        call SetVector
        incw %si
        cmpw $SavedVectorCount, %si
        jb 2b
        movb $0x09, %al
        movw PreviousKeyboardVector, %dx
        movw PreviousKeyboardVector+2, %cx
        call SetVector

        movw FailureAddress, %ax
        orw FailureAddress+2, %ax
        jz 3f
        movw $0x0003, %ax           # video mode 3: 80x25 colour text, screen cleared
        int $0x10
        movw $ErrorText, %si
        call ConsoleWriteText
        movw ProgramExitCode, %ax
        call ConsoleWriteDecimal3
        movw $AtText, %si
        call ConsoleWriteText
        movw FailureAddress+2, %ax
        call ConsoleWriteHex4
        movb $':', %al
        call ConsoleWriteChar
        movw FailureAddress, %ax
        call ConsoleWriteHex4

3:      movb ProgramExitCode, %al
        movb $0x4C, %ah             # DOS: terminate with the exit code in AL
        int $0x21
        .size TerminateProgram, . - TerminateProgram

# SetVector: AL = interrupt number, CX:DX = handler (segment:offset).
        .type SetVector, @function
SetVector:
        pushw %ds
        movw %cx, %ds
        movb $0x25, %ah             # DOS: set interrupt vector to DS:DX
        int $0x21
        popw %ds
        ret
        .size SetVector, . - SetVector

# EndProgram(exit code), no failure address. Also the end of a refused
# start-up check, which calls it with a 4-byte return slot as C++ does.
        .globl EndProgram
        .type EndProgram, @function
EndProgram:
        movw %sp, %bp
        movw 4(%bp), %ax
        xorw %cx, %cx
        xorw %dx, %dx
        jmp TerminateProgram
        .size EndProgram, . - EndProgram

# Interrupt 0: the frame's return address (on a 286 or later, the divide
# instruction itself) is the failure address.
        .globl DivideTrap
        .type DivideTrap, @function
DivideTrap:
        movw %sp, %bp
        movw (%bp), %cx
        movw 2(%bp), %dx
        movw $ErrorDivide, %ax
        jmp TerminateProgram
        .size DivideTrap, . - DivideTrap

# Interrupt 3Fh: the failure address is the far return address that lies
# under the interrupt's own 6-byte frame.
        .globl OverlayCallTrap
        .type OverlayCallTrap, @function
OverlayCallTrap:
        addw $6, %sp
        movw %sp, %bp
        movw (%bp), %cx
        movw 2(%bp), %dx
        movw $ErrorOverlayCall, %ax
        jmp TerminateProgram
        .size OverlayCallTrap, . - OverlayCallTrap

# Interrupt 23h, DOS's Ctrl-C exit: ends with 255 and no report.
        .globl DosBreakTrap
        .type DosBreakTrap, @function
DosBreakTrap:
        movw $ExitDosBreak, %ax
        xorw %cx, %cx
        xorw %dx, %dx
        jmp TerminateProgram
        .size DosBreakTrap, . - DosBreakTrap

# Interrupt 24h, a DOS critical error during one of the program's DOS calls:
# the call fails with carry set and AX = 150 + the error code (0FFFFh for a
# function below 39h), straight back to the instruction after the program's
# int 21h. Under DOS's 6-byte frame lie the program's AX, BX, CX, DX, SI, DI,
# BP, DS, ES, and under them its int 21h frame.
        .globl CriticalErrorTrap
        .type CriticalErrorTrap, @function
CriticalErrorTrap:
        sti
        addw $6, %sp
        popw %ax                    # the program's AX: AH = the failed function
        cmpb $0x39, %ah
        jb 1f
        movw %di, %ax               # DI = critical error code
        andw $0x1F, %ax
        addw $150, %ax
        jmp 2f
1:      movw $0xFFFF, %ax
2:      pushw %ax
        movb $0x54, %ah             # DOS: get verify state (result not used)
        int $0x21
        popw %ax
        popw %bx
        popw %cx
        popw %dx
        popw %si
        popw %di
        popw %bp
        popw %ds
        popw %es
        pushw %bp
        movw %sp, %bp
        orw $0x0001, 6(%bp)         # carry in the flags of the program's int 21h frame
        popw %bp
        iret
        .size CriticalErrorTrap, . - CriticalErrorTrap

# ConsoleWriteChar: AL = the character; DOS direct console output writes it to
# standard output with no Ctrl-C check. Keeps every register.
        .globl ConsoleWriteChar
        .type ConsoleWriteChar, @function
ConsoleWriteChar:
        pushw %ax
        pushw %dx
        movb %al, %dl
        movb $0x06, %ah
        int $0x21
        popw %dx
        popw %ax
        ret
        .size ConsoleWriteChar, . - ConsoleWriteChar

# ConsoleWriteText: CS:SI = a zero-terminated string in the program's code.
        .globl ConsoleWriteText
        .type ConsoleWriteText, @function
ConsoleWriteText:
        pushw %ax
        pushw %si
1:      movb %cs:(%si), %al
        testb %al, %al
        jz 2f
        call ConsoleWriteChar
        incw %si
        jmp 1b
2:      popw %si
        popw %ax
        ret
        .size ConsoleWriteText, . - ConsoleWriteText

# ConsoleWriteDecimal3: the low byte of AX as three decimal digits.
        .globl ConsoleWriteDecimal3
        .type ConsoleWriteDecimal3, @function
ConsoleWriteDecimal3:
        pushw %ax
        pushw %cx
        xorb %ah, %ah
        movb $100, %cl
        divb %cl                    # AL = hundreds, AH = the rest
        movb %ah, %ch
        addb $'0', %al
        call ConsoleWriteChar
        movb %ch, %al
        xorb %ah, %ah
        movb $10, %cl
        divb %cl                    # AL = tens, AH = units
        addb $'0', %al
        call ConsoleWriteChar
        movb %ah, %al
        addb $'0', %al
        call ConsoleWriteChar
        popw %cx
        popw %ax
        ret
        .size ConsoleWriteDecimal3, . - ConsoleWriteDecimal3

# ConsoleWriteHex4: AX as four upper-case hexadecimal digits, high nibble first.
        .globl ConsoleWriteHex4
        .type ConsoleWriteHex4, @function
ConsoleWriteHex4:
        pushw %ax
        pushw %bx
        pushw %cx
        movw %ax, %bx
        movb $4, %ch
1:      movb $4, %cl
        rolw %cl, %bx
        movb %bl, %al
        andb $0x0F, %al
        cmpb $10, %al
        jb 2f
        addb $'A' - 10 - '0', %al
2:      addb $'0', %al
        call ConsoleWriteChar
        decb %ch
        jnz 1b
        popw %cx
        popw %bx
        popw %ax
        ret
        .size ConsoleWriteHex4, . - ConsoleWriteHex4

        .arch i386

# RaiseFatalError(error number), called from C++: the failure address is the
# code segment and the offset this call returns to.
        .globl RaiseFatalError
        .type RaiseFatalError, @function
RaiseFatalError:
        movw %sp, %bp
        movw (%bp), %cx
        movw 4(%bp), %ax
        movw %cs, %dx
        jmp TerminateProgram
        .size RaiseFatalError, . - RaiseFatalError

# CheckStreamError(): raises PendingIoError, if any, at the return address.
        .globl CheckStreamError
        .type CheckStreamError, @function
CheckStreamError:
        movw PendingIoError, %ax
        testw %ax, %ax
        jnz 1f
        retl
1:      movw %sp, %bp
        movw (%bp), %cx
        movw %cs, %dx
        jmp TerminateProgram
        .size CheckStreamError, . - CheckStreamError

# CheckStackSpace(frame size): the stack grows down toward the program's data,
# so the new frame and 512 bytes more must fit between DataEnd and SP (as it
# is here, under this call's return address). In 32 bits, so a frame size
# that overflows 16 bits with the 512 fails as well.
        .globl CheckStackSpace
        .type CheckStackSpace, @function
CheckStackSpace:
        movzwl 4(%esp), %eax
        addl $DataEnd + 512, %eax
        movzwl %sp, %edx
        cmpl %edx, %eax
        jae 1f
        retl
1:      movw %sp, %bp
        movw (%bp), %cx
        movw %cs, %dx
        movw $ErrorStackOverflow, %ax
        jmp TerminateProgram
        .size CheckStackSpace, . - CheckStackSpace

        .section .rodata
ErrorText:
        .asciz "ERROR : "
AtText:
        .asciz " at "

        .bss
        .globl ProgramExitCode, FailureAddress, ExitHandler, PendingIoError
        .type ProgramExitCode, @object
ProgramExitCode:
        .word 0
        .size ProgramExitCode, 2
        .type FailureAddress, @object
FailureAddress:
        .word 0, 0                  # offset, segment
        .size FailureAddress, 4
        .type ExitHandler, @object
ExitHandler:
        .word 0, 0
        .size ExitHandler, 4
        .type PendingIoError, @object
PendingIoError:
        .word 0
        .size PendingIoError, 2
