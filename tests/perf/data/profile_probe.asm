; A frame loop small enough to count by hand, for the instruction profile: a string fill,
; then three frames of Work (32 instructions a call) and a raster pass of four rows. Assembled as ELF so
; that the profile finds its functions by symbol; the flat image is objcopy's.
        cpu     386
        bits    16
        section .text

        global  start
start:
        call    Fill
        mov     cx, 3
.frame:
        call    Work
        call    PlayRasterFrame
        loop    .frame
        mov     ax, 0x4C00
        int     0x21

; Five words stored by one repeated instruction: 2 + 5 + 1 = 8 instructions.
        global  Fill:function (Fill.end - Fill)
Fill:
        mov     cx, 5
        mov     di, 0x8000
        rep stosw
        ret
.end:

; 1 + 10 * 3 + 1 = 32 instructions.
        global  Work:function (Work.end - Work)
Work:
        mov     bx, 10
.again:
        inc     ax
        dec     bx
        jnz     .again
        ret
.end:

; Waits for a retrace start, then four rows: index, red, green, wait for the next
; non-display interval, blue.
        global  PlayRasterFrame:function (PlayRasterFrame.end - PlayRasterFrame)
PlayRasterFrame:
        cli
        mov     dx, 0x3DA
.out_of_retrace:
        in      al, dx
        test    al, 8
        jnz     .out_of_retrace
.into_retrace:
        in      al, dx
        test    al, 8
        jz      .into_retrace
        mov     si, 4
.row:
        mov     dx, 0x3C8
        mov     al, 0
        out     dx, al
        inc     dx
        mov     al, 20
        out     dx, al
        out     dx, al
        mov     dx, 0x3DA
.in_display:
        in      al, dx
        test    al, 1
        jnz     .in_display
.in_blank:
        in      al, dx
        test    al, 1
        jz      .in_blank
        mov     dx, 0x3C9
        mov     al, 40
        out     dx, al
        dec     si
        jnz     .row
        sti
        ret
.end:
