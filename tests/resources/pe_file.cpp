/*
 * Loads a 32-bit Windows executable and checks it step by step, stopping at the first failure with
 * a message that names the path. Bounds-checked little-endian reads take numbers from the loaded
 * bytes, and the section table turns image addresses into file offsets, so the sections must be
 * collected before imports or resources are looked up. The resource tree is walked recursively,
 * and its entries point into the loaded bytes instead of holding copies.
 */
#include "pe_file.h"

#include <fstream>
#include <iterator>

namespace
{

struct Section
{
    uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

// Borrows the byte vector, which must outlive it and keep its storage. The section list starts
// empty, so address lookups fail until the caller has filled it.
class Image
{
  public:
    explicit Image(const std::vector<uint8_t> &bytes) : bytes_(bytes)
    {
    }

    bool U16(size_t at, uint16_t &v) const
    {
        // Comparing the remainder instead of at + 2 keeps a huge offset from wrapping round: with
        // 10 bytes and at 9, one byte is left and the read fails.
        if (at > bytes_.size() || bytes_.size() - at < 2)
        {
            return false;
        }
        v = static_cast<uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
        return true;
    }

    bool U32(size_t at, uint32_t &v) const
    {
        uint16_t lo, hi;
        if (!U16(at, lo) || !U16(at + 2, hi))
        {
            return false;
        }
        // The cast comes before the shift because a uint16_t promotes to int, and 0x8000 or more
        // shifted by 16 would not fit there.
        v = lo | (static_cast<uint32_t>(hi) << 16);
        return true;
    }

    /* The file offset of a relative virtual address with at least size bytes behind it. */
    bool Offset(uint32_t rva, size_t size, size_t &at) const
    {
        for (const Section &s : sections)
        {
            // Either size may be the larger: file data is padded for alignment, and memory may
            // have a zero-filled tail that the file does not store.
            uint32_t extent = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
            if (rva >= s.virtualAddress && rva - s.virtualAddress < extent)
            {
                size_t inSection = rva - s.virtualAddress;
                // An address in that tail belongs to the section but has no file bytes, so it
                // fails. With virtualAddress 0x1000, rawSize 0x200 and rva 0x11F0, 0x10 bytes
                // remain: a size of 0x20 is refused, while a size of 0x10 with rawOffset 0x400
                // gives offset 0x5F0.
                if (inSection > s.rawSize || s.rawSize - inSection < size ||
                    s.rawOffset > bytes_.size() || bytes_.size() - s.rawOffset < s.rawSize)
                {
                    return false;
                }
                at = s.rawOffset + inSection;
                return true;
            }
        }
        return false;
    }

    bool AsciiString(uint32_t rva, std::string &s) const
    {
        size_t at;
        if (!Offset(rva, 1, at))
        {
            return false;
        }
        s.clear();
        // Only the first byte was checked against the section; from there the scan is bounded by
        // the end of the file. Without a NUL it fails, and s keeps the partial text.
        for (; at < bytes_.size(); ++at)
        {
            if (bytes_[at] == 0)
            {
                return true;
            }
            s.push_back(static_cast<char>(bytes_[at]));
        }
        return false;
    }

    std::vector<Section> sections;

