/* Resource and control identifiers, shared by the code and the resource script. */

#ifndef RESOURCE_IDS_H
#define RESOURCE_IDS_H

/* Dialog templates */
#define IDD_MAIN 100
#define IDD_ABOUT 101

/* Menu and icon */
#define IDR_MAINMENU 100
#define IDI_APPICON 100

/* Controls of the main dialog */
#define IDC_NAME 100
#define IDC_ADD 101
#define IDC_LIST 102
#define IDC_SORT 103
#define IDC_ASCENDING 105
#define IDC_DESCENDING 106
#define IDC_CASEINSENSITIVE 107

/* Menu commands */
#define IDM_ABOUT 1001
#define IDM_QUIT 1009

#endif
