/*
 * Registers the program's identifiers and dialog procedures with the trace, then matches the
 * procedures found in the built-in sources by name to tell the trace where each one stands.
 */
#include "program_names.h"

#include "core/trace.h"
#include "ranquil.h"
#include "resource_ids.h"
#include "source_index.h"

void InstallProgramNames()
{
// The # operator keeps the identifier's spelling even where the name is itself a macro, while the
// plain argument gives its value.
#define IDENTIFIER(kind, name) core::NameIdentifier(core::NameKind::kind, name, #name);
#include "program_identifiers.inc"
#undef IDENTIFIER
    const struct
    {
        DLGPROC procedure;
        const char *name;
    } procedures[] = {{MainDlgProc, "MainDlgProc"}, {AboutDlgProc, "AboutDlgProc"}};
    for (const auto &p : procedures)
    {
        core::NameProcedure(p.procedure, p.name);
    }
    /* Their places, from the sources as built. */
    static bool placed = false;
    // Names are registered on each call, but the sources are scanned on the first call alone.
    if (placed)
    {
        return;
    }
    placed = true;
    for (const ProgramSource &file : ProgramSources())
    {
        for (const FoundProcedure &found : FindProcedures(file.name, file.text))
        {
            for (const auto &p : procedures)
            {
                if (found.name == p.name)
                {
                    core::PlaceProcedure(p.procedure, found.source);
                }
            }
        }
    }
}

std::vector<const char *> ProgramControlNames()
{
    std::vector<const char *> names;
// Both kinds in this test are constants, so each entry's outcome is fixed when compiling. The
// pointers are to string literals and stay valid.
#define IDENTIFIER(kind, name)                                                                     \
    if (core::NameKind::kind == core::NameKind::Control)                                           \
    {                                                                                              \
        names.push_back(#name);                                                                    \
    }
#include "program_identifiers.inc"
#undef IDENTIFIER
    return names;
}
