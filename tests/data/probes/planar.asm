; The A0000 window in text mode, set up as a font loader sets it (sequencer 2 and 4,
; graphics 4, 5 and 6), then the write modes 0-3, set/reset, the rotate count and the
; AND/OR/XOR functions, the bit mask, the map mask, the latches and the read modes 0-1,
; each result read back plane by plane; whether planes 0 and 1 are the memory of the
; B8000 cells, and odd/even through A0000 with and without chain odd/even. Text mode's
; own values are put back before anything is printed.
%include "probe.inc"

; SEQ index, value / GC index, value: one sequencer or graphics register.
%macro SEQ 2
        mov     dx, 0x3C4
        mov     ax, (%2 << 8) | %1
        out     dx, ax
%endmacro
%macro GC 2
        mov     dx, 0x3CE
        mov     ax, (%2 << 8) | %1
        out     dx, ax
%endmacro

; KEEP "name": puts AL with the name in the table that is printed at the end.
%macro KEEP 1
        mov     bx, %%name
        call    Keep
        jmp     %%after
%%name: db      %1, 0
%%after:
%endmacro

; PLANES "name", offset: planes 0-3 at the offset through read map select, as name_0 ... name_3.
%macro PLANES 2
        mov     di, %2
        mov     bx, %%name
        call    KeepPlanes
        jmp     %%after
%%name: db      %1, 0
%%after:
%endmacro

; Offsets in the planes: 4000h holds text cells of page 4, 6000h is free in every plane
; (page 6 of the text, font block 3 of plane 2, which no character map selects).
Cells   equ     0x4000
Scratch equ     0x6000

main:
        mov     ax, 0xB800
        mov     es, ax
        mov     word [es:Cells], 0x1E50
        mov     word [es:Cells + 2], 0x2F51

        ; Text mode's values, put back at the end.
        mov     dx, 0x3C4
        mov     si, text_seq
        mov     al, 2
        call    ReadIndexed
        mov     al, 4
        call    ReadIndexed
        mov     dx, 0x3CE
        mov     si, text_gc
        mov     cx, 9
        xor     al, al
.save:  call    ReadIndexed
        inc     al
        loop    .save

        cli
        SEQ     0, 0x01
        SEQ     2, 0x04
        SEQ     4, 0x07
        SEQ     0, 0x03
        GC      4, 0x02
        GC      5, 0x00
        GC      6, 0x04
        mov     ax, 0xA000
        mov     es, ax

        ; Planes 0 and 1 against the cells written at B8000.
        PLANES  "cells_4000", Cells
        PLANES  "cells_4002", Cells + 2
        SEQ     2, 0x01
        mov     byte [es:Cells + 4], 'R'
        SEQ     2, 0x02
        mov     byte [es:Cells + 4], 0x3C
        ; The odd bytes of planes 0 and 1 are no cell's.
        SEQ     2, 0x01
        mov     byte [es:Cells + 5], 0xA5
        SEQ     2, 0x02
        mov     byte [es:Cells + 5], 0x5A
        SEQ     2, 0x0F
        PLANES  "odd_4005", Cells + 5

        ; Odd/even through A0000, as text mode has it: address bit 0 picks plane 0 or 1.
        SEQ     4, 0x02
        SEQ     2, 0x03
        GC      5, 0x10
        GC      4, 0x00
        mov     byte [es:Cells + 8], 'S'
        mov     byte [es:Cells + 9], 0x4E
        mov     al, [es:Cells]
        KEEP    "odd_even_read_4000"
        mov     al, [es:Cells + 1]
        KEEP    "odd_even_read_4001"
        ; The same with chain odd/even: both land at the even offset, a cell's pair.
        GC      6, 0x06
        mov     byte [es:Cells + 10], 'T'
        mov     byte [es:Cells + 11], 0x5B
        mov     al, [es:Cells + 11]
        KEEP    "chained_read_400b"
        GC      6, 0x04
        SEQ     4, 0x07
        SEQ     2, 0x04
        GC      5, 0x00
        GC      4, 0x02
        PLANES  "odd_even_4008", Cells + 8
        PLANES  "odd_even_4009", Cells + 9
        PLANES  "chained_400a", Cells + 10
        PLANES  "chained_400b", Cells + 11

        ; Past the 32 KiB of cells the planes go on.
        SEQ     2, 0x01
        mov     byte [es:0x9000], 0x96
        SEQ     2, 0x02
        mov     byte [es:0x9000], 0x69
        SEQ     2, 0x0F
        PLANES  "past_cells_9000", 0x9000
        ; B8000 is not decoded while the memory map is A0000: a write there is lost.
        push    es
        mov     ax, 0xB800
        mov     es, ax
        mov     word [es:Cells + 12], 0x1F55
        mov     al, [es:Cells + 12]
        pop     es
        KEEP    "b8000_read_while_mapped_at_a0000"

        ; Write mode 0: a byte of its own in each plane through the map mask.
        mov     cx, 4
        mov     ah, 0x01
        mov     bl, 0x11
