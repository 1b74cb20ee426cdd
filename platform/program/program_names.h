/* The program's names for the trace. */

#ifndef RANQUIL_PROGRAM_NAMES_H
#define RANQUIL_PROGRAM_NAMES_H

#include <vector>

/* Gives the trace the identifiers of resource_ids.h and the names of the
 * program's dialog procedures. */
void InstallProgramNames();

/* The names of the program's controls (the IDC_ identifiers), in the
 * header's order: what a front end offers as the trace's one-control filter. */
std::vector<const char *> ProgramControlNames();

#endif
