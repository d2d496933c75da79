; B8000 while the graphics controller maps the VGA's memory at A0000 alone: nothing
; answers there, so a word written to the first cell is lost and reading it back gives
; FFFFh. With text mode's memory map back, the cell holds what it held, and a word
; written to the second cell lands.
        cpu     8086
        bits    16
        org     0

GC      equ     0x3CE

start:
        mov     ax, 0xB800
        mov     es, ax
        mov     dx, GC
        mov     ax, 0x0406              ; memory map 1: A0000, 64 KiB
        out     dx, ax
        mov     word [es:0], 0x1F55
        mov     ax, [es:0]
        mov     [unmapped], ax
        mov     ax, 0x0E06              ; memory map 3: B8000, 32 KiB, as text mode has it
        out     dx, ax
        mov     ax, [es:0]
        mov     [mapped], ax
        mov     word [es:2], 0x2F56
        int     0x20

        times   0x400 - ($ - $$) db 0
unmapped:       dw 0                    ; 0x400
mapped:         dw 0                    ; 0x402
