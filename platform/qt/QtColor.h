/*
 * Copies red, green and blue across; the alpha of a QColor is lost.
 */
#pragma once
// COLORREF <-> QColor.

#include <QColor>

#include "platform/Color.h"

inline QColor ColorRefToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF QColorToColorRef(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
