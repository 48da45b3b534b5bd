#pragma once
// Shared set-up of the program's tests: one QApplication, a registry store of the test's
// own, scripted prompts and a scripted web site, and the started program.

#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QStringList>

#include "platform/HttpGet.h"
#include "platform/Prompts.h"

// The one QApplication of the test program, made on first use (offscreen unless a platform
// is set) and deleted after the last test. Nothing else is set up.
QApplication& EnsureApp();
// The application with the registry store, prompts and web site below.
QApplication& TestApp();
// A fresh, empty registry store for the next test.
void ResetRegistry();
CScriptedPrompts& TestPrompts();
// The web site every CreateHttp() reaches in the tests: the answers queued here.
std::shared_ptr<CScriptedHttpGet> TestSite();
void ResetTestSite();
// Every web request of the program goes to the scripted site (as after TestApp()).
void UseScriptedSite();
// A temporary folder of the test program.
std::string TempPath(const std::string& name);
// Processes events until `done` is true or `timeoutMs` have passed.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 2000);
