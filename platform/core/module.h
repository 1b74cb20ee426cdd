/*
 * A module handle: the resources of one program, read from its compiled
 * resource bytes.
 */

#ifndef RANQUIL_CORE_MODULE_H
#define RANQUIL_CORE_MODULE_H

#include <windows.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "model.h"
#include "resources.h"

struct HINSTANCE__
{
    HINSTANCE__(const unsigned char *data, size_t size);

    /* The resource of this type and number, or null. */
    const res::ResourceEntry *Find(uint16_t type, uint16_t id) const;
    /* The icon group's image nearest to side x side pixels, decoded once
     * and kept. An image a whole number of times smaller grows to the side,
     * each of its pixels a square of pixels: larger, never blurred. */
    HICON LoadIcon(uint16_t groupId, int side = 32);

    bool valid = false;
    std::vector<res::ResourceEntry> entries;
    std::map<std::pair<uint16_t, int>, std::unique_ptr<HICON__>> icons; /* by group and side */
};

#endif
