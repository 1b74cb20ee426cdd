/*
 * A small reader of 32-bit Windows executables, enough to check what the
 * Windows build produced: the headers, the imported libraries and every
 * resource of the resource section with its language.
 */

#ifndef RANQUIL_TESTS_PE_FILE_H
#define RANQUIL_TESTS_PE_FILE_H

#include "resources.h"

#include <cstdint>
#include <string>
#include <vector>

struct PeFile
{
    std::vector<uint8_t> bytes;
    uint16_t machine = 0;   /* 0x14C: i386 */
    uint16_t magic = 0;     /* 0x10B: PE32 */
    uint16_t subsystem = 0; /* 2: the graphical interface */
    std::vector<std::string> imports;
    std::vector<res::ResourceEntry> resources; /* type, name, language; data points into bytes */
};

/* Reads and checks the file; on failure, error says what is wrong. */
bool ReadPeFile(const std::string &path, PeFile &out, std::string &error);

#endif
