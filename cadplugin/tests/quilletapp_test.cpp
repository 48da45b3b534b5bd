#include <gtest/gtest.h>
#include "cadplugin/PaletteSet.h"
