/*
 * The readers of the binary resource formats on any bytes: a .res file and,
 * inside it, each resource by its type; then the same bytes read directly as
 * each kind. None may read outside its input, and what they return holds
 * together: entries lie within the file, a decoded icon has a pixel for
 * each place.
 */

#include "resources.h"

#include <cstdlib>

#include "fuzz_input.h"

namespace
{

void ReadAs(uint16_t type, const uint8_t *data, size_t size)
{
    switch (type)
    {
    case res::RT_DIALOG: {
        res::DialogTemplate dialog;
        res::ParseDialogTemplate(data, size, dialog);
        break;
    }
    case res::RT_MENU: {
        std::vector<res::MenuItemTemplate> menu;
        res::ParseMenuTemplate(data, size, menu);
        break;
    }
    case res::RT_GROUP_ICON: {
        std::vector<res::IconGroupEntry> group;
        res::ParseIconGroup(data, size, group);
        break;
    }
    case res::RT_ICON: {
        res::IconImage icon;
        if (res::DecodeIconImage(data, size, icon))
        {
            Require(icon.width > 0 && icon.height > 0, "a decoded icon has a size");
            Require(icon.pixels.size() == static_cast<size_t>(icon.width) * icon.height,
                    "a decoded icon has a pixel for each place");
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<res::ResourceEntry> entries;
    if (res::ParseResFile(data, size, entries))
    {
        for (const res::ResourceEntry &entry : entries)
        {
            Require(entry.data >= data && entry.size <= size &&
                        static_cast<size_t>(entry.data - data) <= size - entry.size,
                    "each resource lies within the file");
            if (entry.type.IsId())
                ReadAs(entry.type.id, entry.data, entry.size);
        }
    }
    for (uint16_t type : {res::RT_DIALOG, res::RT_MENU, res::RT_GROUP_ICON, res::RT_ICON})
        ReadAs(type, data, size);
    return 0;
}
