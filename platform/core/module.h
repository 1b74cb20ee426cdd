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
#include <vector>

#include "model.h"
#include "resources.h"

struct HINSTANCE__
{
    HINSTANCE__(const unsigned char *data, size_t size);

    /* The resource of this type and number, or null. */
    const res::ResourceEntry *Find(uint16_t type, uint16_t id) const;
    /* The icon group's image nearest to 32 x 32, decoded once and kept. */
    HICON LoadIcon(uint16_t groupId);

    bool valid = false;
    std::vector<res::ResourceEntry> entries;
    std::map<uint16_t, std::unique_ptr<HICON__>> icons;
};

#endif
