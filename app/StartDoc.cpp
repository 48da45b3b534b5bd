/*
 * Titles the start page's document once the base class accepts it.
 */
#include "app/StartDoc.h"

bool CStartDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    m_strTitle = "起始页";
    return true;
}
