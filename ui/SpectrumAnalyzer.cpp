/*
 * Turns audio blocks and band parameters into the paths that painting strokes. Each timer tick
 * claims the finished pre-EQ and post-EQ blocks, transforms them into held bin levels and one path
 * point per pixel column, then rebuilds the EQ and dynamic curves and asks for a repaint. The held
 * levels survive between ticks, while the band list and curves are built anew. Coordinates go
 * through a scale made from the current bounds and display range, so a path keeps the geometry of
 * its last update until it is built again.
 */
#include "SpectrumAnalyzer.h"

#include "../engine/BrevantAudioProcessor.h"

#include <cmath>

namespace
{
// Held bins fall by this factor on every new block in which they do not rise.
constexpr float levelDecay = 0.76f;
constexpr int refreshPeriodMs = 33;
} // namespace

SpectrumAnalyzer::SpectrumAnalyzer (BrevantAudioProcessor& processorToUse) :
    processor (processorToUse)
{
    // Reserved once so that filling the list on a tick needs no allocation while it holds at most
    // numBands entries.
    curveBands.reserve ((size_t) numBands);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    startTimer (refreshPeriodMs);
}

SpectrumAnalyzer::~SpectrumAnalyzer()
{
    stopTimer();

    // Closed in the middle of a drag or a solo click, the host still sees the gestures end and
    // the band unsoloed, as at a release.
    releaseMouseGestures();
}

void SpectrumAnalyzer::setDisplayRange (float rangeDb)
{
    // The range stays within 1 to 48 dB, so a request of 0 becomes 1. The grid follows on the next
    // paint, the curve paths on the next tick.
    displayRangeDb = juce::jlimit (1.0f, 48.0f, rangeDb);
    repaint();
}

SpectrumScale SpectrumAnalyzer::getScale() const { return { getLocalBounds().toFloat(), displayRangeDb }; }
juce::Rectangle<float> SpectrumAnalyzer::getPlotArea() const { return SpectrumScale::plotAreaFor (getLocalBounds().toFloat()); }
float SpectrumAnalyzer::frequencyToX (float frequency) const { return getScale().frequencyToX (frequency); }
float SpectrumAnalyzer::xToFrequency (float x) const { return getScale().xToFrequency (x); }
float SpectrumAnalyzer::levelToY (float levelDb) const { return getScale().levelToY (levelDb); }
float SpectrumAnalyzer::gainToY (float gainDb) const { return getScale().gainToY (gainDb); }
float SpectrumAnalyzer::yToGain (float y) const { return getScale().yToGain (y); }

double SpectrumAnalyzer::displaySampleRate() const { return SpectrumResponse::displaySampleRate (processor.getSampleRate()); }

int SpectrumAnalyzer::oversamplingExponent() const
{
    return SpectrumResponse::oversamplingExponent (processor.apvts.getRawParameterValue (ParamIds::oversampling)->load());
}

void SpectrumAnalyzer::timerCallback()
{
    takeBlock (processor.preEqFifo, preEqSamples, preEqPath, preEqLevels);
    takeBlock (processor.postEqFifo, postEqSamples, postEqPath, postEqLevels);
    updateCurves();
    repaint();
}

void SpectrumAnalyzer::takeBlock (AnalyserFifo& fifo, float* samples, juce::Path& path, float* levels)
{
    // While the flag is set the audio thread leaves the block alone, so it is copied first.
    if (! fifo.blockReady.load (std::memory_order_acquire))
        return;

    std::copy (fifo.block.begin(), fifo.block.end(), samples);
    // The release store makes the finished copy visible before the audio thread may refill the
    // block. The transform then works on the private copy and does not hold the block back.
    fifo.blockReady.store (false, std::memory_order_release);
    updateSpectrum (samples, path, levels);
}

