; Hooks int 15h and reads `wanted` keys with int 16h function 10h. The hook takes
; AH=4Fh: it counts the calls, swallows the make code in `swallow` (CF clear), turns
; the make code in `change_from` into `change_to`, and hands every other call, AH=4Fh
; with the other codes included, to the handler it replaced. It counts AH=85h (SysRq)
; calls by AL, and whether interrupts were on in each, before handing them on too.
        cpu     8086
        bits    16
        org     0

start:
        mov     ax, 0x3515
        int     0x21
        mov     [old_int15], bx
        mov     [old_int15 + 2], es
        mov     ax, 0x2515
        mov     dx, Int15
        int     0x21
        sti
        mov     di, keys
.read:  mov     al, [count]
        cmp     al, [wanted]
        jae     .end
        mov     ah, 0x10
        int     0x16
        mov     [di], ax
        add     di, 2
        inc     byte [count]
        jmp     .read
.end:   push    ds
        lds     dx, [old_int15]
        mov     ax, 0x2515
        int     0x21
        pop     ds
        mov     ax, 0x4C00
        int     0x21

Int15:
        cmp     ah, 0x85
        jne     .intercept
        push    bx
        mov     bl, al
        xor     bh, bh
        inc     byte [cs:sysreq_calls + bx]
        pushf
        pop     bx
        test    bh, 0x02                ; IF
        jz      .masked
        inc     byte [cs:sysreq_with_if]
.masked:
        pop     bx
        jmp     .chain
.intercept:
        cmp     ah, 0x4F
        jne     .chain
        inc     word [cs:calls]
        cmp     al, [cs:swallow]
        jne     .change
        clc
        retf    2
.change:
        cmp     al, [cs:change_from]
        jne     .chain
        mov     al, [cs:change_to]
        stc
        retf    2
.chain: jmp     far [cs:old_int15]

        times   0x400 - ($ - $$) db 0
wanted:         db 2                    ; 0x400
count:          db 0                    ; 0x401
swallow:        db 0x1E                 ; 0x402 a
change_from:    db 0x30                 ; 0x403 b
change_to:      db 0x2E                 ; 0x404 c
                db 0
calls:          dw 0                    ; 0x406
old_int15:      dd 0                    ; 0x408
keys:           times 8 dw 0            ; 0x40C
sysreq_calls:   db 0, 0                 ; 0x41C AL=0 (down), AL=1 (up)
sysreq_with_if: db 0                    ; 0x41E
