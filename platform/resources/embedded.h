/*
 * The program's compiled resources (the .res file of the resource script),
 * embedded in the native build. The module handle is built from these bytes.
 */

#ifndef RANQUIL_EMBEDDED_H
#define RANQUIL_EMBEDDED_H

#include <cstddef>

extern const unsigned char ranquil_resource_data[];
extern const size_t ranquil_resource_size;

#endif