  private:
    const std::vector<uint8_t> &bytes_;
};

/* A directory entry's type, name or language: a number, or a counted UTF-16 string. */
bool ReadEntryName(const Image &image, size_t resourceBase, uint32_t field, res::NameOrId &out)
{
    out = res::NameOrId();
    // The top bit marks a string: 0x80000120 means a length-prefixed name 0x120 bytes past
    // resourceBase, where 0x00000120 is the number 0x120.
    if (!(field & 0x80000000u))
    {
        out.id = static_cast<uint16_t>(field);
        return true;
    }
    uint16_t length;
    size_t at = resourceBase + (field & 0x7FFFFFFFu);
    if (!image.U16(at, length))
    {
        return false;
    }
    for (uint16_t i = 0; i < length; ++i)
    {
        uint16_t c;
        if (!image.U16(at + 2 + 2 * i, c))
        {
            return false;
        }
        out.name.push_back(static_cast<char16_t>(c));
    }
    return true;
}

/* Walks the three levels of the resource directory: type, name, language. */
bool ReadResourceLevel(const Image &image, const std::vector<uint8_t> &bytes, size_t base,
                       size_t directory, int level, res::ResourceEntry &current,
                       std::vector<res::ResourceEntry> &out)
{
    uint16_t named, numbered;
    // The level limit ends the recursion even if a directory's offset leads back to itself.
    if (level > 2 || !image.U16(directory + 12, named) || !image.U16(directory + 14, numbered))
    {
        return false;
    }
    for (unsigned i = 0; i < unsigned(named) + numbered; ++i)
    {
        uint32_t nameField, target;
        size_t entry = directory + 16 + 8 * i;
        if (!image.U32(entry, nameField) || !image.U32(entry + 4, target))
        {
            return false;
        }
        res::NameOrId name;
        if (!ReadEntryName(image, base, nameField, name))
        {
            return false;
        }
        if (level == 0)
        {
            current.type = name;
        }
        else if (level == 1)
        {
            current.name = name;
        }
        else
        {
            current.language = name.id;
        }

        bool subdirectory = (target & 0x80000000u) != 0;
        // Levels 0 and 1 must lead to a directory and level 2 to data; a tree of any other depth
        // is refused.
        if (subdirectory != (level < 2))
        {
            return false;
        }
        if (subdirectory)
        {
            if (!ReadResourceLevel(image, bytes, base, base + (target & 0x7FFFFFFFu), level + 1,
                                   current, out))
            {
                return false;
            }
            continue;
        }
        uint32_t dataRva, dataSize;
        size_t dataAt;
        // target counts from the resource base, but the address stored there is relative to the
        // image and has to go through the sections.
        if (!image.U32(base + target, dataRva) || !image.U32(base + target + 4, dataSize) ||
            !image.Offset(dataRva, dataSize, dataAt))
        {
            return false;
        }
        current.data = bytes.data() + dataAt;
        current.size = dataSize;
        out.push_back(current);
    }
    return true;
}

} // namespace

bool ReadPeFile(const std::string &path, PeFile &out, std::string &error)
{
    out = PeFile();
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    out.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    Image image(out.bytes);

    uint16_t mz, sectionCount, optionalSize;
    uint32_t peOffset, signature;
    if (!image.U16(0, mz) || mz != 0x5A4D || !image.U32(0x3C, peOffset) ||
        !image.U32(peOffset, signature) || signature != 0x00004550)
    {
        error = path + " is not a Windows executable";
        return false;
    }
    const size_t coff = peOffset + 4;
    const size_t optional = coff + 20;
    uint32_t directoryCount;
    // The magic is checked before the field at 92 is read, as the 64-bit header is laid out
    // differently there. Imports are directory 1 and resources directory 2, hence at least 3
    // entries.
    if (!image.U16(coff, out.machine) || !image.U16(coff + 2, sectionCount) ||
        !image.U16(coff + 16, optionalSize) || !image.U16(optional, out.magic) ||
        out.magic != 0x10B || !image.U16(optional + 68, out.subsystem) ||
        !image.U32(optional + 92, directoryCount) || directoryCount < 3)
    {
        error = path + " has no 32-bit optional header with a resource directory";
        return false;
    }
    for (uint16_t i = 0; i < sectionCount; ++i)
    {
        size_t at = optional + optionalSize + 40 * i;
        Section s;
        if (!image.U32(at + 8, s.virtualSize) || !image.U32(at + 12, s.virtualAddress) ||
            !image.U32(at + 16, s.rawSize) || !image.U32(at + 20, s.rawOffset))
        {
            error = path + ": truncated section table";
            return false;
        }
        image.sections.push_back(s);
    }

    uint32_t importRva, resourceRva, resourceSize;
    size_t importAt, resourceAt;
    if (!image.U32(optional + 96 + 8, importRva) || !image.Offset(importRva, 20, importAt))
    {
        error = path + ": no import directory";
        return false;
    }
    // Descriptors are 20 bytes each with no count stored; one with a zero name address ends the
    // list.
    for (size_t at = importAt;; at += 20)
    {
        uint32_t nameRva;
        if (!image.U32(at + 12, nameRva))
        {
            error = path + ": truncated import directory";
            return false;
        }
        if (nameRva == 0)
        {
            break;
        }
        std::string name;
        if (!image.AsciiString(nameRva, name))
        {
            error = path + ": bad name in the import directory";
            return false;
        }
        out.imports.push_back(name);
    }

    if (!image.U32(optional + 96 + 16, resourceRva) ||
        !image.U32(optional + 96 + 20, resourceSize) || resourceSize < 16 ||
        !image.Offset(resourceRva, 16, resourceAt))
    {
        error = path + ": no resource section";
        return false;
    }
    res::ResourceEntry current;
    if (!ReadResourceLevel(image, out.bytes, resourceAt, resourceAt, 0, current, out.resources))
    {
        error = path + ": malformed resource directory";
        return false;
    }
    return true;
}
