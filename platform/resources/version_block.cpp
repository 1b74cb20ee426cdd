/*
 * Reads a version resource into a tree of blocks and answers look-ups on that tree.
 * ParseVersionBlock starts the recursive ParseBlock, which reads header, key, value and then
 * children, each child confined to its parent's length. ReadFixedFileInfo and VersionString work
 * on the finished root, so parsing must have succeeded first.
 */
#include "version_block.h"

namespace res
{

namespace
{

bool U16(const uint8_t *data, size_t size, size_t at, uint16_t &v)
{
    // Testing at > size first keeps size - at from wrapping round.
    if (at > size || size - at < 2)
    {
        return false;
    }
    v = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
    return true;
}

size_t Align4(size_t at)
{
    // Rounds up to a multiple of four: 6 gives 8, and 8 stays 8.
    return (at + 3) & ~size_t(3);
}

/* One block at the start of data (blocks start on four-byte boundaries of the resource). */
bool ParseBlock(const uint8_t *data, size_t size, int depth, VersionBlock &out)
{
    uint16_t length, valueLength;
    // The header is three 16-bit words, hence the minimum of 6; the depth limit bounds the
    // recursion on nested input.
    if (depth > 8 || !U16(data, size, 0, length) || length < 6 || length > size ||
        !U16(data, size, 2, valueLength) || !U16(data, size, 4, out.type) || out.type > 1)
    {
        return false;
    }
    size_t at = 6;
    for (;;)
    {
        uint16_t c;
        // Bounded by length, not size, so an unterminated key cannot run on into the next block.
        if (!U16(data, length, at, c))
        {
            return false;
        }
        at += 2;
        if (c == 0)
        {
            break;
        }
        out.key.push_back(static_cast<char16_t>(c));
    }
    at = Align4(at);
    /* A text value is counted in characters, its terminator included; a binary one in bytes. */
    size_t valueBytes = out.type == 1 ? 2 * size_t(valueLength) : valueLength;
    if (at > length || length - at < valueBytes)
    {
        return false;
    }
    out.value.assign(data + at, data + at + valueBytes);
    if (out.type == 1)
    {
        while (out.value.size() >= 2 && out.value[out.value.size() - 2] == 0 &&
               out.value.back() == 0)
        {
            out.value.resize(out.value.size() - 2);
        }
    }
    at = Align4(at + valueBytes);
    while (at < length)
    {
        VersionBlock child;
        // at is a multiple of four here, so offsets counted from the child's start keep the
        // resource's alignment.
        if (!ParseBlock(data + at, length - at, depth + 1, child))
        {
            return false;
        }
        uint16_t childLength = 0;
        U16(data, length, at, childLength);
        out.children.push_back(std::move(child));
        // ParseBlock has refused lengths under 6, so at always advances and the loop ends.
        at = Align4(at + childLength);
    }
    return true;
}

} // namespace

std::u16string VersionBlock::Text() const
{
    std::u16string s;
    for (size_t i = 0; i + 1 < value.size(); i += 2)
    {
        s.push_back(static_cast<char16_t>(value[i] | (value[i + 1] << 8)));
    }
    return s;
}

const VersionBlock *VersionBlock::Child(const std::u16string &childKey) const
{
    for (const VersionBlock &c : children)
    {
        if (c.key == childKey)
        {
            return &c;
        }
    }
    return nullptr;
}

bool ParseVersionBlock(const uint8_t *data, size_t size, VersionBlock &out)
{
    // ParseBlock appends to key and children, so old content must go first; after a failure out
    // may be partly filled.
    out = VersionBlock();
    return data != nullptr && ParseBlock(data, size, 0, out);
}

bool ReadFixedFileInfo(const VersionBlock &root, FixedFileInfo &out)
{
    if (root.value.size() != 52)
    {
        return false;
    }
    uint32_t fields[13];
    for (int i = 0; i < 13; ++i)
    {
        const uint8_t *p = root.value.data() + 4 * i;
        // The upper bytes are widened to unsigned before the shift, so a high bit cannot land in
        // an int's sign.
        fields[i] = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16) |
                    (static_cast<uint32_t>(p[3]) << 24);
    }
    out = {fields[0], fields[1], fields[2], fields[3],  fields[4],  fields[5], fields[6],
           fields[7], fields[8], fields[9], fields[10], fields[11], fields[12]};
    return true;
}

std::u16string VersionString(const VersionBlock &root, const std::u16string &key)
{
    const VersionBlock *files = root.Child(u"StringFileInfo");
    if (files == nullptr || files->children.empty())
    {
        return std::u16string();
    }
    const VersionBlock *s = files->children[0].Child(key);
    // A missing key, a binary value and an empty text all give the same empty result.
    return s != nullptr && s->type == 1 ? s->Text() : std::u16string();
}

} // namespace res
