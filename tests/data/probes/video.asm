; The video BIOS in mode 3: its data area fields and CRT controller registers after the
; mode set, the cursor shape set through AH=01h, what AX=1112h and AX=1110h with 8- and
; 14-line fonts leave behind, and AH=0Fh after a mode set that keeps memory; the border
; colour and the CGA palette, strings written with AH=13h on pages 0, 1 and 2, the
; teletype's scroll from the last cell of page 2, AH=08h,
; 09h, 0Ah on a page not shown and AH=07h on page 1, AX=1121h's int 43h and rows, AX=1114h and 1111h, AX=1A01h,
; AX=1124h; the ROM's 8x8 font: int 1Fh at its upper half, the glyphs AX=1112h loads
; against the ROM's (AX=1130h BH=3/4), AX=1102h, AX=1103h, AX=1123h's int 43h and rows, and AX=1120h.
%include "probe.inc"

main:
        ; int 1Fh as the BIOS left it, against the 8x8 font's upper half.
        push    es
        mov     ax, 0x1130
        mov     bh, 4
        int     0x10
        mov     si, es
        mov     di, bp
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:0x1F * 4 + 2]
        sub     ax, si
        mov     bx, [es:0x1F * 4]
        sub     bx, di
        or      ax, bx                  ; 0: int 1Fh is the ROM's 8x8 upper half
        pop     es
        FIELD   "int1f_less_8x8_upper_at_start"
        mov     ax, 0x0003
        int     0x10
        call    PrintState
        mov     ah, 0x01
        mov     cx, 0x0607
        int     0x10
        mov     al, 0x0A
        call    Crtc
        FIELD8  "cursor_0607_crtc_0a"
        mov     al, 0x0B
        call    Crtc
        FIELD8  "cursor_0607_crtc_0b"
        ; The ROM's 8x8 font loaded as a user font: 50 rows.
        mov     ax, 0x1112
        mov     bl, 0
        int     0x10
        call    PrintState
        call    FontAgainstRom8x8
        FIELD   "font_1112_less_rom_8x8"
        ; The 8x8 font into block 1 alone: the rows stay.
        mov     ax, 0x0003
        int     0x10
        mov     ax, 0x1102
        mov     bl, 1
        int     0x10
        push    es
        mov     ax, 0x40
        mov     es, ax
        mov     al, [es:0x84]
        pop     es
        FIELD8  "int10_1102_bda_last_row"
        mov     al, 0x09
        call    Crtc
        FIELD8  "int10_1102_crtc_09"
        ; Character map A from block 1, B from block 0 (bits 0-1 and 4 for A, 2-3 and
        ; 5 for B), then both from block 0 again.
        mov     ax, 0x1103
        mov     bl, 0x01
        int     0x10
        mov     dx, 0x3C4
        mov     al, 0x03
        out     dx, al
        inc     dx
        in      al, dx
        FIELD8  "int10_1103_seq_03"
        mov     ax, 0x1103
        mov     bl, 0x00
        int     0x10
        ; A user font of 8 lines (any bytes will do: the program's own) with the mode
        ; recalculated, then one of 14 lines.
        mov     bh, 8
        call    LoadUserFont
        call    PrintState
        mov     bh, 14
        call    LoadUserFont
        call    PrintState
        mov     ah, 0x0F
        int     0x10
        FIELD   "int10_0f_ax"
        mov     ax, 0x0083              ; mode 3 keeping the screen's memory
        int     0x10
        mov     ah, 0x0F
        int     0x10
        FIELD   "int10_0f_ax_after_83"
        mov     ax, 0x0003
        int     0x10
        ; The palette: a DAC entry and a palette register set and read back, the
        ; overscan, mode 3's palette register 6, and page 1's start address.
        mov     ax, 0x1010
        mov     bx, 5
        mov     dh, 10
        mov     cx, 20 << 8 | 30
        int     0x10
        mov     ax, 0x1015
        mov     bx, 5
        xor     cx, cx                  ; a read that did nothing would show zeros
        xor     dx, dx
        int     0x10
        mov     al, dh
        FIELD8  "dac5_red"
        mov     ax, cx
        FIELD   "dac5_green_blue"
        mov     ax, 0x1000
        mov     bx, 0x3F01
        int     0x10
        mov     ax, 0x1007
        mov     bx, 0x0001
        int     0x10
        mov     al, bh
        FIELD8  "palette_1"
        mov     ax, 0x1007
        mov     bx, 0x0006
        int     0x10
        mov     al, bh
        FIELD8  "palette_6"
        mov     ax, 0x1001
        mov     bh, 0x04
        int     0x10
        mov     ax, 0x1008
        xor     bx, bx
        int     0x10
        mov     al, bh
        FIELD8  "overscan"
        mov     ax, 0x0501
        int     0x10
        mov     al, 0x0C
        call    Crtc
        FIELD8  "page1_crtc_0c"
        push    es
        mov     ax, 0x40
        mov     es, ax
        mov     ax, [es:0x4E]
        pop     es
        FIELD   "page1_bda_start"
        mov     ax, 0x0003
        int     0x10
        ; The border colour of the text modes: BL 9 (light blue), then what the
        ; overscan register and the BIOS's colour select copy hold.
        mov     ax, 0x0B00
        mov     bx, 0x0009
        int     0x10
        mov     ax, 0x1008
        xor     bx, bx
        int     0x10
        mov     al, bh
        FIELD8  "border_0b_09_overscan"
        push    es
        mov     ax, 0x40
        mov     es, ax
        mov     al, [es:0x66]
        pop     es
        FIELD8  "border_0b_09_bda_466"
        ; The CGA graphics palette: kept in bit 5 of the colour select copy; in text
        ; mode the palette registers stay.
        mov     ax, 0x0B00
        mov     bx, 0x0100
        int     0x10
        call    ColourSelectCopy
        FIELD8  "cga_palette_0_bda_466"
        mov     ax, 0x1007
        mov     bx, 0x0002
        int     0x10
        mov     al, bh
        FIELD8  "cga_palette_0_palette_2"
        mov     ax, 0x0B00
        mov     bx, 0x0101
        int     0x10
        call    ColourSelectCopy
        FIELD8  "cga_palette_1_bda_466"
        ; A string in one attribute at row 2, column 5, the cursor moved after it.
        push    es
        push    ds
        pop     es
        mov     ax, 0x1301
        mov     bx, 0x001E
        mov     cx, 2
        mov     dx, 0x0205
        mov     bp, string_hi
        int     0x10
        pop     es
        mov     ah, 0x03
        mov     bh, 0
        int     0x10
        mov     ax, dx
        FIELD   "int10_13_cursor"
        push    es
        mov     ax, 0xB800
        mov     es, ax
        mov     ax, [es:(2 * 80 + 6) * 2]
        pop     es
        FIELD   "int10_13_cell_2_6"
        ; The same string on page 1, which is not shown: that page's cells and cursor
        ; change, page 0's cursor and the one the CRT controller shows stay.
        mov     ah, 0x02
        mov     bh, 0
        mov     dx, 0x0A0A
        int     0x10
        push    es
        push    ds
        pop     es
        mov     ax, 0x1301
        mov     bx, 0x011E
        mov     cx, 2
        mov     dx, 0x0305
        mov     bp, string_hi
        int     0x10
        pop     es
        ; Page 0's cursor before the lines printed here move it (where the output is
        ; not redirected).
        mov     ah, 0x03
        mov     bh, 0
        int     0x10
        mov     si, dx
        mov     al, 0x0E
        call    Crtc
        mov     ah, al
        mov     al, 0x0F
        call    Crtc
        mov     di, ax
        mov     ah, 0x03
        mov     bh, 1
        int     0x10
        mov     ax, dx
        FIELD   "int10_13_page1_cursor"
        mov     ax, si
        FIELD   "int10_13_page1_page0_cursor"
        mov     ax, di
        FIELD   "int10_13_page1_crtc_cursor"
        push    es
        mov     ax, 0xB900
        mov     es, ax
        mov     ax, [es:(3 * 80 + 6) * 2]
        pop     es
        FIELD   "int10_13_page1_cell_3_6"
        ; A string at the bottom right of page 2, the cursor put back after it: page 2
        ; scrolls up a row.
        push    es
        push    ds
        pop     es
        mov     ax, 0x1300
        mov     bx, 0x021E
        mov     cx, 2
        mov     dx, 0x184F
        mov     bp, string_hi
        int     0x10
        pop     es
        mov     ah, 0x03
        mov     bh, 2
        int     0x10
        mov     ax, dx
        FIELD   "int10_13_page2_cursor"
        push    es
        mov     ax, 0xBA00
        mov     es, ax
        mov     ax, [es:(23 * 80 + 79) * 2]
        FIELD   "int10_13_page2_cell_23_79"
        mov     ax, [es:(24 * 80) * 2]
        FIELD   "int10_13_page2_cell_24_0"
        ; Teletype at the last column of the last row, page 2 shown: the new bottom row
        ; takes the attribute at the cursor (the cell just written), not column 0's.
        mov     ax, 0x0502
        int     0x10
        mov     word [es:(24 * 80) * 2], 0x0720
        mov     word [es:(24 * 80 + 79) * 2], 0x4E20
        mov     ah, 0x02
        mov     bh, 2
        mov     dx, 0x184F
        int     0x10
        mov     ax, 0x0E77
        mov     bh, 2
        int     0x10
        mov     ax, [es:(23 * 80 + 79) * 2]
        FIELD   "int10_0e_wrap_cell_23_79"
        mov     ax, [es:(24 * 80 + 40) * 2]
        FIELD   "int10_0e_wrap_fill_24_40"
        mov     ax, 0x0500
        int     0x10
        pop     es
        ; Characters written and read at page 1's cursor while page 0 is shown, then
        ; page 1 shown and scrolled down a row.
        mov     ah, 0x02
        mov     bh, 1
        mov     dx, 0x0102
        int     0x10
        mov     ax, 0x0951
        mov     bx, 0x012F
        mov     cx, 3
        int     0x10
        mov     ax, 0x0A52
        mov     bh, 1
        mov     cx, 1
        int     0x10
        mov     ah, 0x08
        mov     bh, 1
        int     0x10
        FIELD   "int10_08_page1"
        push    es
        mov     ax, 0xB900
        mov     es, ax
        mov     ax, [es:(1 * 80 + 4) * 2]
        FIELD   "int10_09_page1_cell_1_4"
        mov     ax, 0x0501
        int     0x10
        mov     ax, 0x0701
        mov     bh, 0x1E
        xor     cx, cx
        mov     dx, 0x184F
        int     0x10
        mov     ax, [es:(2 * 80 + 2) * 2]
        FIELD   "int10_07_page1_cell_2_2"
        mov     ax, [es:0]
        FIELD   "int10_07_page1_cell_0_0"
        pop     es
        mov     ax, 0x0500
        int     0x10
        ; The graphics characters' font from the caller: int 43h and the rows.
        push    es
        push    ds
        pop     es
        mov     ax, 0x1121
        mov     bl, 2
        mov     cx, 14
        xor     bp, bp
        int     0x10
        mov     ax, 0x1130
        mov     bh, 1
        mov     bp, 0xFFFF
        int     0x10
        mov     ax, es
        mov     bx, ds
        sub     ax, bx                  ; 0: int 43h is the caller's segment
        pop     es
        FIELD   "int43_segment_less_ours"
        mov     ax, bp
        FIELD   "int43_offset"
        mov     ax, cx
        FIELD   "int10_1130_cx"
        mov     al, dl
        FIELD8  "int10_1130_dl"
        ; The ROM's 8x16 font with the mode recalculated, then its 8x14 font, and the
        ; height 1130h gives with the 8x14 font's pointer.
        mov     ax, 0x1114
        mov     bl, 0
        int     0x10
        call    PrintState
        mov     ax, 0x1111
        mov     bl, 0
        int     0x10
        call    PrintState
        push    es
        mov     ax, 0x1130
        mov     bh, 2
        int     0x10
        pop     es
        mov     ax, cx
        FIELD   "int10_1130_02_cx"
        mov     al, dl
        FIELD8  "int10_1130_02_dl"
        ; The display combination set to a pair of the table (VGA colour with a
        ; monochrome display beside it), read back, and put back.
        mov     ax, 0x1A01
        mov     bx, 0x0108
        int     0x10
        FIELD8  "int10_1a01_al"
        mov     ax, 0x1A00
        int     0x10
        mov     ax, bx
        FIELD   "int10_1a00_bx_after_1a01"
        push    es
        mov     ax, 0x40
        mov     es, ax
        mov     al, [es:0x8A]
        pop     es
        FIELD8  "bda_display_combination"
        mov     ax, 0x1A01
        mov     bx, 0x0008
        int     0x10
        ; The ROM's 8x16 font as the graphics characters' font for DL rows: int 43h
        ; against the font's own pointer (1130h BH=6), then the height and rows.
        mov     ax, 0x1124
        mov     bl, 0
        mov     dl, 30
        int     0x10
        mov     bh, 6
        call    Int43LessRomFont
        FIELD   "int43_less_rom_8x16_after_1124"
        mov     ax, cx
        FIELD   "int10_1124_1130_cx"
        mov     al, dl
        FIELD8  "int10_1124_1130_dl"
        ; The ROM's 8x8 font as the graphics characters' font for 43 rows.
        mov     ax, 0x1123
        mov     bl, 3
        int     0x10
        mov     bh, 3
        call    Int43LessRomFont
        FIELD   "int43_less_rom_8x8_after_1123"
        mov     ax, cx
        FIELD   "int10_1123_1130_cx"
        mov     al, dl
        FIELD8  "int10_1123_1130_dl"
        ; int 1Fh from the caller, read back through 1130h BH=0, then put back.
        push    es
        mov     ax, 0x1130
        mov     bh, 0
        int     0x10
        mov     [int1f_before], bp
        mov     [int1f_before + 2], es
        push    ds
        pop     es
        mov     ax, 0x1120
        mov     bp, 0x1234
        int     0x10
        mov     ax, 0x1130
        mov     bh, 0
        mov     bp, 0xFFFF
        int     0x10
        mov     ax, es
        mov     bx, ds
        sub     ax, bx                  ; 0: int 1Fh is the caller's segment
        FIELD   "int1f_segment_less_ours_after_1120"
        mov     ax, bp
        FIELD   "int1f_offset_after_1120"
        les     bp, [int1f_before]
        mov     ax, 0x1120
        int     0x10
        pop     es
        ; A mode set points int 43h at the ROM's 8x8 font.
        mov     ax, 0x0003
        int     0x10
        mov     bh, 3
        call    Int43LessRomFont
        FIELD   "int43_less_rom_8x8_after_mode_3"
        jmp     Exit

