#pragma once
// The start page's document: no file, never modified.

#include <string>

#include "model/MorvastDoc.h"

class CStartDoc : public CDocument
{
public:
    CStartDoc() = default;
    bool OnNewDocument() override;
    const std::string& GetTitle() const { return m_strTitle; }

private:
    std::string m_strTitle;
};
