/*
 * Holds the fixed table of CAD versions and builds the registry path of the plug-in for a row.
 * Callers get a view of the table, not a copy.
 */
#include "platform/CadVersions.h"

#include <array>

namespace {

// Values follow the member order of CAcadVersionRow: both texts, the product key, then the 64-bit
// and 32-bit files. The size must match the number of rows: too many do not compile, and too few
// leave blank rows at the end. The leading space belongs to each text, so a comparison has to
// include it.
constexpr std::array<CAcadVersionRow, 13> kTable = {{
    {" AutoCAD2007英改简版", " AutoCAD2007英改简版", "SOFTWARE\\Autodesk\\AutoCAD\\R17.0\\ACAD-5001:409",
     "vtn0823x86.arx", "vtn0823x86.arx"},
    {" AutoCAD2007简体中文版", " AutoCAD2007简体中文版",
     "SOFTWARE\\Autodesk\\AutoCAD\\R17.0\\ACAD-5001:804", "vtn0823x86.arx", "vtn0823x86.arx"},
    {" AutoCAD2008英改简版", " AutoCAD2008英改简版", "SOFTWARE\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:409",
     "vtn0823x86.arx", "vtn0823x86.arx"},
    {" AutoCAD2008简体中文版", " AutoCAD2008简体中文版",
     "SOFTWARE\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804", "vtn0823x86.arx", "vtn0823x86.arx"},
    {" AutoCAD2009英改简版", " AutoCAD2009英改简版", "SOFTWARE\\Autodesk\\AutoCAD\\R17.2\\ACAD-7001:409",
     "vtn0823x86.arx", "vtn0823x86.arx"},
    {" AutoCAD2009简体中文版", " AutoCAD2009简体中文版",
     "SOFTWARE\\Autodesk\\AutoCAD\\R17.2\\ACAD-7001:804", "vtn0823x86.arx", "vtn0823x86.arx"},
    {" AutoCAD2010简体中文版(64位)", " AutoCAD2010简体中文版(32位)",
     "SOFTWARE\\Autodesk\\AutoCAD\\R18.0\\ACAD-8001:804", "vtn1023x64.arx", "vtn1023x86.arx"},
    {" AutoCAD2011简体中文版(64位)", " AutoCAD2011简体中文版(32位)",
     "SOFTWARE\\Autodesk\\AutoCAD\\R18.1\\ACAD-9001:804", "vtn1023x64.arx", "vtn1023x86.arx"},
    {" AutoCAD2012简体中文版(64位)", " AutoCAD2012简体中文版(32位)",
     "SOFTWARE\\Autodesk\\AutoCAD\\R18.2\\ACAD-A001:804", "vtn1023x64.arx", "vtn1023x86.arx"},
    {" AutoCAD2013简体中文版(64位)", " AutoCAD2013简体中文版(32位)",
     "SOFTWARE\\Autodesk\\AutoCAD\\R19.0\\ACAD-B001:804", "vtn1423x64.arx", "vtn1423x86.arx"},
    {" AutoCAD2014简体中文版(64位)", " AutoCAD2014简体中文版(32位)",
     "SOFTWARE\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804", "vtn1423x64.arx", "vtn1423x86.arx"},
    {" AutoCAD2015简体中文版", " AutoCAD2015简体中文版",
     "SOFTWARE\\Autodesk\\AutoCAD\\R20.0\\ACAD-E001:804", "", ""},
    {" AutoCAD2016简体中文版", " AutoCAD2016简体中文版",
     "SOFTWARE\\Autodesk\\AutoCAD\\R20.1\\ACAD-F001:804", "", ""},
}};

}  // namespace

std::string CAcadVersionRow::AppKey() const
{
    // A key ending in R17.0\ACAD-5001:409 gives R17.0\ACAD-5001:409\Applications\Veltrin. The view
    // is copied into a string first because the result needs its own storage.
    return std::string(productKey) + "\\Applications\\Veltrin";
}

// The table has static storage, so the span stays valid for the whole run.
std::span<const CAcadVersionRow> AcadVersionTable() { return kTable; }
