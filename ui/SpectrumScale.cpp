#include "SpectrumScale.h"

#include <cmath>

namespace
{
const float logOfThreeDecades = std::log (1000.0f);

// A cut never takes more than what is left, so the plot cannot get a negative size.
void cut (juce::Rectangle<float>& area, float left, float top, float right, float bottom)
{
    area.removeFromLeft (std::min (left, area.getWidth()));
    area.removeFromTop (std::min (top, area.getHeight()));
    area.removeFromRight (std::min (right, area.getWidth()));
    area.removeFromBottom (std::min (bottom, area.getHeight()));
}
} // namespace

SpectrumScale::SpectrumScale (juce::Rectangle<float> localBounds, float displayRangeDb) :
    plot (plotAreaFor (localBounds)), rangeDb (displayRangeDb)
{
}

juce::Rectangle<float> SpectrumScale::plotAreaFor (juce::Rectangle<float> localBounds)
{
    // Room for the level labels on the left, the gain scale on the right and the
    // frequency labels below.
    cut (localBounds, 28.0f, 10.0f, 38.0f, 22.0f);
    return localBounds;
}

float SpectrumScale::frequencyToX (float frequency) const
{
    const auto f = juce::jlimit (minFrequency, maxFrequency, frequency);
    return plot.getX() + std::log (f / minFrequency) / logOfThreeDecades * plot.getWidth();
}

float SpectrumScale::xToFrequency (float x) const
{
    // Before the editor has laid the analyser out the plot has no width; its ticks still run.
    const auto width = plot.getWidth();
    const auto proportion = width > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - plot.getX()) / width) : 0.0f;
    return minFrequency * std::pow (1000.0f, proportion);
}

float SpectrumScale::levelToY (float levelDb) const
{
    const auto level = juce::jlimit (minLevelDb, maxLevelDb, levelDb);
    return plot.getBottom() + (plot.getY() - plot.getBottom()) * (level - minLevelDb) / (maxLevelDb - minLevelDb);
}

float SpectrumScale::gainToY (float gainDb) const
{
    const auto gain = juce::jlimit (-rangeDb, rangeDb, gainDb);
    return plot.getBottom() + (plot.getY() - plot.getBottom()) * (gain + rangeDb) / (2.0f * rangeDb);
}

float SpectrumScale::yToGain (float y) const
{
    const auto span = plot.getY() - plot.getBottom();

    if (span == 0.0f)
        return 0.0f;

    const auto gain = -rangeDb + (y - plot.getBottom()) * 2.0f * rangeDb / span;
    return juce::jlimit (-rangeDb, rangeDb, gain);
}

std::array<SpectrumScale::GainTick, 5> SpectrumScale::getGainTicks() const
{
    std::array<GainTick, 5> ticks;

    for (int j = -2; j <= 2; ++j)
    {
        const auto gain = (float) j * rangeDb / 2.0f;
        ticks[(size_t) (j + 2)] = { gain, gainToY (gain), (gain > 0.0f ? "+" : "") + juce::String (gain, 1) };
    }

    return ticks;
}

juce::String formatFrequency (float frequency)
{
    if (frequency >= 1000.0f)
        return juce::String (frequency / 1000.0f, 2) + " kHz";

    return juce::String (juce::roundToInt (frequency)) + " Hz";
}
