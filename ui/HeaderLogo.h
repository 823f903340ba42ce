#pragma once

#include <juce_graphics/juce_graphics.h>

// The white silhouette of a picture grown by one pixel: opaque white wherever a pixel or one of
// its eight neighbours inside the picture has an alpha of 40 or more, transparent elsewhere.
juce::Image makeGrownSilhouette (const juce::Image& picture);
