/*
 * Builds a button row whose single stretch pushes the two pairs apart; the returned layout has no
 * parent, so the caller must add it to its own.
 */
#include "app/DlgLayout.h"

#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* DefaultsButtonRow(QPushButton* defaults, QPushButton* setDefault, QPushButton* ok,
                               QPushButton* cancel)
{
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addWidget(setDefault);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}
