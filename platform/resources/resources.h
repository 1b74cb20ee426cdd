/*
 * The binary resource formats: the .res file that the resource compiler
 * writes, dialog templates (classic and extended), menu templates (standard
 * and extended), icon groups and icon images. Toolkit-free; every read is
 * checked against the end of the input, so that malformed or truncated data
 * is refused (false), never read past.
 */

#ifndef RANQUIL_RESOURCES_H
#define RANQUIL_RESOURCES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "class_atoms.h"

namespace res
{

/* Resource types */
constexpr uint16_t RT_CURSOR = 1;
constexpr uint16_t RT_BITMAP = 2;
constexpr uint16_t RT_ICON = 3;
constexpr uint16_t RT_MENU = 4;
constexpr uint16_t RT_DIALOG = 5;
constexpr uint16_t RT_STRING = 6;
constexpr uint16_t RT_ACCELERATOR = 9;
constexpr uint16_t RT_GROUP_CURSOR = 12;
constexpr uint16_t RT_GROUP_ICON = 14;
constexpr uint16_t RT_VERSION = 16;

/* Flags of a menu template item (an extended template's type and state read as these too) */
constexpr uint16_t MF_GRAYED = 0x0001;
constexpr uint16_t MF_DISABLED = 0x0002;
constexpr uint16_t MF_BITMAP = 0x0004;
constexpr uint16_t MF_CHECKED = 0x0008;
constexpr uint16_t MF_POPUP = 0x0010;
constexpr uint16_t MF_MENUBARBREAK = 0x0020;
constexpr uint16_t MF_MENUBREAK = 0x0040;
constexpr uint16_t MF_END = 0x0080; /* the last item of its level */
constexpr uint16_t MF_OWNERDRAW = 0x0100;
constexpr uint16_t MF_SEPARATOR = 0x0800;
constexpr uint16_t MF_HELP = 0x4000;

/* A resource type, name, menu, class or title: a number or a UTF-16 string. */
struct NameOrId
{
    uint16_t id = 0;
    std::u16string name;
    bool IsId() const
    {
        return name.empty();
    }
};

/* One resource of a .res file; data points into the caller's buffer. */
struct ResourceEntry
{
    NameOrId type;
    NameOrId name;
    uint16_t language = 0;
    const uint8_t *data = nullptr;
    size_t size = 0;
};

/* The binary .res file that windres -O res writes (32-byte empty first entry included). */
bool ParseResFile(const uint8_t *data, size_t size, std::vector<ResourceEntry> &out);

/* The first resource of the numbered type with the numbered name, or null. */
const ResourceEntry *FindResource(const std::vector<ResourceEntry> &entries, uint16_t type,
                                  uint16_t id);

/*
 * A dialog template, classic (DIALOG) or extended (DIALOGEX): both read into
 * the same description. The extended one adds help ids, a 32-bit control id
 * and the font's weight, italic and character set; a classic template reads
 * as help ids 0, its 16-bit id, and weight 0 (the default), not italic,
 * character set 1 (the default).
 */
struct DialogItemTemplate
{
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;      /* 16 bits in a classic template (its -1 reads as 0xFFFF), 32 in an
                             extended one (-1 reads as 0xFFFFFFFF) */
    uint32_t helpId = 0;  /* extended only */
    NameOrId windowClass; /* a predefined class as its atom (ATOM_BUTTON...), also when the
                             template names it by a string such as "BUTTON" */
    NameOrId title;       /* a text, or a resource number (an icon of a static); an empty
                             text reads as id 0 */
    std::vector<uint8_t> creationData;
};

struct DialogTemplate
{
    bool extended = false; /* read from an extended template */
    uint32_t helpId = 0;   /* extended only */
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrId menu;        /* id 0 and no name: no menu */
    NameOrId windowClass; /* id 0 and no name: the default dialog class */
    std::u16string title;
    /* The font, only when the style has DS_SETFONT (DS_SHELLFONT includes it); the weight,
     * italic and character set only in an extended template. */
    uint16_t pointSize = 0;
    uint16_t weight = 0; /* 0: the default; 400 normal, 700 bold */
    bool italic = false;
    uint8_t charset = 1; /* 1: the default character set */
    std::u16string typeface;
    std::vector<DialogItemTemplate> items;
};

bool ParseDialogTemplate(const uint8_t *data, size_t size, DialogTemplate &out);

/*
 * A menu template, standard (MENU) or extended (MENUEX): both read into the
 * same description. flags holds the standard item's flags; an extended
 * item's type and state give the same bits (MF_SEPARATOR, MF_GRAYED,
 * MF_CHECKED, MF_MENUBREAK, ...), and its own popup and last marks give
 * MF_POPUP and MF_END. A separator has MF_SEPARATOR (extended), or id 0 and
 * empty text (standard).
 */
struct MenuItemTemplate
{
    uint16_t flags = 0;
    uint32_t id = 0; /* 0 for a standard pop-up; an extended one may have its own */
    std::u16string text;
    std::vector<MenuItemTemplate> popup;
    /* Extended only: the item's type and state as written, and a pop-up's help id. */
    uint32_t type = 0, state = 0, helpId = 0;

    bool IsSeparator() const
    {
        return (flags & MF_SEPARATOR) || (!(flags & MF_POPUP) && id == 0 && text.empty());
    }
};

bool ParseMenuTemplate(const uint8_t *data, size_t size, std::vector<MenuItemTemplate> &out);

/* Icon group (RT_GROUP_ICON): one entry for each image, naming its RT_ICON resource. */
struct IconGroupEntry
{
    uint8_t width = 0, height = 0, colorCount = 0;
    uint16_t planes = 0, bitCount = 0;
    uint32_t bytesInRes = 0;
    uint16_t id = 0;
};

bool ParseIconGroup(const uint8_t *data, size_t size, std::vector<IconGroupEntry> &out);

/* One icon image (RT_ICON: BITMAPINFOHEADER, colour table, XOR bits, AND mask). */
struct IconImage
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; /* 0xAARRGGBB, top row first; masked pixels transparent */
};

bool DecodeIconImage(const uint8_t *data, size_t size, IconImage &out);

} // namespace res

#endif
