; Interrupt dispatch: a vector of its own through DOS 25h, the BIOS's int 10h chained
; from a handler of the program (pushf + far call), and a divide error through int 0.
; 8086 code only, so it runs on every processor class.
        cpu     8086
        bits    16
        org     0

start:
        mov     ax, 0x2560              ; int 60h -> Handler60
        mov     dx, Handler60
        int     0x21
        mov     ax, 0x1234
        int     0x60
        mov     [ax_after60], ax

        mov     ax, 0x3510              ; keep the BIOS's int 10h, then stand in front of it
        int     0x21
        mov     [old10], bx
        mov     [old10 + 2], es
        mov     ax, 0x2510
        mov     dx, Handler10
        int     0x21
        mov     ah, 0x0F                ; video mode: answered by the BIOS behind us
        int     0x10
        mov     [mode_ax], ax
        mov     [mode_bx], bx

        mov     ax, 0x2500              ; divide error -> Handler0
        mov     dx, Handler0
        int     0x21
        xor     cx, cx
        mov     ax, 10
DivideInsn:
        div     cl
AfterDivide:
        push    ds                      ; int 10h back to the BIOS
        lds     dx, [old10]
        mov     ax, 0x2510
        int     0x21
        pop     ds
        mov     ax, 0x4C07
        int     0x21

Handler60:
        inc     word [cs:count60]
        mov     [cs:seen60], ax
        mov     ax, 0x5678
        iret

Handler10:
        inc     word [cs:count10]
        pushf
        call    far [cs:old10]
        iret

Handler0:
        push    bp
        mov     bp, sp
        mov     ax, [bp + 2]            ; where the processor says the fault was
        mov     [cs:divide_ip], ax
        inc     word [cs:count0]
        mov     word [bp + 2], AfterDivide
        pop     bp
        iret

        times   0x400 - ($ - $$) db 0
data:
mode:           db 0
                db 0
divide_at:      dw DivideInsn           ; 0x402
divide_end:     dw AfterDivide          ; 0x404
count60:        dw 0                    ; 0x406
seen60:         dw 0                    ; 0x408
ax_after60:     dw 0                    ; 0x40A
count10:        dw 0                    ; 0x40C
mode_ax:        dw 0                    ; 0x40E
mode_bx:        dw 0                    ; 0x410
count0:         dw 0                    ; 0x412
divide_ip:      dw 0                    ; 0x414
old10:          dd 0                    ; 0x416
