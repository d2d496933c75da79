; int 16h on words put straight into the BIOS key buffer: the enhanced functions give
; every word, the old ones read the grey keys as their white twins and drop the keys the
; 84-key keyboard lacks; the keyboard flags the BIOS keeps. Then keys typed on the
; keyboard (keyboard.keys, in the same order): the enhanced keyboard's words for each
; combination, the shift flags while keys are held, Print Screen through int 5, Ctrl+Break
; through int 1Bh (Ctrl+Scroll Lock, which is no Break here, and Ctrl+Pause, which is), and the
; scan codes int 15h AH=4Fh is offered.
%include "probe.inc"

main:
        push    ds
        mov     ax, 0x40
        mov     ds, ax
        mov     al, [0x96]
        pop     ds
        and     al, 0x10
        FIELD8  "bda_496_enhanced_keyboard"

        mov     ah, 0x10
        call    ReadStuffed
        mov     ah, 0x00
        call    ReadStuffed
        mov     ah, 0x11
        int     0x16
        pushf
        pop     ax
        and     ax, 0x40
        FIELD   "int16_11_empty_zf"
        mov     ah, 0x02
        int     0x16
        FIELD8  "int16_02_flags"
        mov     ah, 0x12
        int     0x16
        FIELD   "int16_12_flags"
        call    ReadTyped
        jmp     Exit

; Fills the buffer with the test words, then reads until it is empty with function AH,
; printing each word.
ReadStuffed:
        push    ax
        cli
        push    ds
        push    es
        mov     ax, 0x40
        mov     es, ax
        mov     di, [es:0x1C]
        mov     si, words
        mov     cx, word_count
.put:   lodsw
        mov     [es:di], ax
        add     di, 2
        cmp     di, [es:0x82]
        jb      .room
        mov     di, [es:0x80]
.room:  loop    .put
        mov     [es:0x1C], di
        pop     es
        pop     ds
        sti
        pop     ax
        mov     [function], ah
.read:  mov     ah, [function]
        inc     ah
        int     0x16
        jz      .done
        mov     ah, [function]
        int     0x16
        cmp     byte [function], 0
        jne     .enhanced
        FIELD   "int16_00_word"
        jmp     .read
.enhanced:
        FIELD   "int16_10_word"
        jmp     .read
.done:  ret

; TYPED "name": prints the words of the keys typed up to the next Space (AH=10h), or
; FFFF when Space comes first, so a key one side does not give leaves the rest in step.
%macro TYPED 1
        mov     si, %%name
        call    ReadUpToSpace
        jmp     %%after
%%name: db      %1, 0
%%after:
%endmacro

; FLAGS "name": the shift flags at 0040:0017 and 0040:0018, and the right Ctrl and Alt bits
; of 0040:0096, as they were when the first key of the last TYPED came (name_417,
; name_418, name_496).
%macro FLAGS 1
        %strcat %%n417 %1, "_417"
        %strcat %%n418 %1, "_418"
        %strcat %%n496 %1, "_496"
        mov     al, [flags_417]
        FIELD8  %%n417
        mov     al, [flags_418]
        FIELD8  %%n418
        mov     al, [flags_496]
        FIELD8  %%n496
%endmacro

ReadUpToSpace:
        mov     byte [words_read], 0
.next:  mov     ah, 0x10
        int     0x16
        cmp     ax, 0x3920
        je      .space
        inc     byte [words_read]
        cmp     byte [words_read], 1
        jne     .print
        call    KeepFlags
.print: push    si
        call    PrintField
        pop     si
        jmp     .next
.space: cmp     byte [words_read], 0
        jne     .end
        mov     ax, 0xFFFF
        call    PrintField
.end:   ret

KeepFlags:
        push    ax
        push    es
        mov     ax, 0x40
        mov     es, ax
        mov     al, [es:0x17]
        mov     [flags_417], al
        mov     al, [es:0x18]
        mov     [flags_418], al
        mov     al, [es:0x96]
        and     al, 0x0C
        mov     [flags_496], al
        pop     es
        pop     ax
        ret

words_read: db  0
flags_417: db   0
flags_418: db   0
flags_496: db   0

Int5Counter:
        inc     word [cs:int5_calls]
        iret
int5_calls: dw  0
old_int5: dd    0
Int1bCounter:
        inc     word [cs:int1b_calls]
        iret
int1b_calls: dw 0
old_vector: dd  0
; Counts AH=4Fh and goes on to the handler it replaced, for that call and every other.
Int15Counter:
        cmp     ah, 0x4F
        jne     .chain
        inc     word [cs:int15_4f_calls]
.chain: jmp     far [cs:old_vector]
int15_4f_calls: dw 0