string_hi: db   "Hi"
int1f_before: dd 0

; AX: 0 if int 43h (AX=1130h BH=1) is the ROM font AX=1130h gives for BH, else not 0;
; CX and DL as AX=1130h BH=1 returns them.
Int43LessRomFont:
        push    es
        mov     ax, 0x1130
        int     0x10
        mov     si, es
        mov     di, bp
        mov     ax, 0x1130
        mov     bh, 1
        int     0x10
        mov     ax, es
        sub     ax, si
        mov     bx, bp
        sub     bx, di
        or      ax, bx
        pop     es
        ret

; AX: the 16-bit sum of the 8 lines of each of the 256 glyphs of block 0 in plane 2, less
; the sum of the 2048 bytes of the ROM's 8x8 font (AX=1130h BH=3 and BH=4).
FontAgainstRom8x8:
        push    es
        push    ds
        mov     dx, 0x3C4
        mov     ax, 0x0402              ; map mask: plane 2
        out     dx, ax
        mov     ax, 0x0704              ; sequential addressing
        out     dx, ax
        mov     dx, 0x3CE
        mov     ax, 0x0204              ; read map 2
        out     dx, ax
        mov     ax, 0x0005
        out     dx, ax
        mov     ax, 0x0406              ; A0000, 64 KiB
        out     dx, ax
        mov     ax, 0xA000
        mov     ds, ax
        xor     si, si
        xor     dx, dx                  ; the sum
        mov     cx, 256
