// The content compiler's whole run, for a caller other than its own main (a fuzzer).
#pragma once

#include <cstdio>

// argv as main gets it; refusals and usage errors go to `errors`. Returns the exit code:
// 0 done, 1 a source refused or an output not written, 2 a usage error.
int RunContentCompiler(int argc, char** argv, std::FILE* errors);
