#pragma once
// The palette's help page: a short guide to the data page.

#include <QWidget>

#include <string>

class QPlainTextEdit;

namespace quillet {

// The help text as the page shows it, lines ended by "\r\n".
const std::string& HelpText();

class CReadDlg : public QWidget
{
    Q_OBJECT
public:
    explicit CReadDlg(QWidget* parent = nullptr);
    ~CReadDlg() override;

    QPlainTextEdit* TextEdit() const { return m_Edit; }

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QPlainTextEdit* m_Edit = nullptr;  // edit 123
};

}  // namespace quillet
