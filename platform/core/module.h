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
    /* The icon group's image of side x side pixels, decoded once and kept;
     * where the group has none of that size, the nearest one resampled to it. */
    HICON LoadIcon(uint16_t groupId, int side = 32);

    bool valid = false;
    std::vector<res::ResourceEntry> entries;
    std::map<std::pair<uint16_t, int>, std::unique_ptr<HICON__>> icons; /* by group and side */
};

namespace core
{
/* An image of 0xAARRGGBB pixels at another size, each pixel the average of
 * the part of the image that it covers (colours weighed by their alpha). */
std::vector<uint32_t> ResampleImage(const std::vector<uint32_t> &pixels, int width, int height,
                                    int toWidth, int toHeight);
} // namespace core

#endif
