// Title colour pulse: DAC entry 3 swings between yellow and green, one step per frame.
#pragma once

#include <stdint.h>

extern "C" {
extern uint8_t PulseLevel;   // red component last written to DAC entry 3, 0..63
extern uint8_t PulseRising;  // 1 while the level climbs, 0 while it falls

void PulseTitleColour();
}
