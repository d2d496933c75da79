; SAVESCR.COM FILE: writes the colour text screen as the last program left it to FILE:
; 4000 bytes from B800:0000 (80 x 25 cells), then the page 0 cursor column and row
; from the BIOS data area (0040:0050).
        org 100h
        call OpenOutput
        jc Fail
        mov bx, ax
        mov ax, 0B800h
        xor dx, dx
        mov cx, 4000
        call WriteFrom
        jc Fail
        mov ax, 40h
        mov dx, 50h
        mov cx, 2
        call WriteFrom
        jc Fail
        jmp CloseAndExit

%include "open_output.inc"
