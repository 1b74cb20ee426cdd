/*
 * The binary resource formats: the .res file that the resource compiler
 * writes, classic dialog templates, standard menu templates, icon groups and
 * icon images. Toolkit-free; every read is checked against the end of the
 * input, so that malformed or truncated data is refused (false), never read
 * past.
 */

#ifndef RANQUIL_RESOURCES_H
#define RANQUIL_RESOURCES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

/* Flags of a menu template item */
constexpr uint16_t MF_GRAYED = 0x0001;
constexpr uint16_t MF_DISABLED = 0x0002;
constexpr uint16_t MF_CHECKED = 0x0008;
constexpr uint16_t MF_POPUP = 0x0010;
constexpr uint16_t MF_MENUBARBREAK = 0x0020;
constexpr uint16_t MF_MENUBREAK = 0x0040;
constexpr uint16_t MF_END = 0x0080; /* the last item of its level */
constexpr uint16_t MF_HELP = 0x4000;

/* Predefined control classes, as atoms in a dialog item template */
constexpr uint16_t ATOM_BUTTON = 0x0080;
constexpr uint16_t ATOM_EDIT = 0x0081;
constexpr uint16_t ATOM_STATIC = 0x0082;
constexpr uint16_t ATOM_LISTBOX = 0x0083;
constexpr uint16_t ATOM_SCROLLBAR = 0x0084;
constexpr uint16_t ATOM_COMBOBOX = 0x0085;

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

/* Classic DLGTEMPLATE / DLGITEMTEMPLATE (an extended template is rejected: returns false). */
struct DialogItemTemplate
{
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    NameOrId windowClass; /* a predefined class as its atom (ATOM_BUTTON...), also when the
                             template names it by a string such as "BUTTON" */
    NameOrId title;       /* a text, or a resource number (an icon of a static); an empty
                             text reads as id 0 */
    std::vector<uint8_t> creationData;
};

struct DialogTemplate
{
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrId menu;        /* id 0 and no name: no menu */
    NameOrId windowClass; /* id 0 and no name: the default dialog class */
    std::u16string title;
    uint16_t pointSize = 0; /* with the typeface, only when the style has DS_SETFONT */
    std::u16string typeface;
    std::vector<DialogItemTemplate> items;
};

bool ParseDialogTemplate(const uint8_t *data, size_t size, DialogTemplate &out);

/* Standard (not extended) menu template. A separator is an item with id 0 and empty text. */
struct MenuItemTemplate
{
    uint16_t flags = 0;
    uint16_t id = 0; /* 0 for a pop-up */
    std::u16string text;
    std::vector<MenuItemTemplate> popup;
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
