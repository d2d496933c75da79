// A constant that C++ and the assembly files both read from one header: C++ gets
// a constexpr, the assembler (GCC defines __ASSEMBLER__ for .S files) a .set
// symbol of the same name. One constant a line, no namespace in the assembler.
#pragma once

#ifdef __ASSEMBLER__
#define SHARED_CONSTANT(type, name, value) .set name, value
#else
#include <stdint.h>
#define SHARED_CONSTANT(type, name, value) constexpr type name = value;
#endif
