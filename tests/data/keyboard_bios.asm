; Leaves the keyboard to the BIOS: counts int 1Bh (Ctrl+Break) calls and otherwise waits
; in HLT with interrupts enabled, counting its wake-ups.
        cpu     8086
        bits    16
        org     0

start:
        mov     ax, 0x251B
        mov     dx, Handler1B
        int     0x21
        sti
.idle:  hlt
        inc     word [ticks]
        jmp     .idle

Handler1B:
        inc     byte [cs:count1b]
        iret

        times   0x400 - ($ - $$) db 0
mode:           db 0                    ; 0x400
count1b:        db 0                    ; 0x401
ticks:          dw 0                    ; 0x402