.mm:    mov     dx, 0x3C4
        mov     al, 2
        out     dx, ax
        mov     [es:Scratch], bl
        shl     ah, 1
        shl     bl, 1
        loop    .mm
        SEQ     2, 0x0F
        PLANES  "wm0_map_mask", Scratch

        ; Write mode 1: the latches of 6000h copied to 6001h.
        GC      5, 0x01
        mov     al, [es:Scratch]
        mov     [es:Scratch + 1], al
        GC      5, 0x00
        PLANES  "wm1_latch_copy", Scratch + 1

        ; The bit mask keeps the latched bits where it is 0.
        mov     al, [es:Scratch]
        GC      8, 0x0F
        mov     byte [es:Scratch + 2], 0xFF
        GC      8, 0xFF
        PLANES  "wm0_bit_mask_0f", Scratch + 2

        ; Set/reset on planes 0 and 2.
        GC      0, 0x05
        GC      1, 0x05
        mov     byte [es:Scratch + 3], 0x00
        GC      1, 0x00
        GC      0, 0x00
        PLANES  "wm0_set_reset_05", Scratch + 3

        ; AND, OR and XOR of F0h with the latches of 6000h.
        mov     al, [es:Scratch]
        GC      3, 0x08
        mov     byte [es:Scratch + 4], 0xF0
        GC      3, 0x10
        mov     byte [es:Scratch + 5], 0xF0
        GC      3, 0x18
        mov     byte [es:Scratch + 6], 0xF0
        ; Rotated right by 3.
        GC      3, 0x03
        mov     byte [es:Scratch + 7], 0x81
        GC      3, 0x00
        PLANES  "wm0_and", Scratch + 4
        PLANES  "wm0_or", Scratch + 5
        PLANES  "wm0_xor", Scratch + 6
        PLANES  "wm0_rotate_3", Scratch + 7

        ; Write mode 2: the CPU byte is a colour, under the bit mask.
        mov     al, [es:Scratch]
        GC      5, 0x02
        GC      8, 0x0F
        mov     byte [es:Scratch + 8], 0x0A
        GC      8, 0xFF
        GC      5, 0x00
        PLANES  "wm2_colour_0a_mask_0f", Scratch + 8

        ; Write mode 3: set/reset as the colour, the rotated CPU byte ANDed into the mask.
        mov     al, [es:Scratch]
        GC      5, 0x03
        GC      0, 0x0C
        GC      3, 0x04
        mov     byte [es:Scratch + 9], 0x0F
        GC      3, 0x00
        GC      0, 0x00
        GC      5, 0x00
        PLANES  "wm3_set_reset_0c_rotate_4", Scratch + 9

        ; Read mode 1: colour compare under colour don't care.
        GC      5, 0x08
        GC      2, 0x01
        GC      7, 0x0F
        mov     al, [es:Scratch]
        KEEP    "rm1_compare_1"
        GC      2, 0x05
        mov     al, [es:Scratch + 3]
        KEEP    "rm1_compare_5"
        GC      2, 0x00
        GC      7, 0x0E
        mov     al, [es:Scratch]
        KEEP    "rm1_compare_0_ignore_plane_0"
        GC      7, 0x00
        mov     al, [es:Scratch]
        KEEP    "rm1_ignore_all"
        ; A read in read mode 1 loads the latches as well.
        GC      7, 0x0F
        mov     al, [es:Scratch + 3]
        GC      5, 0x01
        mov     [es:Scratch + 10], al
        ; Write mode 1 under a map mask of planes 0 and 2.
        mov     al, [es:Scratch]
        SEQ     2, 0x05
        mov     [es:Scratch + 3], al
        SEQ     2, 0x0F
        GC      5, 0x00
        PLANES  "rm1_latches", Scratch + 10
        PLANES  "wm1_map_mask_05", Scratch + 3

        ; The registers read back.
        GC      0, 0x0A
        GC      1, 0x05
        GC      2, 0x03
        GC      3, 0x1B
        GC      7, 0x0C
        GC      8, 0x5A
        mov     dx, 0x3CE
        mov     si, gc_read
        mov     cx, 9
        xor     al, al
