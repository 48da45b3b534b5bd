#pragma once

#include <cmath>

#include "model/AnchorData.h"

// An anchor acts only with a positive, finite spacing and pull-out factor.
inline bool AnchorIsUsable(const CAnchorInfo& anchor, double unliftFactor)
{
    return std::isfinite(anchor.PlaneSpace) && anchor.PlaneSpace > 0 && std::isfinite(unliftFactor) &&
           unliftFactor > 0;
}
