; Keyboard interrupts: a handler of its own on int 9 records every byte it reads. It
; keeps interrupts disabled for three retraces first, then waits in HLT.
; mode bit 0: the handler sends no end of interrupt; bit 1: IRQ 1 masked at the 8259.
        cpu     8086
        bits    16
        org     0

start:
        cli
        mov     ax, 0x2509
        mov     dx, Handler9
        int     0x21
        mov     cx, 3
.wait:  call    WaitRetrace
        loop    .wait
        mov     al, [count]
        mov     [count_before_sti], al
        test    byte [mode], 2
        jz      .unmasked
        in      al, 0x21
        or      al, 0x02
        out     0x21, al
.unmasked:
        sti
.idle:  hlt
        jmp     .idle

; Until input status 1 bit 3 goes 0, then until it goes 1.
WaitRetrace:
        mov     dx, 0x3DA
.end:   in      al, dx
        test    al, 8
        jnz     .end
.begin: in      al, dx
        test    al, 8
        jz      .begin
        ret

Handler9:
        push    ax
        push    bx
        in      al, 0x60
        mov     bl, [cs:count]
        xor     bh, bh
        mov     [cs:bytes + bx], al
        inc     byte [cs:count]
        test    byte [cs:mode], 1
        jnz     .no_eoi
        mov     al, 0x20
        out     0x20, al
.no_eoi:
        pop     bx
        pop     ax
        iret

        times   0x400 - ($ - $$) db 0
mode:             db 0                  ; 0x400
count:            db 0                  ; 0x401
count_before_sti: db 0                  ; 0x402
                  db 0
bytes:            times 32 db 0         ; 0x404
