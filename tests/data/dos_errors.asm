; DOS error paths: a write to standard output with recognisable registers, under an
; int 24h handler that copies the stack DOS hands it and answers with the action the
; test chose, and an int 23h handler that returns with IRET (mode 0) or with RETF and
; the carry set (mode 2: end the program).
        cpu     8086
        bits    16
        org     0

start:
        mov     ax, 0x2524
        mov     dx, Handler24
        int     0x21
        mov     ax, 0x2523
        mov     dx, Handler23
        int     0x21
        mov     si, 0x1111
        mov     di, 0x2222
        mov     bp, 0x3333
        mov     ax, 0x4444
        mov     es, ax
        mov     ax, 0x4000
        mov     bx, 1
        mov     cx, message_end - message
        mov     dx, message
CallSite:
        int     0x21
AfterCall:
        pushf
        pop     word [flags_after]
        mov     [ax_after], ax
        mov     [si_after], si
        mov     [di_after], di
        mov     [bp_after], bp
        mov     [es_after], es
        mov     byte [returned], 1
        mov     ax, 0x4C00
        int     0x21

Handler24:
        mov     [cs:ax24], ax
        mov     [cs:di24], di
        mov     [cs:bp24], bp
        mov     [cs:si24], si
        mov     [cs:sp24], sp
        push    cx
        push    si
        push    di
        push    ds
        push    es
        mov     si, sp
        add     si, 10                  ; the stack as it was at entry
        push    ss
        pop     ds
        push    cs
        pop     es
        mov     di, dump
        mov     cx, 15
        cld
        rep     movsw
        pop     es
        pop     ds
        pop     di
        pop     si
        pop     cx
        mov     al, [cs:action]
        iret

Handler23:
        inc     byte [cs:count23]
        test    byte [cs:mode], 2
        jnz     .end
        iret
.end:   stc
        retf

message:        db "hello"
message_end:

        times   0x400 - ($ - $$) db 0
mode:           db 0                    ; 0x400
action:         db 0                    ; 0x401
call_site:      dw CallSite             ; 0x402
after_call:     dw AfterCall            ; 0x404
returned:       db 0                    ; 0x406
count23:        db 0                    ; 0x407
flags_after:    dw 0                    ; 0x408
ax_after:       dw 0                    ; 0x40A
si_after:       dw 0                    ; 0x40C
di_after:       dw 0                    ; 0x40E
bp_after:       dw 0                    ; 0x410
es_after:       dw 0                    ; 0x412
ax24:           dw 0                    ; 0x414
di24:           dw 0                    ; 0x416
bp24:           dw 0                    ; 0x418
si24:           dw 0                    ; 0x41A
sp24:           dw 0                    ; 0x41C
message_at:     dw message              ; 0x41E
dump:           times 15 dw 0           ; 0x420
