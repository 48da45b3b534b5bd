#pragma once
#include <QApplication>

// One QApplication for the whole test program (offscreen).
QApplication& TestApp();
