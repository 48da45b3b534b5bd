#pragma once
// Layout pieces shared by the settings dialogs.

class QHBoxLayout;
class QPushButton;

// The bottom row of a settings dialog: defaults and set-as-default on the left, OK and
// Cancel on the right.
QHBoxLayout* DefaultsButtonRow(QPushButton* defaults, QPushButton* setDefault, QPushButton* ok,
                               QPushButton* cancel);