void SpectrumAnalyzer::updateSpectrum (const float* samples, juce::Path& path, float* levels)
{
    // The transform works in place and needs twice fftSize floats, with the input in the first
    // half. The last result is still in the buffer, so all of it is cleared first.
    std::fill (std::begin (fftData), std::end (fftData), 0.0f);
    std::copy (samples, samples + fftSize, fftData);
    window.multiplyWithWindowingTable (fftData, (size_t) fftSize);
    fft.performFrequencyOnlyForwardTransform (fftData);

    // A full-scale sine on a bin centre comes out near 1. A bin that does not rise decays
    // even when the new magnitude lies above the decayed value, so steady tones flicker.
    for (int k = 0; k < numBins; ++k)
    {
        // The window is normalised to a mean of 1, so a full-scale sine peaks at fftSize / 2: 2048
        // * 2 / 4096 = 1.
        const auto magnitude = fftData[k] * 2.0f / (float) fftSize;
        levels[k] = magnitude > levels[k] ? magnitude : levels[k] * levelDecay;
    }

    const auto scale = getScale();
    // Converts hertz to a fractional bin: at 48 kHz this is 4096 / 48000, which puts 1000 Hz at
    // bin 85.3.
    const auto binsPerHz = (float) fftSize / (float) displaySampleRate();
    const auto lastBin = (float) (numBins - 1);

    path.clear();

    // Each pixel column covers the bins from half a pixel left of it to half a pixel right.
    for (int i = 0; i <= (int) scale.plot.getWidth(); ++i)
    {
        const auto x = scale.plot.getX() + (float) i;
        const auto lo = scale.xToFrequency (x - 0.5f) * binsPerHz;
        const auto hi = scale.xToFrequency (x + 0.5f) * binsPerHz;
        float value;

        // Columns at least one bin wide average their bins, ends included: lo 100.2 and hi 103.9
        // round to 100 and 104, so five levels are summed and divided by 5. Columns past the last
        // bin clamp to it.
        if (hi - lo >= 1.0f)
        {
            const auto a = juce::jlimit (0, numBins - 1, (int) std::nearbyint (lo));
            const auto b = juce::jlimit (0, numBins - 1, (int) std::nearbyint (hi));
            float sum = 0.0f;

            for (int k = std::min (a, b); k <= std::max (a, b); ++k)
                sum += levels[k];

            value = sum / (float) (std::abs (b - a) + 1);
        }
        else
        {
            // Narrower columns would repeat the same bin as steps, so they interpolate: lo 10.2
            // and hi 10.6 give centre 10.4, which is level 10 plus 0.4 of the way to level 11. At
            // the last bin the neighbour is clamped to the bin itself.
            const auto centre = juce::jlimit (0.0f, lastBin, (lo + hi) / 2.0f);
            const auto j = (int) centre;
            value = levels[j] + (levels[std::min (j + 1, numBins - 1)] - levels[j]) * (centre - (float) j);
        }

        // Zero never reaches the logarithm and is drawn at the floor; a value of 0.5 gives about
        // -6 dB.
        const auto levelDb = value > 0.0f ? std::max (20.0f * std::log10 (value), SpectrumScale::minLevelDb) : SpectrumScale::minLevelDb;
        const juce::Point<float> point { x, scale.levelToY (levelDb) };

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }
}

void SpectrumAnalyzer::updateCurves()
{
    eqCurvePath.clear();
    dynamicCurvePath.clear();
    curveBands.clear();
    hasDynamicBands = false;

    const auto sampleRate = displaySampleRate();
    const auto exponent = oversamplingExponent();

    for (const auto band : processor.getActiveBandIndices())
    {
        if (processor.isBandMuted (band))
            continue;

        const auto params = processor.getBandParams (band);
        auto momentary = params;

        // The dynamic curve shows each dynamic band at its momentary gain.
        if (params.dynamicEnabled)
        {
            hasDynamicBands = true;
            // A reduction of 4 dB on a gain of 6 dB gives 2 dB; a negative reduction raises the
            // gain. The plain parameters stay as they are for the EQ curve.
            momentary.gain -= processor.getBandGainReductionDb (band);
        }

        // The exact comparison marks bands whose two gains agree, so their response is evaluated
        // once per column instead of twice.
        curveBands.push_back ({ { params, sampleRate, exponent }, { momentary, sampleRate, exponent }, momentary.gain == params.gain });
    }

    const auto scale = getScale();

    for (int i = 0; i <= (int) scale.plot.getWidth(); ++i)
    {
        const auto x = scale.plot.getX() + (float) i;
        const auto total = totalResponseDb ({ scale.xToFrequency (x), sampleRate, exponent });
        const auto yEq = scale.gainToY (total.eqDb);
        // Without dynamic bands both paths are the same line, and painting leaves the second one
        // out.
        const auto yDynamic = hasDynamicBands ? scale.gainToY (total.dynamicDb) : yEq;

        if (i == 0)
        {
            eqCurvePath.startNewSubPath (x, yEq);
            dynamicCurvePath.startNewSubPath (x, yDynamic);
        }
        else
        {
            eqCurvePath.lineTo (x, yEq);
            dynamicCurvePath.lineTo (x, yDynamic);
        }
    }
}

// Decibels add where linear gains multiply: bands at +6 and -2 dB give +4 dB. With no bands in the
// list both totals are 0 dB, a flat line.
SpectrumAnalyzer::ColumnResponse SpectrumAnalyzer::totalResponseDb (const SpectrumResponse::FrequencyPoint& point) const
{
    ColumnResponse total;

    for (const auto& band : curveBands)
    {
        const auto plain = band.plain.at (point);
        total.eqDb += plain;
        total.dynamicDb += band.atOwnGain ? plain : band.momentary.at (point);
    }

    return total;
}

// Returns null when no parameter has the built ID, so callers test the result before using it.
juce::RangedAudioParameter* SpectrumAnalyzer::bandParameter (juce::String (*idBuilder) (int), int band) const
{
    return processor.apvts.getParameter (idBuilder (band));
}
