; SAVESCR.COM FILE: writes the colour text screen as the last program left it to FILE:
; 4000 bytes from B800:0000 (80 x 25 cells), then the page 0 cursor column and row
; from the BIOS data area (0040:0050).
        org 100h
        call OpenOutput
        jc Fail
        mov bx, ax
        push ds
        mov ax, 0B800h
        mov ds, ax
        xor dx, dx
        mov cx, 4000
        mov ah, 40h             ; write to file
        int 21h
        pop ds
        jc Fail
        push ds
        mov ax, 40h
        mov ds, ax
        mov dx, 50h
        mov cx, 2
        mov ah, 40h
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
