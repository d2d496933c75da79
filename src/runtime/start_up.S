# Least start-up: the program's segment in DS and ES, the PSP segment
# recorded, the variables cleared. Runs on any processor.
        .code16
        .arch i8086
        .text

        .globl RunTimeStartUp
        .type RunTimeStartUp, @function
RunTimeStartUp:
        movw %ds, %dx               # DOS hands over DS = PSP
        movw %cs, %ax
        movw %ax, %ds
        movw %ax, %es
        cld
        movw $BssStart, %di
        movw $BssEnd, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb
        movw %dx, PspSegment
        ret
        .size RunTimeStartUp, . - RunTimeStartUp

        .bss
        .globl PspSegment
        .type PspSegment, @object
PspSegment:
        .word 0
        .size PspSegment, 2
