#pragma once
// Resource, command and control IDs of the program, with their texts.

#include <string>

// Strings, menus, icons, templates.
#define IDP_OLE_INIT_FAILED 100
#define IDD_ABOUTBOX 100
#define IDR_POPUP_EDIT 119
#define ID_STATUSBAR_PANE1 120
#define ID_STATUSBAR_PANE2 121
#define IDR_MAINFRAME 128
#define IDR_MorvastTYPE 130
#define ID_WINDOW_MANAGER 131
#define IDR_StartTYPE 132
#define ID_VIEW_INFOVIEW 133
#define ID_PROPERTIES 135
#define IDC_ZOOMIN 141
#define IDC_ZOOMOUT 143
#define IDC_PAN 144
#define ID_VIEW_OUTPUTWND 149
#define IDS_INFO_VIEW 155
#define IDS_OUTPUT_WND 157
#define IDI_INFO_VIEW 161
#define IDI_INFO_VIEW_HC 162
#define IDI_OUTPUT_WND 165
#define IDI_OUTPUT_WND_HC 166
#define IDR_PROPERTIES 169
#define IDR_PROPERTIES_HC 170
#define IDR_POPUP_EXPLORER 174
#define IDB_INFO_VIEW 175
#define IDB_INFO_VIEW_24 176
#define IDR_MENU_IMAGES 179
#define IDB_MENU_IMAGES_24 180
#define IDS_EXPLORER 305
#define IDS_EDIT_MENU 306
#define IDR_RIBBON 307
#define AFX_IDS_APP_TITLE 57344

// Dialog resources of the data-entry and result dialogs.
#define IDD_SETTING 130
#define IDD_GROUND 135
#define IDD_SOIL 136
#define IDD_SURFACE 137
#define IDD_SOILINFO 138
#define IDD_WATER 139
#define IDD_SEARCH 140
#define IDD_PNTLOAD 141
#define IDD_DISTLOAD 142
#define IDD_ANCHOR 143
#define IDD_DRAWOUT 153
#define IDD_DISPSURF 313

// Controls.
#define IDC_INFO_TREE 4
#define IDC_OUTPUT_TABS 11
#define IDC_OUTPUT_LOG 22
#define IDC_OUTPUT_SLICES 33
#define IDC_OUTPUT_ANCHORS 44
#define IDC_STATIC_TITLE 1001
#define IDC_BUTTON_QUERY 1011
#define IDC_STATIC_VERSION 1030

// Private notifications of the grids.
#define NMX_RESULTROWCLICK 1324
#define NMX_ENDCELLEDIT 2024

// Visual styles.
#define ID_VIEW_APPLOOK_WIN_2000 205
#define ID_VIEW_APPLOOK_OFF_XP 206
#define ID_VIEW_APPLOOK_WIN_XP 207
#define ID_VIEW_APPLOOK_OFF_2003 208
#define ID_VIEW_APPLOOK_VS_2005 209
#define ID_VIEW_APPLOOK_VS_2008 210
#define ID_VIEW_APPLOOK_OFF_2007_BLUE 215
#define ID_VIEW_APPLOOK_OFF_2007_BLACK 216
#define ID_VIEW_APPLOOK_OFF_2007_SILVER 217
#define ID_VIEW_APPLOOK_OFF_2007_AQUA 218
#define ID_VIEW_APPLOOK_WINDOWS_7 219

// Program commands.
#define ID_VIEW_ZOOMALL 32771
#define ID_VIEW_ZOOMIN 32772
#define ID_VIEW_ZOOMPAN 32773
#define ID_VIEW_ZOOMOUT 32774
#define ID_SET_PROJ 32775
#define ID_SET_SKETCH 32776
#define ID_SET_CHECK 32777
#define ID_ANALYSE_CALC 32778
#define ID_DATA_IN 32779
#define ID_DATA_SOILINFO 32780
#define ID_DATA_GROUND 32781
#define ID_DATA_SOIL 32782
#define ID_DATA_WATER 32783
#define ID_DATA_PNTLOAD 32784
#define ID_DATA_DISTLOAD 32785
#define ID_DATA_ANCHOR 32786
#define ID_DATA_SURFACE 32787
#define ID_QUERY_STATUS 32788
#define ID_QUERY_LIST 32789
#define ID_QUERY_DRAWOUT 32790
#define ID_QUERY_DATAOUT 32791
#define ID_WINDOW_PANE 32812
#define ID_ANALYSE_STOP 32818
#define ID_WINDOW_OUTPUT 32819
#define ID_QUERY_POINT 32822
#define ID_QUERY_SURFACE 32824

// Framework commands.
#define ID_FILE_NEW 57600
#define ID_FILE_OPEN 57601
#define ID_FILE_CLOSE 57602
#define ID_FILE_SAVE 57603
#define ID_FILE_SAVE_AS 57604
#define ID_FILE_PRINT_SETUP 57606
#define ID_FILE_PRINT 57607
#define ID_FILE_PRINT_DIRECT 57608
#define ID_FILE_PRINT_PREVIEW 57609
#define ID_FILE_MRU_FILE1 57616  // to ID_FILE_MRU_FILE1 + 5
#define ID_EDIT_CLEAR 57632
#define ID_EDIT_COPY 57634
#define ID_EDIT_CUT 57635
#define ID_EDIT_PASTE 57637
#define ID_EDIT_UNDO 57643
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665
#define ID_NEXT_PANE 57680
#define ID_PREV_PANE 57681

// Number of recent files kept in the profile.
constexpr int kMruCount = 6;

// The string table: the text of a string resource, or of a command's prompt
// ("status-bar prompt\ntooltip"). Empty for an unknown ID.
std::string LoadResString(unsigned id);
// The status-bar prompt and the tooltip of a command (the two halves of its string).
std::string CommandPrompt(unsigned id);
std::string CommandTooltip(unsigned id);
