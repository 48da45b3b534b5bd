#pragma once
// The dialog of the command "ap": the loaded plug-ins, loading a file and unloading one.

#include <QDialog>

class QListWidget;
class QPushButton;

namespace cadhost::qt {

class HostWindow;

class AppLoadDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AppLoadDialog(HostWindow& window);
    // Lists the loaded plug-ins again; the window calls it after each load and unload.
    void Refresh();
    // Asks for a plug-in file (through the prompts) and loads it.
    void OnLoad();
    // Unloads the selected plug-in.
    void OnUnload();

    QListWidget* List() const { return m_List; }
    QPushButton* LoadButton() const { return m_Load; }
    QPushButton* UnloadButton() const { return m_Unload; }

private:
    HostWindow& m_Window;
    QListWidget* m_List = nullptr;
    QPushButton* m_Load = nullptr;
    QPushButton* m_Unload = nullptr;
    QString m_LastFolder;  // of the plug-in last chosen
};

}  // namespace cadhost::qt
