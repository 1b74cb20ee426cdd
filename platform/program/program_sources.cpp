/*
 * Builds the table by turning each SOURCE entry into a row.
 */
#include "program_sources.h"

const ProgramSource kProgramSources[] = {
#define SOURCE(name, text) {name, text},
#include "program_sources.inc"
#undef SOURCE
};

const unsigned kProgramSourceCount = sizeof kProgramSources / sizeof kProgramSources[0];
