/*
 * Turns a status code into its line for the output log through one switch without state.
 */
#include "engine/ErrorText.h"

std::string GetErrorText(int32_t code)
{
    // Codes 109 and 120 have no case either and reach the default.
    switch (code) {
    case 102: return ">>错误：版本错误";
    case 103: return ">>错误：读文件错误";
    case 104: return ">>错误：数据点数超数组";
    case 105: return ">>错误：岩土层界线相交叉";
    case 106: return ">>错误：没有坡面线数据";
    case 107: return ">>错误：滑面数据不完整";
    case 108: return ">>错误：没有岩土层线数据";
    case 110: return ">>错误：滑面超出岩土层范围";
    case 111: return ">>错误：滑面高于坡面";
    case 112: return ">>错误：计算失败";
    case 113: return ">>错误：坡面与圆弧没有交点";
    case 114: return ">>错误：找不到dll文件";
    case 115: return ">>错误：岩土层数据不连续";
    case 116: return ">>错误：边坡数据不完整";
    case 117: return ">>错误：岩土层数据超坡面的界线";
    case 118: return ">>错误：缺少圆弧剪出口或剪出口数据";
    case 119: return ">>错误：圆弧剪出口或剪出口数据超界";
    // CheckInputValues has already logged the refused field, so this text can stay general.
    case 121: return ">>错误：模型数据无效，请修改后重新检查";
    default: return ">>错误：未知错误";
    }
}
