; IVTSAVE.COM FILE: writes the 256 interrupt vectors (0000:0000, 1024 bytes) to FILE.
        org 100h
        call OpenOutput
        jc Fail
        mov bx, ax
        xor ax, ax
        xor dx, dx
        mov cx, 1024
        call WriteFrom
        jc Fail
        jmp CloseAndExit

%include "open_output.inc"
