/*
 * Translates mouse input on the plot into band edits, using the node under the pointer as the
 * target. A press picks the band, a drag writes its frequency and gain, and the release closes
 * whatever the press and drag opened. The drag state lives in members between these events, so the
 * release has to run before that state is reset. Double-clicks remove or add bands, and the wheel
 * changes Q in one step per event.
 */
#include "../engine/BrevantAudioProcessor.h"
#include "SpectrumAnalyzer.h"

#include <cmath>

namespace
{
// A node is hit closer than this, in pixels.
constexpr float hitRadius = 12.0f;

// The host call takes a normalised value from 0 to 1, so the plain value goes through the
// parameter's own range first.
void writePlainValue (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.setValueNotifyingHost (parameter.getNormalisableRange().convertTo0to1 (plainValue));
}
} // namespace

int SpectrumAnalyzer::findBandAt (float x, float y) const
{
    const auto scale = getScale();
    // Starting at the radius makes one comparison serve as both hit test and nearest search; a
    // node exactly 12 pixels away is not hit.
    auto best = hitRadius;
    auto result = -1;

    for (const auto band : processor.getActiveBandIndices())
    {
        const auto params = processor.getBandParams (band);
        const juce::Point<float> node { scale.frequencyToX (params.frequency), scale.gainToY (params.gain) };
        const auto distance = node.getDistanceFrom ({ x, y });

        // Strictly closer, so of coincident nodes the lower band wins.
        if (distance < best)
        {
            best = distance;
            result = band;
        }
    }

    return result;
}

void SpectrumAnalyzer::mouseDown (const juce::MouseEvent& event)
{
    const auto hit = findBandAt (event.position.x, event.position.y);
    // A press opens no gesture. The first drag event does, so a click without movement writes no
    // frequency or gain.
    frequencyGestureOpen = false;
    gainGestureOpen = false;

    if (hit >= 0 && (event.mods.isCtrlDown() || event.mods.isRightButtonDown()))
    {
        soloBand = hit;
        processor.setBandSolo (hit, true);
        dragBand = hit;
        isDragging = true;
        // A right-button drag changes only the gain, while a Ctrl drag with the left button moves
        // both values.
        gainOnlyDrag = event.mods.isRightButtonDown();
    }
    else
    {
        dragBand = hit;
        gainOnlyDrag = false;
        isDragging = hit >= 0;
    }

    // A press on empty space keeps the earlier selection, which the wheel falls back on.
    if (hit >= 0)
        processor.selectedBand.store (hit);

    repaint();
}

void SpectrumAnalyzer::mouseDrag (const juce::MouseEvent& event)
{
    if (dragBand < 0 || ! isDragging)
        return;

    const auto scale = getScale();

    // The node jumps to the pointer; frequency is written before gain on every event.
    const auto follow = [] (juce::RangedAudioParameter* parameter, bool& gestureOpen, float plainValue)
    {
        if (parameter == nullptr)
            return;

        if (! gestureOpen)
        {
            // One gesture spans the whole drag, so the host sees a single edit instead of one per
            // mouse event.
            parameter->beginChangeGesture();
            gestureOpen = true;
        }

        writePlainValue (*parameter, plainValue);
    };

    if (! gainOnlyDrag)
        follow (bandParameter (frequencyParamId, dragBand), frequencyGestureOpen, scale.xToFrequency (event.position.x));

    follow (bandParameter (gainParamId, dragBand), gainGestureOpen, scale.yToGain (event.position.y));
    repaint();
}

void SpectrumAnalyzer::mouseUp (const juce::MouseEvent&)
{
    releaseMouseGestures();
    repaint();
}

void SpectrumAnalyzer::releaseMouseGestures()
{
    // The solo click always ends with the band unsoloed, even if it was soloed before.
    if (soloBand >= 0)
    {
        processor.setBandSolo (soloBand, false);
        soloBand = -1;
    }

    // The gestures end on the parameters of dragBand, so it is reset only afterwards. A second
    // call finds everything cleared and does nothing.
    if (frequencyGestureOpen)
        if (auto* parameter = bandParameter (frequencyParamId, dragBand))
            parameter->endChangeGesture();

    if (gainGestureOpen)
        if (auto* parameter = bandParameter (gainParamId, dragBand))
            parameter->endChangeGesture();

    dragBand = -1;
    isDragging = gainOnlyDrag = frequencyGestureOpen = gainGestureOpen = false;
}

void SpectrumAnalyzer::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto x = event.position.x;
    const auto y = event.position.y;
    const auto hit = findBandAt (x, y);
    const auto plot = getPlotArea();

    if (hit >= 0)
        processor.removeBand (hit);
    else if (x >= plot.getX() && x < plot.getRight() && y >= plot.getY() && y < plot.getBottom())
        processor.addBand (xToFrequency (x));

    repaint();
}

void SpectrumAnalyzer::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    auto band = findBandAt (event.position.x, event.position.y);

    if (band < 0)
        band = processor.selectedBand.load();

    // Purely horizontal scrolling would otherwise send the host a gesture without a change.
    if (band < 0 || wheel.deltaY == 0.0f)
        return;

    if (auto* parameter = bandParameter (qParamId, band))
    {
        // Wheel up narrows the band.
        const auto& range = parameter->getNormalisableRange();
        // The step is a ratio: a deltaY of 0.1 multiplies Q by exp (0.2), about 1.22, and -0.1 by
        // about 0.82, so equal steps up and down cancel unless the range limits them.
        const auto q = juce::jlimit (range.start, range.end, processor.getBandParams (band).q * std::exp (2.0f * wheel.deltaY));
        parameter->beginChangeGesture();
        writePlainValue (*parameter, q);
        parameter->endChangeGesture();
    }

    repaint();
}
