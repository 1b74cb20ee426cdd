/*
 * The kernel library's string functions that the program calls.
 */

#include <windows.h>

#include "text/collation.h"

#include <cstring>

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2)
{
    // A missing string orders before every string, as on the platform.
    if (!lpString1 || !lpString2)
    {
        return (lpString1 ? 1 : 0) - (lpString2 ? 1 : 0);
    }
    return text::CompareIgnoringCase(lpString1, lpString2);
}

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2)
{
    // The platform answers a missing string with a null result and no copy.
    if (!lpString1 || !lpString2)
    {
        return NULL;
    }
    std::memmove(lpString1, lpString2, std::strlen(lpString2) + 1);
    return lpString1;
}
