// A plug-in for the loader tests: registers one command that prints on the command line
// and adds a popup menu item, printing "loaded" each time it is loaded; refuses to load when the variable REFUSELOAD is 1.
#include "cadhost/Plugin.h"

namespace {
cadhost::Host* g_Host = nullptr;
}

extern "C" __attribute__((visibility("default"))) int cadhostEntryPoint(cadhost::AppMsg msg,
                                                                        cadhost::Host* host)
{
    if (msg == cadhost::AppMsg::Init) {
        cadhost::SysVar refuse;
        if (host->Ed().GetVar("REFUSELOAD", refuse) && std::get<int>(refuse) == 1)
            return 0;
        g_Host = host;
        host->Ed().Print("loaded\n");
        host->Commands().Add("TestGroup", "_hello", "hi", cadhost::kCmdTransparent,
                             [] { g_Host->Ed().Print("hello from plug-in\n"); });
        cadhost::PopupMenu* p = host->Menus().AddPopup("Test");
        if (p)
            p->AddItem(0, "&Hello", "hi ");
        return 1;
    }
    host->Commands().RemoveGroup("TestGroup");
    host->Ed().Print("unloaded\n");
    g_Host = nullptr;
    return 1;
}
