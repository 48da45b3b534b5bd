// Stand-in dialogs: every one is cancelled, so the model stays as it was.
#include "app/Dialogs.h"
