// TEMPORARY stand-ins, weak, so the viewer links before the content lands.
// Each one gives way to the real definition as soon as that exists; remove
// this file then.
#include "runtime/run_time.h"
#include "viewer/pending_content.h"

namespace {
const uint8_t PendingCredit[] = {'c', 'r', 'e', 'd', 'i', 't'};
}

extern "C" {
extern __attribute__((weak)) const uint8_t PanelImage[640] = {'P', 0x1F};
extern __attribute__((weak)) const uint8_t BodyImage[26560] = {'B', 0x02};
extern __attribute__((weak)) const uint8_t ViewerFont[3584] = {};
extern __attribute__((weak)) const CreditLine CreditLines[3] = {
    {PendingCredit, 6}, {PendingCredit, 6}, {PendingCredit, 6}};

}
