/*
 * The version resource: a tree of blocks, each with a key, a value and
 * children (VS_VERSIONINFO, StringFileInfo, string tables, strings,
 * VarFileInfo), and the fixed part at its root.
 */

#ifndef RANQUIL_VERSION_BLOCK_H
#define RANQUIL_VERSION_BLOCK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace res
{

struct VersionBlock
{
    std::u16string key;
    uint16_t type = 0;          /* 1: the value is text, 0: binary */
    std::vector<uint8_t> value; /* as stored; text without its terminator */
    std::vector<VersionBlock> children;

    std::u16string Text() const;
    const VersionBlock *Child(const std::u16string &childKey) const;
};

/* VS_FIXEDFILEINFO, thirteen 32-bit fields. */
struct FixedFileInfo
{
    uint32_t signature, structVersion, fileVersionMS, fileVersionLS, productVersionMS,
        productVersionLS, fileFlagsMask, fileFlags, fileOS, fileType, fileSubtype, fileDateMS,
        fileDateLS;
};

bool ParseVersionBlock(const uint8_t *data, size_t size, VersionBlock &out);
bool ReadFixedFileInfo(const VersionBlock &root, FixedFileInfo &out);

/* A text of the first string table under StringFileInfo ("ProductName",
 * "ProductVersion", ...); empty when there is none. */
std::u16string VersionString(const VersionBlock &root, const std::u16string &key);

} // namespace res

#endif
