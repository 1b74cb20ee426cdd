/* The program's sources as built in: a plain table, so that the file that
 * holds it needs no header of the standard library and is compiled in a
 * moment whenever the sources change (the page's workbench rebuilds it for
 * each of the reader's edits). */

#ifndef RANQUIL_PROGRAM_PROGRAM_SOURCES_H
#define RANQUIL_PROGRAM_PROGRAM_SOURCES_H

/* A file of src/ as it was when the program was built. */
struct ProgramSource
{
    const char *name; /* as the trace writes it: src/sort_list.cpp */
    const char *text;
};

extern const ProgramSource kProgramSources[];
extern const unsigned kProgramSourceCount;

#endif
