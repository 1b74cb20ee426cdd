#include "program_names.h"

#include "core/trace.h"
#include "ranquil.h"
#include "resource_ids.h"

void InstallProgramNames()
{
#define IDENTIFIER(kind, name) core::NameIdentifier(core::NameKind::kind, name, #name);
#include "program_identifiers.inc"
#undef IDENTIFIER
    core::NameProcedure(MainDlgProc, "MainDlgProc");
    core::NameProcedure(AboutDlgProc, "AboutDlgProc");
}

std::vector<const char *> ProgramControlNames()
{
    std::vector<const char *> names;
#define IDENTIFIER(kind, name)                                                                     \
    if (core::NameKind::kind == core::NameKind::Control)                                           \
    {                                                                                              \
        names.push_back(#name);                                                                    \
    }
#include "program_identifiers.inc"
#undef IDENTIFIER
    return names;
}
