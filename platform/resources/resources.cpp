/*
 * Readers of the binary resource formats. All numbers are little-endian.
 * A Reader never moves past the end of its input: each read reports whether
 * the bytes were there, and a parser gives up (false) at the first that is not.
 */

#include "resources.h"

namespace res
{

namespace
{

constexpr uint32_t DS_SETFONT = 0x0040;
constexpr uint16_t ORDINAL_MARK = 0xFFFF;
constexpr int MAX_MENU_DEPTH = 16;
constexpr int32_t MAX_ICON_SIDE = 256;

class Reader
{
  public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size)
    {
    }

    size_t Pos() const
    {
        return pos_;
    }

    size_t Left() const
    {
        return size_ - pos_;
    }

    bool Skip(size_t n)
    {
        if (n > Left())
        {
            return false;
        }
        pos_ += n;
        return true;
    }

    /* Moves to the next multiple of the alignment, counted from the start of the input. */
    bool Align(size_t alignment)
    {
        size_t rest = pos_ % alignment;
        return rest == 0 || Skip(alignment - rest);
    }

    bool U8(uint8_t &v)
    {
        if (Left() < 1)
        {
            return false;
        }
        v = data_[pos_++];
        return true;
    }

    bool U16(uint16_t &v)
    {
        if (Left() < 2)
        {
            return false;
        }
        v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }

    bool I16(int16_t &v)
    {
        uint16_t u;
        if (!U16(u))
        {
            return false;
        }
        v = static_cast<int16_t>(u);
        return true;
    }

