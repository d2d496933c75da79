; IVTSAVE.COM FILE: writes the 256 interrupt vectors (0000:0000, 1024 bytes) to FILE.
        org 100h
        call OpenOutput
        jc Fail
        mov bx, ax
        push ds
        xor ax, ax
        mov ds, ax
        xor dx, dx
        mov cx, 1024
        mov ah, 40h             ; write to file
        int 21h
        pop ds
        jc Fail
        mov ah, 3Eh             ; close
        int 21h
        mov ax, 4C00h
        int 21h
Fail:   mov ax, 4C01h
        int 21h

%include "open_output.inc"
