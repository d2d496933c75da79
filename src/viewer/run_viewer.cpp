// The viewer's flow after the start-up.
#include <stdint.h>

extern "C" [[noreturn]] void EndProgram(uint16_t exitCode);

extern "C" [[noreturn]] void RunViewerFlow() {
  EndProgram(0);
}
