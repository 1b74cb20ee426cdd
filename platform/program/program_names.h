/* The program's names for the trace. */

#ifndef RANQUIL_PROGRAM_NAMES_H
#define RANQUIL_PROGRAM_NAMES_H

/* Gives the trace the identifiers of resource_ids.h and the names of the
 * program's dialog procedures. */
void InstallProgramNames();

#endif