ReadTyped:
        call    KeepFlags
        FLAGS   "at_start"
        ; Print Screen's handler is the probe's own for a while, to count its calls.
        mov     ax, 0x3505
        int     0x21
        mov     [old_int5], bx
        mov     [old_int5 + 2], es
        mov     ax, 0x2505
        mov     dx, Int5Counter
        int     0x21
        push    ds
        mov     ax, 0x50
        mov     ds, ax
        mov     byte [0], 0
        pop     ds
        call    KeysReady

        TYPED   "ctrl_backspace"
        TYPED   "shift_f1"
        TYPED   "alt_1"
        TYPED   "ctrl_esc"
        TYPED   "kp_enter"
        TYPED   "kp_divide"
        TYPED   "f11"
        TYPED   "ctrl_up"
        TYPED   "ctrl_lbracket"
        TYPED   "alt_backspace"
        TYPED   "shift_tab"
        TYPED   "ctrl_enter"
        TYPED   "ctrl_kp_enter"
        TYPED   "alt_kp_enter"
        TYPED   "f12"
        TYPED   "shift_f12"
        TYPED   "ctrl_f12"
        TYPED   "alt_f12"
        TYPED   "grey_del"
        TYPED   "ctrl_grey_del"
        TYPED   "alt_grey_up"
        TYPED   "ctrl_kp5"
        TYPED   "ctrl_tab"
        TYPED   "alt_tab"
        TYPED   "alt_esc"
        TYPED   "alt_lbracket"
        TYPED   "alt_kp_minus"
        TYPED   "ctrl_kp_multiply"
        TYPED   "alt_kp_divide"
        TYPED   "ctrl_2"
        TYPED   "ctrl_6"
        TYPED   "alt_keypad_6_5"
        TYPED   "ctrl_printscreen"
        TYPED   "caps_a"
        FLAGS   "caps_a"
        TYPED   "caps_shift_a"
        TYPED   "kp7"
        TYPED   "numlock_kp7"
        TYPED   "left_shift_ctrl_alt_x"
        FLAGS   "left_shift_ctrl_alt_x"
        TYPED   "right_shift_ctrl_alt_z"
        FLAGS   "right_shift_ctrl_alt_z"
        TYPED   "grey_ins"
        FLAGS   "grey_ins"
        TYPED   "grey_ins_again"
        FLAGS   "grey_ins_again"
        ; Print Screen leaves no key: the next word is the key typed after it.
        TYPED   "after_printscreen"
        mov     ax, [int5_calls]
        FIELD   "int5_calls"
        push    ds
        mov     ax, 0x2505
        lds     dx, [old_int5]
        int     0x21
        pop     ds
        ; The BIOS's own handler: the print-screen status at 0050:0000.
        TYPED   "after_bios_printscreen"
        push    ds
        mov     ax, 0x50
        mov     ds, ax
        mov     al, [0]
        pop     ds
        FIELD8  "printscreen_status"
        ; Ctrl+Break into the probe's int 1Bh: a zero word in the buffer, 0040:0071 bit 7.
        mov     ax, 0x351B
        int     0x21
        mov     [old_vector], bx
        mov     [old_vector + 2], es
        mov     ax, 0x251B
        mov     dx, Int1bCounter
        int     0x21
        push    ds
        mov     ax, 0x40
        mov     ds, ax
        mov     byte [0x71], 0
        pop     ds
        TYPED   "ctrl_break"
        mov     ax, [int1b_calls]
        FIELD   "int1b_calls"
        push    ds
        mov     ax, 0x40
        mov     ds, ax
        mov     al, [0x71]
        pop     ds
        FIELD8  "bda_471_break"
        ; Ctrl+Pause, the enhanced keyboard's Break (E0 46 E0 C6), into the same int 1Bh.
        push    ds
        mov     ax, 0x40
        mov     ds, ax
        mov     byte [0x71], 0
        pop     ds
        mov     word [int1b_calls], 0
        TYPED   "ctrl_pause"
        mov     ax, [int1b_calls]
        FIELD   "ctrl_pause_int1b_calls"
        push    ds
        mov     ax, 0x40
        mov     ds, ax
        mov     al, [0x71]
        pop     ds
        FIELD8  "ctrl_pause_bda_471"
        push    ds
        mov     ax, 0x251B
        lds     dx, [old_vector]
        int     0x21
        pop     ds
        ; The enhanced BIOS offers each scan code to int 15h AH=4Fh before it acts on it.
        mov     ax, 0x3515
        int     0x21
        mov     [old_vector], bx
        mov     [old_vector + 2], es
        mov     ax, 0x2515
        mov     dx, Int15Counter
        int     0x21
        TYPED   "with_int15_hooked"
        cmp     word [int15_4f_calls], 0
        setne   al
        FIELD8  "int15_4f_called"
        push    ds
        mov     ax, 0x2515
        lds     dx, [old_vector]
        int     0x21
        pop     ds
        call    KeysDone
        call    KeepFlags
        FLAGS   "at_end"
        ret

; Keypad Enter, keypad /, F11, grey Up, Ctrl+grey Up, Alt+[, a.
words:  dw      0xE00D, 0xE02F, 0x8500, 0x48E0, 0x8DE0, 0x1A00, 0x1E61
word_count equ ($ - words) / 2
function: db    0
        PROBE_END
