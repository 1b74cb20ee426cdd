/*
 * The program's entry and its main dialog.
 *
 * The dialog keeps no data of its own: the list box is the only store of
 * names, and the sort options live in the check states of the radio buttons
 * and the check box, which are read only when the user sorts.
 */

#include <windows.h>
#include "resource_ids.h"
#include "ranquil.h"

/* The module instance handle, the program's one global. */
HINSTANCE hInstance;

/* The most characters that a name may have; a name buffer adds a terminator. */
#define MAX_NAME 49

int WINAPI WinMain(HINSTANCE hInst, HINSTANCE hPrevInst, LPSTR lpCmdLine, int nCmdShow)
{
    UNREFERENCED_PARAMETER(hPrevInst);
    UNREFERENCED_PARAMETER(lpCmdLine);
    UNREFERENCED_PARAMETER(nCmdShow);

    hInstance = hInst;
    DialogBoxParamA(hInstance, MAKEINTRESOURCE(IDD_MAIN), NULL, MainDlgProc, 0);
    return 1;
}

INT_PTR CALLBACK MainDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    char szName[MAX_NAME + 1];
    int len;
    int i;
    int answer;
    BOOL bCaseInsensitive;
    BOOL bDescendingOrder;

    UNREFERENCED_PARAMETER(lParam);

    switch (msg)
    {
    case WM_INITDIALOG:
        EnableWindow(GetDlgItem(hDlg, IDC_ADD), FALSE);
        EnableWindow(GetDlgItem(hDlg, IDC_SORT), FALSE);
        CheckRadioButton(hDlg, IDC_ASCENDING, IDC_DESCENDING, IDC_ASCENDING);
        CheckDlgButton(hDlg, IDC_CASEINSENSITIVE, BST_CHECKED);
        /* No more than the Add command can read, so that no typed character is lost. */
        SendDlgItemMessageA(hDlg, IDC_NAME, EM_LIMITTEXT, MAX_NAME, 0);
        return TRUE; /* the dialog manager focuses the first tab stop, the edit box */

    case WM_COMMAND:
        switch (LOWORD(wParam))
        {
        case IDC_NAME:
            /* The Add button is enabled exactly while the edit box holds a character. */
            if (HIWORD(wParam) == EN_UPDATE)
            {
                len = (int)SendDlgItemMessageA(hDlg, IDC_NAME, EM_LINELENGTH, 0, 0);
                EnableWindow(GetDlgItem(hDlg, IDC_ADD), len);
            }
            break;

        case IDC_ADD:
            GetDlgItemTextA(hDlg, IDC_NAME, szName, sizeof(szName));
            SendDlgItemMessageA(hDlg, IDC_LIST, LB_ADDSTRING, 0, (LPARAM)szName);
            SetDlgItemTextA(hDlg, IDC_NAME, NULL); /* its EN_UPDATE disables Add again */
            SetFocus(GetDlgItem(hDlg, IDC_NAME));
            EnableWindow(GetDlgItem(hDlg, IDC_SORT), TRUE);
            break;

        case IDC_LIST:
            if (HIWORD(wParam) == LBN_DBLCLK)
            {
                i = (int)SendDlgItemMessageA(hDlg, IDC_LIST, LB_GETCURSEL, 0, 0);
                if (i < 0)
                {
                    break; /* nothing is selected */
                }
                if (MessageBoxA(hDlg, "Do you want to delete this item", "Confirm",
                                MB_YESNO | MB_ICONQUESTION) == IDYES)
                {
                    SendDlgItemMessageA(hDlg, IDC_LIST, LB_DELETESTRING, i, 0);
                }
            }
            break;

        case IDC_SORT:
            bCaseInsensitive = IsDlgButtonChecked(hDlg, IDC_CASEINSENSITIVE);
            bDescendingOrder = IsDlgButtonChecked(hDlg, IDC_DESCENDING);
            SortList(hDlg, IDC_LIST, bCaseInsensitive, bDescendingOrder);
            break;

        case IDCANCEL:
            /* Escape, the close box and Alt+F4 all ask first. */
            answer = MessageBoxA(hDlg, "Do you really want to quit?", "Confirm",
                                 MB_YESNO | MB_ICONQUESTION);
            if (answer == IDYES)
            {
                EndDialog(hDlg, 0);
            }
            break;

        case IDM_QUIT:
            EndDialog(hDlg, 1);
            break;

        case IDM_ABOUT:
            ShowAboutBox(hDlg);
            break;
        }
        return TRUE; /* every command counts as handled */

    case WM_DESTROY:
        return TRUE;

    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        /* The dialog, its group boxes, radio buttons and check box on light grey. */
        SetBkColor((HDC)wParam, RGB(192, 192, 192));
        return (INT_PTR)GetStockObject(LTGRAY_BRUSH);
    }
    return FALSE;
}
