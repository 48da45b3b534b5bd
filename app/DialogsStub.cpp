// Stand-in dialogs: every one is cancelled, so the model stays as it was.
#include "app/Dialogs.h"

int DoSettingDialog(QWidget*, CSetting&) { return IDCANCEL; }
int DoSearchDialog(QWidget*, int, CSurfaceData&) { return IDCANCEL; }
int DoDispSurfDialog(QWidget*, int&, double&, double&) { return IDCANCEL; }
int DoDrawOutDialog(QWidget*, bool&, bool&, bool&) { return IDCANCEL; }
