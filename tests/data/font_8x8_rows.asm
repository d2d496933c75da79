; The ROM's 8x8 font loaded with AX=1112h: 50 rows of 8-line characters. The 256 codes
; go into the first cells in white on black, 'Z' into the last cell of row 49, and after
; three frames the program ends.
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

        mov     cx, 3                   ; three vertical retraces
        mov     dx, 0x3DA
.frame: in      al, dx
        test    al, 8
        jnz     .frame
.wait:  in      al, dx
        test    al, 8
        jz      .wait
        loop    .frame
        int     0x20
