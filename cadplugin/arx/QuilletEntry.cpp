// Entry point of the plug-in object that the CAD host loads.

#include "cadhost/Plugin.h"
#include "cadplugin/QuilletApp.h"

extern "C" __attribute__((visibility("default"))) int cadhostEntryPoint(cadhost::AppMsg msg,
                                                                        cadhost::Host* host)
{
    switch (msg) {
    case cadhost::AppMsg::Init: return quillet::TheApp().On_kInitAppMsg(host);
    case cadhost::AppMsg::Unload: return quillet::TheApp().On_kUnloadAppMsg();
    }
    return 0;
}
