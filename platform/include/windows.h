/*
 * The dialog services that the program uses, as our own layer provides them
 * on Linux: the constants that the resource script shares, then the types,
 * messages and functions.
 */

#ifndef WINDOWS_H
#define WINDOWS_H

#include "winstyles.h"

#ifndef RC_INVOKED
#include "winapi.h"
#endif

#endif