.gc:    call    ReadIndexed
        inc     al
        loop    .gc

        ; Text mode again, with the values found at the start.
        SEQ     0, 0x01
        mov     dx, 0x3C4
        mov     al, 2
        mov     ah, [text_seq]
        out     dx, ax
        mov     al, 4
        mov     ah, [text_seq + 1]
        out     dx, ax
        SEQ     0, 0x03
        mov     dx, 0x3CE
        mov     si, text_gc
        mov     cx, 9
        xor     al, al
.restore:
        mov     ah, [si]
        out     dx, ax
        inc     si
        inc     al
        loop    .restore
        sti

        mov     al, [text_seq]
        FIELD8  "text_seq_02"
        mov     al, [text_seq + 1]
        FIELD8  "text_seq_04"
        mov     bx, .text_gc
        mov     di, text_gc
        call    PrintNine
        mov     bx, .gc_read
        mov     di, gc_read
        call    PrintNine
        call    PrintKept
        ; The cells of B8000 where planes 0 and 1 were written through A0000.
        mov     ax, 0xB800
        mov     es, ax
        mov     ax, [es:Cells + 4]
        FIELD   "text_cell_4004"
        mov     ax, [es:Cells + 6]
        FIELD   "text_cell_4006"
        mov     ax, [es:Cells + 8]
        FIELD   "text_cell_4008"
        mov     ax, [es:Cells + 10]
        FIELD   "text_cell_400a"
        mov     ax, [es:Cells + 12]
        FIELD   "text_cell_400c"
        mov     ax, [es:Scratch]
        FIELD   "text_cell_6000"
        mov     ax, [es:Cells]
        FIELD   "text_cell_4000"
        jmp     Exit
.text_gc: db    "text_gc_0", 0
.gc_read: db    "gc_read_back_0", 0

; The nine graphics registers at DI, named by the prefix at BX and the index.
PrintNine:
        xor     cx, cx
.one:   mov     si, bx
        call    PrintName.noblank
        mov     al, cl
        add     al, '0'
        call    PutChar
        mov     al, ' '
        call    PutChar
        mov     al, [di]
        call    PutHexByte
        call    PutLineEnd
        inc     di
        inc     cx
        cmp     cx, 9
        jb      .one
        ret

; AL: index at port DX; the register's value goes to [SI], SI moves on. AL is kept.
ReadIndexed:
        push    ax
        out     dx, al
        inc     dx
        in      al, dx
        dec     dx
        mov     [si], al
        inc     si
        pop     ax
        ret

; Planes 0-3 at ES:DI through read map select, kept under the name at BX with _0 ... _3.
KeepPlanes:
        push    cx
        xor     cx, cx
.plane: mov     dx, 0x3CE
        mov     al, 4
        mov     ah, cl
        out     dx, ax
        mov     al, [es:di]
        mov     ah, cl
        call    KeepPlane
        inc     cl
        cmp     cl, 4
        jb      .plane
        GC      4, 0x02
        pop     cx
        ret

; AL with the name at BX: an entry of the table.
Keep:
        mov     ah, 0xFF
KeepPlane:
        push    di
        mov     di, [kept_end]
        mov     [di], bx
        mov     [di + 2], ax
        add     di, 4
        mov     [kept_end], di
        pop     di
        ret

; The table: "name value", or "name_N value" for a plane.
PrintKept:
        mov     di, kept
.next:  cmp     di, [kept_end]
        jae     .end
        mov     si, [di]
        call    PrintName.noblank
        mov     al, [di + 3]
        cmp     al, 0xFF
        je      .value
        push    ax
        mov     al, '_'
        call    PutChar
        pop     ax
        add     al, '0'
        call    PutChar
.value: mov     al, ' '
        call    PutChar
        mov     al, [di + 2]
        call    PutHexByte
        call    PutLineEnd
        add     di, 4
        jmp     .next
.end:   ret

text_seq: times 2 db 0
text_gc: times 9 db 0
gc_read: times 9 db 0
kept_end: dw    kept
kept:   times 4 * 128 db 0          ; room for 128 entries
        PROBE_END
