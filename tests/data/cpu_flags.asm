; The flags probes a program makes to tell processor classes apart: bits 12-15 of FLAGS
; cleared and set, then (mode 1 only) bit 18 (AC) toggled and bit 21 (ID) set in EFLAGS.
        bits    16
        org     0

        cpu     8086
start:
        pushf
        pop     ax
        and     ax, 0x0FFF
        push    ax
        popf
        pushf
        pop     ax
        mov     [flags_cleared], ax
        or      ax, 0xF000
        push    ax
        popf
        pushf
        pop     ax
        mov     [flags_set], ax
        cmp     byte [mode], 0
        je      done

        cpu     386
        pushfd
        pop     eax
        mov     [eflags_before], eax
        xor     eax, 1 << 18
        push    eax
        popfd
        pushfd
        pop     eax
        mov     [eflags_ac], eax
        or      eax, 1 << 21
        push    eax
        popfd
        pushfd
        pop     eax
        mov     [eflags_id], eax

        cpu     8086
done:
        mov     ax, 0x4C00
        int     0x21

        times   0x400 - ($ - $$) db 0
mode:           db 0                    ; 0x400
                db 0
flags_cleared:  dw 0                    ; 0x402
flags_set:      dw 0                    ; 0x404
                dw 0
eflags_before:  dd 0                    ; 0x408
eflags_ac:      dd 0                    ; 0x40C
eflags_id:      dd 0                    ; 0x410
