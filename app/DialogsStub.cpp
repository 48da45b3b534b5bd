// Stand-in dialogs: every one is cancelled, so the model stays as it was.
#include "app/Dialogs.h"

int DoSoilInfoDialog(QWidget*, std::map<int, CSoilInfo>&, bool, bool) { return IDCANCEL; }
int DoGroundDialog(QWidget*, std::vector<CPntStr>&) { return IDCANCEL; }
int DoSoilDialog(QWidget*, std::map<int, CSoilInfo>&) { return IDCANCEL; }
int DoWaterDialog(QWidget*, std::vector<CPntStr>&) { return IDCANCEL; }
int DoPntLoadDialog(QWidget*, std::map<int, CPntLoadInfo>&) { return IDCANCEL; }
int DoDistLoadDialog(QWidget*, std::map<int, CDistLoadInfo>&) { return IDCANCEL; }
int DoAnchorDialog(QWidget*, std::map<int, CAnchorInfo>&, double&) { return IDCANCEL; }
int DoPolySurfaceDialog(QWidget*, std::vector<CPntStr>&) { return IDCANCEL; }
int DoSearchDialog(QWidget*, int, CSurfaceData&) { return IDCANCEL; }
