/*
 * The About box and the menu command that opens it.
 *
 * The box takes the platform's default dialog colours: it answers no colour
 * message, so the main dialog's light grey does not reach it.
 */

#include <windows.h>
#include "resource_ids.h"
#include "ranquil.h"

/* The About command: a new box each time, owned by the main dialog. */
void ShowAboutBox(HWND hDlg)
{
    DialogBoxParamA(hInstance, MAKEINTRESOURCE(IDD_ABOUT), hDlg, AboutDlgProc, 0);
}

INT_PTR CALLBACK AboutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    UNREFERENCED_PARAMETER(lParam);

    switch (msg)
    {
    case WM_INITDIALOG:
        return TRUE; /* the focus goes to the OK button */

    case WM_COMMAND:
        switch (LOWORD(wParam))
        {
        case IDOK:
        case IDCANCEL:
            /* OK, Escape and every way of closing the box end it alike. */
            EndDialog(hDlg, 1);
            break;
        }
        return TRUE;
    }
    return FALSE;
}
