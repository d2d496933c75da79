; A small viewer of its own: raster bars in DAC entry 0 on every scan line, a split screen
; from line 300 on, and a keyboard handler that scrolls with keypad 8/2 (or the arrows)
; and ends with Esc (exit code 3).
;
; Text memory: rows 0-3 blank on blue (the panel); from row 4 even rows have full blocks
; in columns 0-39, odd rows are blank; columns 40-79 are blank on colour 0 everywhere.
        cpu     386
        bits    16
        org     0

LINES           equ 350                 ; scan lines the bars cover
SPLIT           equ 299                 ; line compare: the panel from line 300

start:
        cld
        mov     ax, 0xB800
        mov     es, ax
        xor     di, di
        mov     ax, 0x1020              ; panel: blank on blue
        mov     cx, 4 * 80
        rep     stosw
        mov     bx, 4                   ; body rows 4-49
.row:   mov     ax, 0x0FDB              ; full block, white
        test    bl, 1
        jz      .even
        mov     ax, 0x0720
.even:  mov     cx, 40
        rep     stosw
        mov     ax, 0x0720
        mov     cx, 40
        rep     stosw
        inc     bx
        cmp     bx, 50
        jb      .row

        mov     ax, 0x3509              ; keyboard handler
        int     0x21
        mov     [old9], bx
        mov     [old9 + 2], es
        mov     ax, 0x2509
        mov     dx, Handler9
        int     0x21

        mov     dx, 0x3D4               ; line compare SPLIT: bits 0-7, bit 8 in CR07, bit 9 in CR09
        mov     ax, ((SPLIT & 0xFF) << 8) | 0x18
        out     dx, ax
        mov     al, 0x07
        out     dx, al
        inc     dx
        in      al, dx
        and     al, 0xEF
        or      al, ((SPLIT >> 8) & 1) << 4
        out     dx, al
        dec     dx
        mov     al, 0x09
        out     dx, al
        inc     dx
        in      al, dx
        and     al, 0xBF
        out     dx, al

Frame:
        cli
        mov     dx, 0x3DA
.inret: in      al, dx                  ; the next retrace start
        test    al, 8
        jnz     .inret
.noret: in      al, dx
        test    al, 8
        jz      .noret

        mov     ax, [top]               ; display start = top row
        imul    ax, ax, 80
        mov     bx, ax
        mov     dx, 0x3D4
        mov     al, 0x0C
        mov     ah, bh
        out     dx, ax
        mov     al, 0x0D
        mov     ah, bl
        out     dx, ax

        xor     cx, cx                  ; line 0's colour in the retrace
        call    SetBarColour
        mov     dx, 0x3DA
.line:  in      al, dx                  ; line cx is being drawn
        test    al, 1
        jnz     .line
.blank: in      al, dx                  ; its visible part has ended
        test    al, 1
        jz      .blank
        inc     cx
        call    SetBarColour
        mov     dx, 0x3DA
        cmp     cx, LINES
        jb      .line

        sti
        mov     cx, 200                 ; room for key interrupts
.idle:  loop    .idle
        cmp     byte [quit], 0
        je      Frame

        push    ds                      ; the BIOS's handler back, then exit code 3
        lds     dx, [old9]
        mov     ax, 0x2509
        int     0x21
        pop     ds
        mov     ax, 0x4C03
        int     0x21

; DAC entry 0 for line cx: red = line AND 63, green = (line / 64) * 8, blue 0; black from
; line LINES on.
SetBarColour:
        mov     dx, 0x3C8
        xor     al, al
        out     dx, al
        inc     dx
        cmp     cx, LINES
        jae     .black
        mov     al, cl
        and     al, 63
        out     dx, al
        mov     ax, cx
        shr     ax, 6
        shl     al, 3
        out     dx, al
        xor     al, al
        out     dx, al
        ret
.black: xor     al, al
        out     dx, al
        out     dx, al
        out     dx, al
        ret

Handler9:
        push    ax
        in      al, 0x60
        cmp     al, 0x50
        jne     .up
        inc     word [cs:top]
.up:    cmp     al, 0x48
        jne     .esc
        dec     word [cs:top]
.esc:   cmp     al, 0x01
        jne     .done
        mov     byte [cs:quit], 1
.done:  mov     al, 0x20
        out     0x20, al
        pop     ax
        iret

        times   0x400 - ($ - $$) db 0
top:            dw 4                    ; 0x400
quit:           db 0                    ; 0x402
                db 0
old9:           dd 0                    ; 0x404
