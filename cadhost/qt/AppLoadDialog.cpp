/*
 * Shows the loaded plug-ins and passes load and unload requests to the window. The dialog holds no
 * state about plug-ins: Refresh reads the paths from the window's loader, and the window calls
 * Refresh after it has loaded or unloaded a file, so the buttons' handlers do not touch the list
 * themselves.
 */
#include "cadhost/qt/AppLoadDialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "cadhost/qt/HostWindow.h"
#include "platform/Prompts.h"

namespace cadhost::qt {

AppLoadDialog::AppLoadDialog(HostWindow& window) : QDialog(&window), m_Window(window)
{
    setWindowTitle(QStringLiteral("加载/卸载应用程序"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("已加载的应用程序："), this));
    m_List = new QListWidget(this);
    layout->addWidget(m_List);
    auto* buttons = new QHBoxLayout;
    m_Load = new QPushButton(QStringLiteral("加载(&L)..."), this);
    m_Unload = new QPushButton(QStringLiteral("卸载(&U)"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addWidget(m_Load);
    buttons->addWidget(m_Unload);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_Load, &QPushButton::clicked, this, &AppLoadDialog::OnLoad);
    connect(m_Unload, &QPushButton::clicked, this, &AppLoadDialog::OnUnload);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The row is -1 when nothing is selected, for instance after the list was cleared, and there
    // is then nothing to unload.
    connect(m_List, &QListWidget::currentRowChanged, this,
            [this](int row) { m_Unload->setEnabled(row >= 0); });
    resize(520, 300);
    Refresh();
}

void AppLoadDialog::Refresh()
{
    m_List->clear();
    for (const std::string& path : m_Window.Plugins().LoadedPaths())
        m_List->addItem(QString::fromStdString(path));
    m_Unload->setEnabled(m_List->currentRow() >= 0);
}

void AppLoadDialog::OnLoad()
{
    FileDialogOptions o;
    o.title = "加载应用程序";
    o.filter = "插件文件 (*.arx)|*.arx|所有文件 (*.*)|*.*||";
    // First the host's own folder, where the plug-in is staged and installed; then where the
    // last plug-in was chosen.
    o.initialDir =
        (m_LastFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_LastFolder).toStdString();
    std::string chosen;
    if (!Prompts().OpenFileDialog(o, chosen))
        return;
    const QString file = QString::fromStdString(chosen);
    // Remembered before loading, so the next file dialog opens in this folder even when the
    // plug-in was refused.
    m_LastFolder = QFileInfo(file).absolutePath();
    m_Window.LoadPluginFile(file);  // which lists them again
}

void AppLoadDialog::OnUnload()
{
    // The text is the path just as the loader stores it, which its lookup needs. It is passed as a
    // copy of its own, because the window refreshes the list during the call and that deletes the
    // item.
    if (QListWidgetItem* item = m_List->currentItem())
        m_Window.UnloadPluginFile(item->text());
}

}  // namespace cadhost::qt
