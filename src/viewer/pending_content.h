// TEMPORARY until the built-in content lands: its header, or the same
// declarations when it is not there yet. Remove with pending_links.cpp.
#pragma once

#if __has_include("content/content.h")
#include "content/content.h"
#else
#include <stdint.h>
extern "C" const uint8_t PanelImage[640];
extern "C" const uint8_t BodyImage[26560];
extern "C" const uint8_t ViewerFont[3584];
struct CreditLine {
  const uint8_t* Text;
  uint16_t Length;
};
extern "C" const CreditLine CreditLines[3];
#endif
