/* The program's sources as built in, and what the trace reads from them. */

#ifndef RANQUIL_PROGRAM_SOURCE_INDEX_H
#define RANQUIL_PROGRAM_SOURCE_INDEX_H

#include "core/trace.h"
#include "program_sources.h"

#include <string>
#include <vector>

/* The files of src/ as they were when the program was built. */
const std::vector<ProgramSource> &ProgramSources();

/* The dialog procedures that a source file defines, by their textbook form:
 *
 *     INT_PTR CALLBACK NameDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
 *     {
 *         switch (msg)
 *         {
 *         case WM_COMMAND:
 *             switch (LOWORD(wParam))
 *             {
 *             case IDC_ADD:
 *
 * each with the line of its head and the cases of its dispatch on the
 * message and, within a message's case, on the command's identifier. */
struct FoundProcedure
{
    std::string name;
    core::ProcedureSource source;
};
std::vector<FoundProcedure> FindProcedures(const char *file, const std::string &text);

#endif
