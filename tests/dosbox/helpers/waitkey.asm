; WAITKEY.COM: waits until the space bar is pressed, ignoring every other key, so a
; run can be held at the DOS prompt until the host is ready for it.
        org 100h
.next:  mov ah, 00h             ; read a key from the BIOS buffer
        int 16h
        cmp ah, 39h             ; scan code of the space bar
        jne .next
        mov ax, 4C00h
        int 21h
