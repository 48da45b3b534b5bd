/*
 * Looks up the program's user-interface texts by numeric ID in one constant table. A command's
 * entry holds its status-bar prompt and its tooltip joined by a line feed; both command accessors
 * go through Half, which fetches the entry with LoadResString and cuts it. An unknown ID gives
 * empty text instead of an error.
 */
#include "app/Resource.h"

#include <map>

namespace {

// The key is the bare number, and different kinds of resource share numbers: IDD_ABOUTBOX is 100
// like IDP_OLE_INIT_FAILED, so asking for it returns the OLE message. Of two entries with equal
// numbers the map keeps the first and drops the other silently.
const std::map<unsigned, const char*>& StringTable()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::map<unsigned, const char*> table = {
        {IDP_OLE_INIT_FAILED, "OLE 初始化失败。请确保 OLE 库是正确的版本。"},
        {IDR_MAINFRAME, "Veltrin2.2"},
        {IDR_MorvastTYPE,
         "\nVeltrin\nVeltrin\nVeltrin文件(*.vlt)\n.vlt\nVeltrin.Document\nVeltrin.Document"},
        {ID_WINDOW_MANAGER, "窗口(&W)..."},
        {IDR_StartTYPE, "\nVeltrin\nVeltrin\n\n\nVeltrin.Document\nVeltrin.Document"},
        {IDS_INFO_VIEW, "边坡信息"},
        {IDS_OUTPUT_WND, "输出窗口"},
        {IDS_EXPLORER, "资源管理器"},
        {IDS_EDIT_MENU, "编辑"},
        {AFX_IDS_APP_TITLE, "Veltrin"},
        // Program commands: prompt, then tooltip.
        {ID_WINDOW_PANE, "显示信息栏\n信息栏"},
        {ID_WINDOW_OUTPUT, "显示输出栏\n输出栏"},
        {ID_SET_PROJ, "工程设置\n工程设置"},
        {ID_DATA_IN, "CAD数据导入\n导入"},
        {ID_DATA_SOILINFO, "修改岩土层属性\n岩土层"},
        {ID_DATA_GROUND, "修改坡面线\n坡面线"},
        {ID_DATA_SOIL, "修改地层线\n地层线"},
        {ID_DATA_WATER, "修改水位线\n水位线"},
        {ID_DATA_PNTLOAD, "修改点荷载\n点荷载"},
        {ID_DATA_DISTLOAD, "修改线荷载\n线荷载"},
        {ID_DATA_ANCHOR, "锚杆\n锚杆"},
        {ID_DATA_SURFACE, "修改滑面设置\n滑面"},
        {ID_SET_SKETCH, "返回草图状态\n草图"},
        {ID_SET_CHECK, "数据错误检查\n检查"},
        {ID_ANALYSE_CALC, "开始计算\n计算"},
        {ID_ANALYSE_STOP, "停止计算\n停止"},
        {ID_QUERY_STATUS, "计算与查询之间状态切换\n计算/查询"},
        {ID_QUERY_LIST, "显示各条块详细信息\n条块信息"},
        {ID_QUERY_POINT, "查询各个圆心稳定系数\n各个圆心"},
        {ID_QUERY_SURFACE, "显示所有滑面\n所有滑面"},
        {ID_QUERY_DRAWOUT, "导出图形到CAD\n图形"},
        {ID_QUERY_DATAOUT, "导出计算书到EXCEL表格\n计算书"},
        {ID_VIEW_ZOOMALL, "显示全部图形\n全部"},
        {ID_VIEW_ZOOMIN, "图形放大\n放大"},
        {ID_VIEW_ZOOMOUT, "图形缩小\n缩小"},
        {ID_VIEW_ZOOMPAN, "图形移动\n移动"},
        // Framework commands.
        {ID_FILE_NEW, "创建新文档\n新建"},
        {ID_FILE_OPEN, "打开现有文档\n打开"},
        {ID_FILE_CLOSE, "关闭活动文档\n关闭"},
        {ID_FILE_SAVE, "保存活动文档\n保存"},
        {ID_FILE_SAVE_AS, "用新名称保存活动文档\n另存为"},
        {ID_FILE_PRINT_SETUP, "更改打印机选项和打印选项\n打印设置"},
        {ID_FILE_PRINT, "打印活动文档\n打印"},
        {ID_FILE_PRINT_DIRECT, "使用当前选项直接打印活动文档\n快速打印"},
        {ID_FILE_PRINT_PREVIEW, "显示整页\n打印预览"},
        {ID_APP_ABOUT, "显示程序信息、版本号和版权信息\n关于"},
        {ID_APP_EXIT, "退出应用程序；提示保存文档\n退出"},
        {ID_EDIT_CUT, "剪切所选内容，将其放入剪贴板\n剪切"},
        {ID_EDIT_COPY, "复制所选内容，将其放入剪贴板\n复制"},
        {ID_EDIT_PASTE, "插入剪贴板内容\n粘贴"},
        {ID_EDIT_UNDO, "撤消上一操作\n撤消"},
        {ID_NEXT_PANE, "切换到下一个窗格\n下一窗格"},
        {ID_PREV_PANE, "切换回上一个窗格\n上一窗格"},
        {ID_PROPERTIES, "属性\n属性"},
    };
    return table;
}

// Splits at the first line feed: "显示信息栏\n信息栏" gives "显示信息栏" as the first half and "信息栏" as the
// second.
std::string Half(unsigned id, bool second)
{
    std::string s = LoadResString(id);
    const auto nl = s.find('\n');
    // Without a line feed the whole text is the prompt and the tooltip is empty.
    if (nl == std::string::npos)
        return second ? std::string() : s;
    // Later line feeds stay in the second half; IDR_MorvastTYPE starts with one, so its first half
    // is empty.
    return second ? s.substr(nl + 1) : s.substr(0, nl);
}

}  // namespace

std::string LoadResString(unsigned id)
{
    const auto& table = StringTable();
    const auto it = table.find(id);
    return it == table.end() ? std::string() : std::string(it->second);
}

std::string CommandPrompt(unsigned id) { return Half(id, false); }
std::string CommandTooltip(unsigned id) { return Half(id, true); }
