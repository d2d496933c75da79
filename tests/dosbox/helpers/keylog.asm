; KEYLOG.COM FILE: takes over interrupt 9, keeps every byte the keyboard controller
; delivers on port 60h, and once Esc is released (81h) writes them all to FILE.
; Lets the runner's key injection be checked byte for byte.
        org 100h
        mov ax, 3509h           ; get the interrupt 9 vector
        int 21h
        mov [OldVector], bx
        mov [OldVector + 2], es
        mov dx, KeyInterrupt
        mov ax, 2509h
        int 21h
.wait:  sti
        hlt
        cmp byte [Done], 0
        je .wait
        push ds
        lds dx, [OldVector]
        mov ax, 2509h
        int 21h
        pop ds
        call OpenOutput
        jc Fail
        mov bx, ax
        mov ax, ds
        mov dx, Bytes
        mov cx, [Count]
        call WriteFrom
        jmp CloseAndExit

KeyInterrupt:
        push ax
        push bx
        in al, 60h
        mov bx, [cs:Count]
        cmp bx, MaxBytes
        jae .full
        mov [cs:Bytes + bx], al
        inc word [cs:Count]
.full:  cmp al, 81h
        jne .eoi
        mov byte [cs:Done], 1
.eoi:   mov al, 20h             ; end of interrupt to the interrupt controller
        out 20h, al
        pop bx
        pop ax
        iret

%include "open_output.inc"

MaxBytes equ 4096
OldVector dd 0
Done    db 0
Count   dw 0
Bytes:
