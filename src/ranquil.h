/* The functions and the one global that the program's modules share. */

#ifndef RANQUIL_H
#define RANQUIL_H

#include <windows.h>

/* The module instance handle, set once by WinMain. */
extern HINSTANCE hInstance;

/* main_dialog.cpp */
INT_PTR CALLBACK MainDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

/* about_box.cpp */
INT_PTR CALLBACK AboutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void ShowAboutBox(HWND hDlg);

/* sort_list.cpp */
void SortList(HWND hDlg, int idList, BOOL bCaseInsensitive, BOOL bDescendingOrder);

#endif