    bool U32(uint32_t &v)
    {
        if (Left() < 4)
        {
            return false;
        }
        v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
            (static_cast<uint32_t>(data_[pos_ + 2]) << 16) |
            (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return true;
    }

    bool I32(int32_t &v)
    {
        uint32_t u;
        if (!U32(u))
        {
            return false;
        }
        v = static_cast<int32_t>(u);
        return true;
    }

    /* A zero-terminated UTF-16 string; false when the input ends before the terminator. */
    bool String(std::u16string &s)
    {
        s.clear();
        for (;;)
        {
            uint16_t c;
            if (!U16(c))
            {
                return false;
            }
            if (c == 0)
            {
                return true;
            }
            s.push_back(static_cast<char16_t>(c));
        }
    }

    /* 0xFFFF and a number, or a zero-terminated string (an empty one reads as id 0). */
    bool NameOrOrdinal(NameOrId &v)
    {
        v = NameOrId();
        uint16_t first;
        if (!U16(first))
        {
            return false;
        }
        if (first == ORDINAL_MARK)
        {
            return U16(v.id);
        }
        if (first == 0)
        {
            return true;
        }
        std::u16string rest;
        if (!String(rest))
        {
            return false;
        }
        v.name.push_back(static_cast<char16_t>(first));
        v.name += rest;
        return true;
    }

    bool Bytes(size_t n, std::vector<uint8_t> &v)
    {
        if (n > Left())
        {
            return false;
        }
        v.assign(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return true;
    }

  private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

/* The predefined control classes, which a template may also name by a string in any case. */
struct PredefinedClass
{
    const char *name;
    uint16_t atom;
};

constexpr PredefinedClass PREDEFINED_CLASSES[] = {
    {"button", ATOM_BUTTON},   {"edit", ATOM_EDIT},           {"static", ATOM_STATIC},
    {"listbox", ATOM_LISTBOX}, {"scrollbar", ATOM_SCROLLBAR}, {"combobox", ATOM_COMBOBOX},
};

bool SameNameIgnoringCase(const std::u16string &name, const char *ascii)
{
    size_t i = 0;
    for (; i < name.size() && ascii[i] != 0; ++i)
    {
        char16_t c = name[i];
        if (c >= u'A' && c <= u'Z')
        {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        if (c != static_cast<char16_t>(ascii[i]))
        {
            return false;
        }
    }
    return i == name.size() && ascii[i] == 0;
}

/* The resource compiler may write "BUTTON" where another writes the atom; both mean the same. */
void NamePredefinedClassByAtom(NameOrId &windowClass)
{
    for (const PredefinedClass &c : PREDEFINED_CLASSES)
    {
        if (!windowClass.IsId() && SameNameIgnoringCase(windowClass.name, c.name))
        {
            windowClass = NameOrId();
            windowClass.id = c.atom;
            return;
        }
    }
}

bool ParseMenuItems(Reader &r, int depth, std::vector<MenuItemTemplate> &out)
{
    if (depth > MAX_MENU_DEPTH)
    {
        return false;
    }
    for (;;)
    {
        MenuItemTemplate item;
        uint16_t id = 0;
        if (!r.U16(item.flags))
        {
            return false;
        }
        if (!(item.flags & MF_POPUP) && !r.U16(id))
        {
            return false;
        }
        item.id = id;
        if (!r.String(item.text))
        {
            return false;
        }
        if ((item.flags & MF_POPUP) && !ParseMenuItems(r, depth + 1, item.popup))
        {
            return false;
        }
        bool last = (item.flags & MF_END) != 0;
        out.push_back(std::move(item));
        if (last)
        {
            return true;
        }
    }
}

/* An extended item: its type, state and id, its own flags (pop-up, last), its text and, for a
 * pop-up, a help id before its items; each item and each help id on a four-byte boundary. */
bool ParseMenuExItems(Reader &r, int depth, std::vector<MenuItemTemplate> &out)
{
    constexpr uint16_t EX_POPUP = 0x01, EX_END = 0x80;
    /* The bits of the type and of the state that a standard item's flags also have. */
    constexpr uint32_t TYPE_AS_FLAGS =
        MF_BITMAP | MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MF_SEPARATOR | MF_HELP;
    constexpr uint32_t STATE_AS_FLAGS = MF_GRAYED | MF_DISABLED | MF_CHECKED;
    if (depth > MAX_MENU_DEPTH)
    {
        return false;
    }
    for (;;)
    {
        MenuItemTemplate item;
        uint16_t exFlags;
        if (!r.Align(4) || !r.U32(item.type) || !r.U32(item.state) || !r.U32(item.id) ||
            !r.U16(exFlags) || !r.String(item.text))
        {
            return false;
        }
        item.flags = static_cast<uint16_t>(
            (item.type & TYPE_AS_FLAGS) | (item.state & STATE_AS_FLAGS) |
            ((exFlags & EX_POPUP) ? MF_POPUP : 0) | ((exFlags & EX_END) ? MF_END : 0));
        if ((exFlags & EX_POPUP) &&
            (!r.Align(4) || !r.U32(item.helpId) || !ParseMenuExItems(r, depth + 1, item.popup)))
        {
            return false;
        }
        out.push_back(std::move(item));
        if (exFlags & EX_END)
        {
            return true;
        }
    }
}

} // namespace

bool ParseResFile(const uint8_t *data, size_t size, std::vector<ResourceEntry> &out)
{
    out.clear();
    if (data == nullptr && size != 0)
    {
        return false;
    }
    Reader file(data, size);
    while (file.Left() > 0)
    {
        size_t start = file.Pos();
        uint32_t dataSize, headerSize;
        if (!file.U32(dataSize) || !file.U32(headerSize))
        {
            return false;
        }
        if (headerSize < 8 || headerSize > file.Left() + 8 ||
            dataSize > file.Left() + 8 - headerSize)
        {
            return false;
        }

        /* The rest of the header is read within its own bounds. */
        Reader header(data + start, headerSize);
        header.Skip(8);
        ResourceEntry entry;
        uint32_t dataVersion, version, characteristics;
        uint16_t memoryFlags;
        if (!header.NameOrOrdinal(entry.type) || !header.NameOrOrdinal(entry.name) ||
            !header.Align(4) || !header.U32(dataVersion) || !header.U16(memoryFlags) ||
            !header.U16(entry.language) || !header.U32(version) || !header.U32(characteristics))
        {
            return false;
        }
        entry.data = data + start + headerSize;
        entry.size = dataSize;

        if (!file.Skip(headerSize - 8 + dataSize))
        {
            return false;
        }
        /* Each entry starts on a four-byte boundary; the padding after the last may be missing. */
        if (!file.Align(4))
        {
            file.Skip(file.Left());
        }

        /* The empty entry that opens the file marks it as a 32-bit resource file. */
        bool marker = entry.type.IsId() && entry.type.id == 0 && entry.name.IsId() &&
                      entry.name.id == 0 && dataSize == 0;
        if (!marker)
        {
            out.push_back(entry);
        }
    }
    return true;
}

const ResourceEntry *FindResource(const std::vector<ResourceEntry> &entries, uint16_t type,
                                  uint16_t id)
{
    for (const ResourceEntry &e : entries)
    {
        if (e.type.IsId() && e.type.id == type && e.name.IsId() && e.name.id == id)
        {
            return &e;
        }
    }
    return nullptr;
}

bool ParseDialogTemplate(const uint8_t *data, size_t size, DialogTemplate &out)
{
    out = DialogTemplate();
    if (data == nullptr)
    {
        return false;
    }
    Reader r(data, size);
    /* An extended template opens with version 1 and the signature 0xFFFF, where a classic
     * one has its style; then its help id, and the extended style before the style. */
    uint16_t version, signature, count;
    if (!r.U16(version) || !r.U16(signature))
    {
        return false;
    }
    out.extended = signature == 0xFFFF;
    if (out.extended && version != 1)
    {
        return false; /* no other version is known */
    }
    if (out.extended)
    {
        if (!r.U32(out.helpId) || !r.U32(out.exStyle) || !r.U32(out.style))
        {
            return false;
        }
    }
    else
    {
        out.style = version | static_cast<uint32_t>(signature) << 16;
        if (!r.U32(out.exStyle))
        {
            return false;
        }
    }
    if (!r.U16(count) || !r.I16(out.x) || !r.I16(out.y) || !r.I16(out.cx) || !r.I16(out.cy) ||
        !r.NameOrOrdinal(out.menu) || !r.NameOrOrdinal(out.windowClass) || !r.String(out.title))
    {
        return false;
    }
    if (out.style & DS_SETFONT)
    {
        uint8_t italic = 0;
        if (!r.U16(out.pointSize) ||
            (out.extended && (!r.U16(out.weight) || !r.U8(italic) || !r.U8(out.charset))) ||
            !r.String(out.typeface))
        {
            return false;
        }
        out.italic = italic != 0;
    }
    for (uint16_t i = 0; i < count; ++i)
    {
        DialogItemTemplate item;
        if (!r.Align(4))
        {
            return false;
        }
        if (out.extended)
        {
            if (!r.U32(item.helpId) || !r.U32(item.exStyle) || !r.U32(item.style))
            {
                return false;
            }
        }
        else if (!r.U32(item.style) || !r.U32(item.exStyle))
        {
            return false;
        }
        if (!r.I16(item.x) || !r.I16(item.y) || !r.I16(item.cx) || !r.I16(item.cy))
        {
            return false;
        }
        uint16_t shortId, extra;
        if (out.extended ? !r.U32(item.id) : !r.U16(shortId))
        {
            return false;
        }
        if (!out.extended)
        {
            item.id = shortId;
        }
        if (!r.NameOrOrdinal(item.windowClass) || !r.NameOrOrdinal(item.title) || !r.U16(extra) ||
            !r.Bytes(extra, item.creationData))
        {
            return false;
        }
        NamePredefinedClassByAtom(item.windowClass);
        out.items.push_back(std::move(item));
    }
    return true;
}

bool ParseMenuTemplate(const uint8_t *data, size_t size, std::vector<MenuItemTemplate> &out)
{
    out.clear();
    if (data == nullptr)
    {
        return false;
    }
    Reader r(data, size);
    uint16_t version, offset;
    /* Version 0 is the standard template, 1 the extended one; the items start offset bytes
     * after these two numbers (the extended header's help id lies in between). */
    if (!r.U16(version) || !r.U16(offset) || version > 1 || !r.Skip(offset))
    {
        return false;
    }
    if (!(version == 0 ? ParseMenuItems(r, 0, out) : ParseMenuExItems(r, 0, out)))
    {
        out.clear();
        return false;
    }
    return true;
}

bool ParseIconGroup(const uint8_t *data, size_t size, std::vector<IconGroupEntry> &out)
{
    out.clear();
    if (data == nullptr)
    {
        return false;
    }
    Reader r(data, size);
    uint16_t reserved, type, count;
    /* Type 1 is an icon group; 2 a cursor group, whose entries differ. */
    if (!r.U16(reserved) || !r.U16(type) || !r.U16(count) || reserved != 0 || type != 1)
    {
        return false;
    }
    for (uint16_t i = 0; i < count; ++i)
    {
        IconGroupEntry e;
        uint8_t reservedByte;
        if (!r.U8(e.width) || !r.U8(e.height) || !r.U8(e.colorCount) || !r.U8(reservedByte) ||
            !r.U16(e.planes) || !r.U16(e.bitCount) || !r.U32(e.bytesInRes) || !r.U16(e.id))
        {
            out.clear();
            return false;
        }
        out.push_back(e);
    }
    return true;
}

bool DecodeIconImage(const uint8_t *data, size_t size, IconImage &out)
{
    out = IconImage();
    if (data == nullptr)
    {
        return false;
    }
    Reader r(data, size);
    uint32_t headerSize, compression, sizeImage, colorsUsed, colorsImportant;
    int32_t width, doubleHeight, xPels, yPels;
    uint16_t planes, bitCount;
    if (!r.U32(headerSize) || headerSize < 40 || headerSize > size || !r.I32(width) ||
        !r.I32(doubleHeight) || !r.U16(planes) || !r.U16(bitCount) || !r.U32(compression) ||
        !r.U32(sizeImage) || !r.I32(xPels) || !r.I32(yPels) || !r.U32(colorsUsed) ||
        !r.U32(colorsImportant))
    {
        return false;
    }
    /* The height counts the colour bits and the mask; only uncompressed bottom-up images. */
    if (width <= 0 || width > MAX_ICON_SIDE || doubleHeight <= 0 || doubleHeight % 2 != 0 ||
        doubleHeight / 2 > MAX_ICON_SIDE || planes != 1 || compression != 0)
    {
        return false;
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    {
        return false;
    }
    const int height = doubleHeight / 2;
    r.Skip(headerSize - 40);

    std::vector<uint32_t> palette;
    if (bitCount <= 8)
    {
        uint32_t full = 1u << bitCount;
        uint32_t n = colorsUsed == 0 ? full : colorsUsed;
        if (n > full)
        {
            return false;
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            uint32_t quad;
            if (!r.U32(quad))
            {
                return false;
            }
            palette.push_back(quad & 0x00FFFFFF);
        }
    }

    const size_t xorStride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
    const size_t andStride = (static_cast<size_t>(width) + 31) / 32 * 4;
    const size_t xorOffset = r.Pos();
    const size_t andOffset = xorOffset + xorStride * height;
    if (r.Left() < xorStride * height + andStride * height)
    {
        return false;
    }

    /* A 32-bit image with any alpha uses its alpha channel instead of the mask. */
    bool alpha = false;
    if (bitCount == 32)
    {
        for (size_t i = 0; i < xorStride * height; i += 4)
        {
            alpha = alpha || data[xorOffset + i + 3] != 0;
        }
    }

    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int row = 0; row < height; ++row)
    {
        /* Rows are stored bottom-up. */
        const uint8_t *bits = data + xorOffset + xorStride * (height - 1 - row);
        const uint8_t *mask = data + andOffset + andStride * (height - 1 - row);
        for (int col = 0; col < width; ++col)
        {
            uint32_t rgb = 0;
            uint32_t a = 0xFF;
            if (bitCount <= 8)
            {
                size_t bit = static_cast<size_t>(col) * bitCount;
                unsigned shift = 8 - bitCount - bit % 8;
                unsigned index = (bits[bit / 8] >> shift) & ((1u << bitCount) - 1);
                rgb = index < palette.size() ? palette[index] : 0;
            }
            else
            {
                const uint8_t *p = bits + static_cast<size_t>(col) * (bitCount / 8);
                rgb = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                      (static_cast<uint32_t>(p[2]) << 16);
                if (alpha)
                {
                    a = p[3];
                }
            }
            bool masked = !alpha && ((mask[col / 8] >> (7 - col % 8)) & 1);
            out.pixels[static_cast<size_t>(row) * width + col] =
                masked ? 0 : (a << 24) | (alpha && a == 0 ? 0 : rgb);
        }
    }
    return true;
}

} // namespace res
