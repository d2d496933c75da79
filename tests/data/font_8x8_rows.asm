; The ROM's 8x8 font loaded with AX=1112h: 50 rows of 8-line characters. The 256 codes
; go into the first cells in white on black, 'Z' into the last cell of row 49, and the
; program stays, waiting for interrupts, for the picture to be taken.
        cpu     8086
        bits    16
        org     0

start:
        mov     ax, 0x1112
        mov     bl, 0
        int     0x10

        mov     ax, 0xB800
        mov     es, ax
        xor     di, di
        mov     ax, 0x0F00              ; code 0, white on black
        mov     cx, 256
.code:  stosw
        inc     al
        loop    .code
        mov     word [es:(49 * 80 + 79) * 2], 0x0F00 | 'Z'

.idle:  sti
        hlt
        jmp     .idle
