#pragma once
// The about box and the latest-version query.

#include <optional>
#include <string>
#include <string_view>

#include <QDialog>

class QLabel;
class QPushButton;
class CHttpGet;

// The version text of one chunk of the version page: from the first "V" to before the
// next "_", when the chunk holds "边坡计算" after its first character. nullopt otherwise.
std::optional<std::string> FindVersionInChunk(std::string_view chunk);
// Reads the version page in 1024-byte chunks and gives the new text of the version line:
// "最新版本：..." when found, "未联网成功" when the page cannot be read, nullopt when no
// chunk holds the version.
std::optional<std::string> QueryLatestVersion(CHttpGet& http, const std::string& host);

class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Runs the query on a worker; the answer comes back to the version line.
    void OnQuery();
    bool IsQuerying() const { return m_bQuerying; }

    QLabel* m_pTitle;  // 1001
    QLabel* m_pBuild;
    QLabel* m_pVersion;     // 1030
    QPushButton* m_pQuery;  // 1011
    QPushButton* m_pOk;

signals:
    void queryFinished();

private:
    void OnQueryDone(std::optional<std::string> text);
    bool m_bQuerying = false;
};
