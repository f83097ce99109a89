#pragma once
// Scales an image of any size to the 32 x 32 list picture: a shrink averages the source area
// under each target pixel, an enlargement interpolates bilinearly; both weigh colour by alpha,
// so transparent pixels do not darken the edges.

#include "icons/IconPicture.h"
#include "icons/RgbaImage.h"

namespace zenolt {

IconPicture ScaleToIconPicture(const RgbaImage& image);

}  // namespace zenolt
