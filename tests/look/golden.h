/*
 * Golden images: a painted image compared with a PNG kept beside the tests.
 * With RANQUIL_REWRITE_GOLDENS=1 in the environment the PNG is written
 * instead. On a difference, NAME.actual.png and NAME.diff.png (the
 * differing pixels in red on a faded copy) are left in the working
 * directory.
 */

#ifndef RANQUIL_TESTS_LOOK_GOLDEN_H
#define RANQUIL_TESTS_LOOK_GOLDEN_H

#include "raster.h"

#include <string>

/* Empty when the image matches (or was rewritten); else what differs. */
std::string CompareWithGolden(const look::RasterSurface &image, const std::string &name);

#endif