.glyph: push    cx
        mov     cx, 8
.line:  lodsb
        xor     ah, ah
        add     dx, ax
        loop    .line
        add     si, 32 - 8
        pop     cx
        loop    .glyph
        pop     ds
        push    dx
        mov     dx, 0x3C4
        mov     ax, 0x0302              ; back to planes 0 and 1, odd/even, at B8000
        out     dx, ax
        mov     ax, 0x0304
        out     dx, ax
        mov     dx, 0x3CE
        mov     ax, 0x0004
        out     dx, ax
        mov     ax, 0x1005
        out     dx, ax
        mov     ax, 0x0E06
        out     dx, ax
        pop     dx
        mov     bh, 3
        call    .less_rom_half
        mov     bh, 4
        call    .less_rom_half
        mov     ax, dx
        pop     es
        ret
; DX less the sum of the 1024 bytes at the pointer AX=1130h gives for BH.
.less_rom_half:
        push    dx
        mov     ax, 0x1130
        int     0x10
        pop     dx
        mov     cx, 1024
.rom:   mov     al, [es:bp]
        xor     ah, ah
        sub     dx, ax
        inc     bp
        loop    .rom
        ret

PrintState:
        push    es
        mov     ax, 0x40
        mov     es, ax
        mov     al, [es:0x49]
        FIELD8  "bda_mode"
        mov     ax, [es:0x4A]
        FIELD   "bda_columns"
        mov     ax, [es:0x4C]
        FIELD   "bda_page_size"
        mov     ax, [es:0x60]
        FIELD   "bda_cursor_shape"
        mov     al, [es:0x84]
        FIELD8  "bda_last_row"
        mov     ax, [es:0x85]
        FIELD   "bda_char_height"
        mov     al, [es:0x87]
        FIELD8  "bda_video_control"
        pop     es
        mov     si, crtc_list
