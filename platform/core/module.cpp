/*
 * The module: the program's compiled resources, embedded in it, read with
 * the resource format readers. Its handle is what WinMain receives.
 */

#include "internal.h"
#include "module.h"

#include "embedded.h"
#include "resources.h"

namespace core
{

HINSTANCE ProgramModule()
{
    static HINSTANCE__ module(ranquil_resource_data, ranquil_resource_size);
    return &module;
}

HICON ApplicationIcon()
{
    HINSTANCE module = ProgramModule();
    for (const res::ResourceEntry &e : module->entries)
    {
        if (e.type.IsId() && e.type.id == res::RT_GROUP_ICON && e.name.IsId())
        {
            return module->LoadIcon(e.name.id);
        }
    }
    return nullptr;
}

} // namespace core

HINSTANCE__::HINSTANCE__(const unsigned char *data, size_t size)
{
    valid = res::ParseResFile(data, size, entries);
}

const res::ResourceEntry *HINSTANCE__::Find(uint16_t type, uint16_t id) const
{
    return valid ? res::FindResource(entries, type, id) : nullptr;
}

HICON HINSTANCE__::LoadIcon(uint16_t groupId)
{
    auto cached = icons.find(groupId);
    if (cached != icons.end())
    {
        return cached->second.get();
    }
    const res::ResourceEntry *group = Find(res::RT_GROUP_ICON, groupId);
    std::vector<res::IconGroupEntry> images;
    if (!group || !res::ParseIconGroup(group->data, group->size, images) || images.empty())
    {
        return nullptr;
    }
    /* The image nearest to 32 x 32, the most colours first. */
    const res::IconGroupEntry *best = nullptr;
    for (const res::IconGroupEntry &e : images)
    {
        int w = e.width ? e.width : 256;
        int bw = best ? (best->width ? best->width : 256) : 0;
        if (!best || std::abs(w - 32) < std::abs(bw - 32) ||
            (w == bw && e.bitCount > best->bitCount))
        {
            best = &e;
        }
    }
    const res::ResourceEntry *image = Find(res::RT_ICON, best->id);
    res::IconImage decoded;
    if (!image || !res::DecodeIconImage(image->data, image->size, decoded))
    {
        return nullptr;
    }
    auto icon = std::make_unique<HICON__>();
    icon->width = decoded.width;
    icon->height = decoded.height;
    icon->pixels = std::move(decoded.pixels);
    HICON result = icon.get();
    icons[groupId] = std::move(icon);
    return result;
}
