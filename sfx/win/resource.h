#pragma once
// Resource identifiers shared by Module.rc and the code.
#define IDI_MODULE 101

#define IDD_PATH 200
#define IDD_PROGRESS 201

#define IDC_PROMPT 1001
#define IDC_PATH 1002
#define IDC_BROWSE 1003
#define IDC_LOGO 1004
#define IDC_TEXT 1005
#define IDC_FILE 1006
#define IDC_BAR 1007
#define IDC_PERCENT 1008
