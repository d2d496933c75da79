; DOS's return values: 02h and 09h, a function DOS does not have, 30h, 54h, 25h/35h, and
; 3Eh/40h/3Fh on a handle that is not open. Then keys typed
; on the keyboard (dos.keys, in the same order): 07h, 08h and 06h on keys without a
; character, and 3Fh reading console lines, echoed where the line is typed.
%include "probe.inc"

main:
        mov     ah, 0x02
        mov     dl, '*'
        int     0x21
        mov     bl, al
        call    PutLineEnd
        mov     al, bl
        FIELD8  "dos_02_al"
        mov     ah, 0x09
        mov     dx, dollar
        int     0x21
        mov     bl, al
        call    PutLineEnd
        mov     al, bl
        FIELD8  "dos_09_al"
        ; An unused function with carry set before the call.
        mov     ax, 0xEE55
        stc
        int     0x21
        pushf
        FIELD   "dos_unknown_ax"
        pop     ax
        and     ax, 1
        FIELD8  "dos_unknown_cf"

        ; The version, the verify flag, a vector set and read back, handles that are not open.
        mov     ax, 0x3000
        int     0x21
        push    bx
        FIELD   "dos_30_ax"
        pop     ax
        mov     al, ah
        FIELD8  "dos_30_bh_oem"
        mov     ah, 0x54
        int     0x21
        FIELD8  "dos_54_verify"
        push    ds
        mov     ax, 0x1234
        mov     ds, ax
        mov     dx, 0x5678
        mov     ax, 0x2560
        int     0x21
        pop     ds
        mov     ax, 0x3560
        int     0x21
        mov     ax, es
        FIELD   "dos_35_60_segment"
        mov     ax, bx
        FIELD   "dos_35_60_offset"
        mov     ah, 0x3E
        mov     bx, 99
        call    CallWithCarry
        FIELD   "dos_3e_99_ax"
        mov     al, bl
        FIELD8  "dos_3e_99_cf"
        mov     ah, 0x40
        mov     bx, 99
        mov     cx, 1
        mov     dx, dollar
        call    CallWithCarry
        FIELD   "dos_40_99_ax"
        mov     al, bl
        FIELD8  "dos_40_99_cf"
        mov     ah, 0x3F
        mov     bx, 99
        mov     cx, 1
        mov     dx, line
        call    CallWithCarry
        FIELD   "dos_3f_99_ax"
        mov     al, bl
        FIELD8  "dos_3f_99_cf"

        call    KeysReady
        mov     ah, 0x07
        int     0x21
        FIELD8  "dos_07_f1"
        mov     ah, 0x07
        int     0x21
        FIELD8  "dos_07_f1_next"
        mov     ah, 0x08
        int     0x21
        FIELD8  "dos_08_grey_up"
        mov     ah, 0x08
        int     0x21
        FIELD8  "dos_08_grey_up_next"
        mov     ah, 0x07
        int     0x21
        FIELD8  "dos_07_ctrl_backspace"
        ; 06h without waiting, until the a typed after F11.
.poll:  mov     ah, 0x06
        mov     dl, 0xFF
        int     0x21
        jz      .poll
        mov     bl, al
        FIELD8  "dos_06_f11_then_a"
        cmp     bl, 'a'
        jne     .poll
        mov     ah, 0x06
        mov     dl, 0xFF
        int     0x21
        pushf
        pop     ax
        and     ax, 0x40
        FIELD   "dos_06_empty_zf"

        ; x y Backspace z Enter, typed at row 10, column 0 of a blank row.
        mov     cx, 20
        call    ReadLineAtRow10
        push    es
        mov     ax, 0xB800
        mov     es, ax
        mov     di, 10 * 160
        mov     cx, 3
.echo:  mov     al, [es:di]
        FIELD8  "dos_3f_echo_cell"
        add     di, 2
        loop    .echo
        pop     es
        ; p q r Enter, taken two bytes and then the rest.
        mov     cx, 2
        call    ReadLineAtRow10
        mov     cx, 20
        call    ReadLine
        call    KeysDone
        jmp     Exit

; int 21h with the registers as they are; BL: the carry flag it returns.
CallWithCarry:
        int     0x21
        setc    bl
        ret

; Puts the cursor at row 10, column 0 of a blank row, reads a line of at most CX bytes
; from handle 0, prints where the cursor is then, the count and the bytes.
ReadLineAtRow10:
        push    cx
        push    es
        mov     ax, 0xB800
        mov     es, ax
        mov     di, 10 * 160
        mov     ax, 0x0720
        mov     cx, 80
        rep     stosw
        pop     es
        mov     ah, 0x02
        mov     bh, 0
        mov     dx, 0x0A00
        int     0x10
        pop     cx
        call    ReadLine.read
        mov     ah, 0x03
        mov     bh, 0
        int     0x10
        mov     ax, dx
        FIELD   "dos_3f_cursor_after"
        jmp     ReadLine.print
ReadLine:
        call    .read
.print: mov     ax, [count]
        FIELD   "dos_3f_count"
        mov     si, line
        mov     cx, [count]
        jcxz    .end
.byte:  lodsb
        FIELD8  "dos_3f_byte"
        loop    .byte
.end:   ret
.read:  mov     ah, 0x3F
        mov     bx, 0
        mov     dx, line
        int     0x21
        mov     [count], ax
        ret

count:  dw      0
line:   times 32 db 0
dollar: db      "+$"
        PROBE_END
