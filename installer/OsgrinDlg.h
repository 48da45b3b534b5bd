#pragma once
// The installer's dialog "安装与卸载" and its about box. The work is done by COsgrin.

#include <QDialog>

class COsgrin;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class COsgrinDlg : public QDialog
{
    Q_OBJECT
public:
    explicit COsgrinDlg(COsgrin& core, QWidget* parent = nullptr);

    QComboBox* Versions() const { return m_Versions; }
    QLabel* VersionLabel() const { return m_VersionLabel; }

public slots:
    void OnInstall();
    void OnUninstall();
    void OnCreateShortcut();
    void OnSetAssociation();
    void OnRemoveAssociation();
    void OnCheckLatestVersion();
    void OnAbout();

private:
    void OnInitDialog();
    // Places `w` at a rectangle given in dialog units.
    void Place(QWidget* w, int x, int y, int cx, int cy) const;
    QPushButton* AddButton(const char* name, const char* text, int x, int y, int cx, int cy);

    COsgrin& m_Core;
    double m_UnitX = 1.5;  // pixels per horizontal dialog unit
    double m_UnitY = 1.75;
    QPlainTextEdit* m_Usage = nullptr;
    QComboBox* m_Versions = nullptr;
    QLabel* m_VersionLabel = nullptr;
};

// Qt's own texts (the buttons of the message boxes) in Chinese: installs Qt's Chinese
// translation in the application, once. False when it cannot be loaded.
bool InstallQtTranslation();

class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
