#pragma once

#include <juce_graphics/juce_graphics.h>

// The one place where the code bridges framework versions: JUCE 8 builds fonts from
// juce::FontOptions, JUCE 7 from the typeface directly.
inline juce::Font makeFontFromTypeface (juce::Typeface::Ptr typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    juce::Font font { juce::FontOptions { typeface }.withFallbackEnabled (true).withUnderline (false) };
#else
    juce::Font font { typeface };
    font.setUnderline (false);
#endif
    font.setHeight (height);
    return font;
}
