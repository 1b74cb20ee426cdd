/*
 * The in-place sort of a list box's items.
 *
 * The list box is the only store of names: there is no array to sort and
 * write back. Items are read out of the control one at a time, compared,
 * and moved by deleting an item and inserting its text again one place
 * nearer the top.
 */

#include <windows.h>
#include <string.h>
#include "ranquil.h"

/* A name of at most 49 bytes and its terminator. */
#define NAME_BUFFER 50

void SortList(HWND hDlg, int idList, BOOL bCaseInsensitive, BOOL bDescendingOrder)
{
    char buffer1[NAME_BUFFER]; /* the carried item, moved along the list by a pass */
    char buffer2[NAME_BUFFER]; /* the item that the carried one is compared with */
    int nItems;
    int i;
    int j;
    int bSwap;

    nItems = (int)SendDlgItemMessageA(hDlg, idList, LB_GETCOUNT, 0, 0);

    /* One pass for each item; a pass carries the last in order to index i - 1. */
    i = nItems;
    while (i > 0)
    {
        SendDlgItemMessageA(hDlg, idList, LB_GETTEXT, 0, (LPARAM)buffer1);
        for (j = 1; j < i; j++)
        {
            SendDlgItemMessageA(hDlg, idList, LB_GETTEXT, j, (LPARAM)buffer2);

            if (bCaseInsensitive)
            {
                bSwap = lstrcmpiA(buffer1, buffer2) > 0;
            }
            else
            {
                bSwap = strcmp(buffer1, buffer2) > 0;
            }
            if (bDescendingOrder)
            {
                bSwap = !bSwap;
            }

            if (bSwap)
            {
                /* The compared item moves up; the carried one now stands at j. */
                SendDlgItemMessageA(hDlg, idList, LB_DELETESTRING, j, 0);
                SendDlgItemMessageA(hDlg, idList, LB_INSERTSTRING, j - 1, (LPARAM)buffer2);
            }
            else
            {
                /* The compared item is carried on from here. */
                lstrcpyA(buffer1, buffer2);
            }
        }
        i--;
    }
}
