# Call gates for BIOS and DOS services: load every register the services take
# from an IntRegs record, raise the interrupt, and store the registers and the
# flags back into the same record. Called from C++ (4-byte return address,
# 4-byte argument slots), so only after the processor check.
        .code16
        .arch i386
        .text

# IntRegs offsets
        .set R_AX, 0
        .set R_BX, 2
        .set R_CX, 4
        .set R_DX, 6
        .set R_SI, 8
        .set R_DI, 10
        .set R_BP, 12
        .set R_ES, 14
        .set R_FLAGS, 16

.macro CALL_GATE name, vector
        .globl \name
        .type \name, @function
\name:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        pushw %es
        movw 22(%esp), %bx          # regs (after 4 dwords, ES and the return address)
        pushw %bx                   # keep the record's address for the way back
        movw R_AX(%bx), %ax
        movw R_CX(%bx), %cx
        movw R_DX(%bx), %dx
        movw R_SI(%bx), %si
        movw R_DI(%bx), %di
        movw R_BP(%bx), %bp
        movw R_ES(%bx), %es
        movw R_BX(%bx), %bx
        int $\vector
        pushw %bx
        movw %sp, %bx
        movw 2(%bx), %bx            # the record again; DS is still the program's
        popw R_BX(%bx)
        movw %ax, R_AX(%bx)
        pushf
        popw R_FLAGS(%bx)
        movw %cx, R_CX(%bx)
        movw %dx, R_DX(%bx)
        movw %si, R_SI(%bx)
        movw %di, R_DI(%bx)
        movw %bp, R_BP(%bx)
        movw %es, R_ES(%bx)
        popw %bx
        popw %es
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        retl
        .size \name, . - \name
.endm

        CALL_GATE CallVideoBios, 0x10
        CALL_GATE CallDos, 0x21
