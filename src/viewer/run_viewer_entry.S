# The program's entry. DOS starts it with DS = ES = PSP and CS = SS = the load
# image; the start-up must run on any processor, so this part is 8086 code.
        .code16
        .section .text.entry, "ax"

        .arch i8086
        .globl RunViewer
        .type RunViewer, @function
RunViewer:
        call RunTimeStartUp         # returns only on a machine the viewer can run on
        .arch i386
        movzwl %sp, %esp            # C++ addresses the stack through ESP: its upper half must be 0
        calll RunViewerFlow
0:      jmp 0b                      # RunViewerFlow never returns
        .size RunViewer, . - RunViewer