.next:  lodsb
        cmp     al, 0xFF
        je      .done
        push    si
        mov     bl, al
        call    Crtc
        mov     si, crtc_name
        mov     ah, bl
        ; "crtc_NN value"
        push    ax
        mov     si, crtc_name
        call    PrintName.noblank
        mov     al, bl
        call    PutHexByteLower
        mov     al, ' '
        call    PutChar
        pop     ax
        call    PutHexByte
        call    PutLineEnd
        pop     si
        jmp     .next
.done:  ret

; AX=1110h: 256 glyphs of BH lines from DS:0 into block 0.
LoadUserFont:
        push    es
        push    ds
        pop     es
        mov     ax, 0x1110
        mov     bl, 0
        mov     cx, 256
        xor     dx, dx
        xor     bp, bp
        int     0x10
        pop     es
        ret

; AL: the BIOS's copy of the colour select register (0040:0066).
ColourSelectCopy:
        push    es
        mov     ax, 0x40
        mov     es, ax
        mov     al, [es:0x66]
        pop     es
        ret

; AL in two hex digits, lower case (field names are lower case).
PutHexByteLower:
        push    ax
        shr     al, 4
        call    .digit
        pop     ax
.digit: and     al, 0x0F
        add     al, '0'
        cmp     al, '9'
        jbe     PutChar
        add     al, 'a' - '9' - 1
        jmp     PutChar

; CRTC register AL into AL.
Crtc:
        push    dx
        mov     dx, 0x3D4
        out     dx, al
        inc     dx
        in      al, dx
        pop     dx
        ret

crtc_name: db   "crtc_", 0
crtc_list: db   0x09, 0x0A, 0x0B, 0x12, 0x14, 0x17, 0xFF
        PROBE_END
