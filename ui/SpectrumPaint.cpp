/*
 * Draws the analyser from back to front: the still base of fill, grid and gain scale, the two
 * spectra, the captured profiles and legends, the curves, the nodes and finally the border. The
 * spectrum and curve paths were built on the timer tick and are only stroked here, while nodes and
 * captured profiles are read from the processor on every paint. One scale made at the start of the
 * paint is handed to all the steps, so they share the same geometry. The legends form a row whose
 * next free position passes from the captured profiles to the curves.
 */
#include "../engine/BrevantAudioProcessor.h"
#include "BrevantLookAndFeel.h"
#include "CapturedProfileLine.h"
#include "EditorBackdrop.h"
#include "SpectrumAnalyzer.h"

#include <cmath>

namespace
{
const juce::Colour plotBackground { 0xff0b0d10 };
const juce::Colour frequencyGridColour { 0xff23272c };
const juce::Colour levelGridColour { 0xff1c1f23 };
const juce::Colour labelColour { 0xff777f87 };
const juce::Colour amber { 0xffffcc33 };
const juce::Colour gainTickColour { 0xff3a3f45 };
const juce::Colour zeroLabelColour { 0xffe4e8ec };
const juce::Colour postEqColour { 0xffff2e8c };
const juce::Colour referenceColour { 0xff42d9ed };
const juce::Colour targetColour { 0xffffa052 };
const juce::Colour eqCurveColour { 0xff82e040 };
const juce::Colour dynamicColour { 0xffffb930 };
const juce::Colour nodeColour { 0xffb9c2cc };
const juce::Colour borderColour { 0xff2a2e33 };

constexpr float gridFrequencies[] = { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f };
constexpr int gridLevels[] = { -60, -48, -36, -24, -12, 0, 12 };
// Shared by the fill, the border and the corner squares, which have to agree for the backdrop to
// meet the rounded edge.
constexpr float cornerSize = 6.0f;

// Snapping to a whole pixel keeps the line one pixel wide and sharp: x = 100.6 fills column 101. A
// plot without height draws nothing.
void verticalLine (juce::Graphics& g, const juce::Rectangle<float>& plot, float x)
{
    if (plot.getBottom() > plot.getY())
        g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (x), plot.getY(), 1.0f, plot.getHeight()));
}

void horizontalLine (juce::Graphics& g, const juce::Rectangle<float>& plot, float y)
{
    if (plot.getRight() > plot.getX())
        g.fillRect (juce::Rectangle<float> (plot.getX(), (float) juce::roundToInt (y), plot.getWidth(), 1.0f));
}

// A spectrum path stays empty until its first block has arrived.
void strokeIfDrawn (juce::Graphics& g, const juce::Path& path, float thickness)
{
    if (! path.isEmpty())
        g.strokePath (path, juce::PathStrokeType (thickness));
}

// Negative numbers bring their own sign and zero gets none, so 12, 0 and -12 read +12, 0 and -12.
juce::String signedLabel (const juce::String& number, bool positive) { return (positive ? "+" : "") + number; }

struct LegendStyle
{
    const char* text;
    juce::Colour colour;
    float boxWidth;
    juce::uint8 boxAlpha;
    float lineThickness;
};

// The text starts 27 pixels in, after the 16-pixel line sample, so a box 142 pixels wide leaves
// 115 for it; longer text ends in an ellipsis.
void paintLegend (juce::Graphics& g, const LegendStyle& style, float x, float y)
{
    g.setColour (plotBackground.withAlpha (style.boxAlpha));
    g.fillRoundedRectangle ({ x, y, style.boxWidth, 18.0f }, 3.0f);
    g.setColour (style.colour);
    g.drawLine (x + 5.0f, y + 9.0f, x + 21.0f, y + 9.0f, style.lineThickness);
    g.setFont (11.0f);
    g.drawText (style.text, juce::Rectangle<float> (x + 27.0f, y, style.boxWidth - 27.0f, 18.0f), juce::Justification::centredLeft, true);
}

const LegendStyle referenceLegend { "Captured Reference", referenceColour, 142.0f, 0xe6, 2.0f };
const LegendStyle targetLegend { "Captured Target", targetColour, 142.0f, 0xe6, 2.0f };
const LegendStyle eqLegend { "EQ Correction", eqCurveColour, 122.0f, 0xe6, 2.0f };
const LegendStyle dynamicLegend { "Dynamic Response", dynamicColour, 140.0f, 0xe6, 1.5f };
} // namespace

// An opaque component promises to cover each of its pixels. The rounded fill leaves the corners
// bare, so that promise is made only when a backdrop can paint them. The pointer is not owned: the
// backdrop has to outlive its use here, or be replaced with null.
void SpectrumAnalyzer::setBackdrop (EditorBackdrop* editorBackdrop)
{
    backdrop = editorBackdrop;
    setOpaque (backdrop != nullptr);
    repaint();
}

// Only the rounded corners show the backdrop: the plot's fill covers the rest.
void SpectrumAnalyzer::paintBackdropCorners (juce::Graphics& g)
{
    // Whole-pixel squares of 6 by 6 enclose the curves; in a component of 400 by 300 the far ones
    // start at x = 394 and y = 294.
    const int size = (int) std::ceil (cornerSize);
    const int right = getWidth() - size, bottom = getHeight() - size;
    juce::RectangleList<int> corners;

    for (const auto& corner : { juce::Point<int> { 0, 0 }, { right, 0 }, { 0, bottom }, { right, bottom } })
        corners.add ({ corner.x, corner.y, size, size });

    // The saved state ends the clipping with this method, otherwise the fill and grid that follow
    // would be confined to the corners.
    juce::Graphics::ScopedSaveState savedState (g);
    g.reduceClipRegion (corners);
    // The pointer is used unchecked, so callers test for a backdrop first.
    backdrop->paintBehind (g, *this);
}

// What does not move between ticks. On the editor's backdrop it is kept as a layer, painted
// anew only when the size, the place in the editor or the display range changes.
void SpectrumAnalyzer::paintPlotBase (juce::Graphics& g, const SpectrumScale& scale)
{
    // The backdrop goes first because the smoothed edge of the rounded fill blends with what lies
    // beneath it.
    if (backdrop != nullptr)
        paintBackdropCorners (g);

    g.setColour (plotBackground);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);

    paintGrid (g, scale);
    paintGainScale (g, scale);
}

void SpectrumAnalyzer::paint (juce::Graphics& g)
{
    const auto scale = getScale();
    const auto bounds = getLocalBounds().toFloat();

    if (backdrop != nullptr)
    {
        // The corners show the part of the backdrop behind this component, so its place in the
        // parent and the parent's size count as well as its own size. Without a parent an empty
        // rectangle stands in.
        const PlotBaseKey key { getBoundsInParent(), getParentComponent() != nullptr ? getParentComponent()->getLocalBounds() : juce::Rectangle<int>(), displayRangeDb };

        if (! (key == plotBaseKey))
        {
            plotBaseKey = key;
            plotBase.forget();
        }

        plotBase.draw (g, getLocalBounds(), [&] (juce::Graphics& layer)
                       { paintPlotBase (layer, scale); });
    }
    else
    {
        // Without a backdrop the base is painted directly on every repaint.
        paintPlotBase (g, scale);
    }

    g.setColour (BrevantColours::spectrumBlue.withAlpha ((juce::uint8) 0x8c));
    strokeIfDrawn (g, preEqPath, 1.2f);
    g.setColour (postEqColour.withAlpha ((juce::uint8) 0xe6));
    strokeIfDrawn (g, postEqPath, 1.6f);

    // Passed by reference to the captured profiles, which move it on for each legend drawn, so the
    // curve legends follow without a gap for an absent profile.
    auto legendX = scale.plot.getX() + 8.0f;
    const auto legendY = scale.plot.getY() + 4.0f;
    paintCapturedProfiles (g, scale, legendX, legendY);
    paintCurveLegends (g, scale, legendX, legendY);

    g.setColour (eqCurveColour.withAlpha ((juce::uint8) 0xe6));
    strokeIfDrawn (g, eqCurvePath, 2.0f);

    // With no dynamic band this path would lie exactly on the EQ curve.
    if (hasDynamicBands)
    {
        g.setColour (dynamicColour.withAlpha ((juce::uint8) 0xa6));
        strokeIfDrawn (g, dynamicCurvePath, 1.5f);
    }

    // The nodes come after the curves so that their handles stay visible where they overlap.
    paintNodes (g, scale);

    g.setColour (borderColour);
    // A one-pixel stroke is centred on its outline, so the half-pixel inset puts it wholly on the
    // outermost pixels. The limits keep the size from going negative in an empty component.
    g.drawRoundedRectangle ({ 0.5f, 0.5f, std::max (0.0f, bounds.getWidth() - 1.0f), std::max (0.0f, bounds.getHeight() - 1.0f) }, cornerSize, 1.0f);
}

void SpectrumAnalyzer::paintGrid (juce::Graphics& g, const SpectrumScale& scale) const
{
    const auto& plot = scale.plot;

    for (const auto frequency : gridFrequencies)
    {
        const auto x = scale.frequencyToX (frequency);
        g.setColour (frequencyGridColour);
        verticalLine (g, plot, x);
        g.setColour (labelColour);
        g.setFont (10.0f);
        // The label box is 56 pixels wide and starts 28 to the left, which centres the text on its
        // line just below the plot.
        g.drawText (formatFrequency (frequency), juce::Rectangle<float> (x - 28.0f, plot.getBottom() + 3.0f, 56.0f, 15.0f), juce::Justification::centred, true);
    }

    for (const auto level : gridLevels)
    {
        const auto y = scale.levelToY ((float) level);
        g.setColour (levelGridColour);
        horizontalLine (g, plot, y);
        g.setColour (labelColour);
        g.setFont (10.0f);
        // The box runs from the component's left edge to 5 pixels short of the plot, so labels
        // align on the right whatever their length.
        g.drawText (signedLabel (juce::String (level), level > 0), juce::Rectangle<float> (0.0f, y - 7.0f, plot.getX() - 5.0f, 14.0f), juce::Justification::centredRight, true);
    }
}

void SpectrumAnalyzer::paintGainScale (juce::Graphics& g, const SpectrumScale& scale) const
{
    const auto right = scale.plot.getRight();

    for (const auto& tick : scale.getGainTicks())
    {
        // The zero tick stands out in amber with a brighter label, marking where the curves show
        // no change.
        const auto isZero = tick.gainDb == 0.0f;
        g.setColour (isZero ? amber.withAlpha (0.8f) : gainTickColour.withAlpha (0.75f));
        g.drawLine (right, tick.y, right + 4.0f, tick.y, 1.0f);
        g.setColour (isZero ? zeroLabelColour : labelColour);
        g.setFont (9.5f);
        g.drawText (tick.label, juce::Rectangle<float> (right + 5.0f, tick.y - 7.0f, 32.0f, 14.0f), juce::Justification::centredLeft, true);
    }
}

void SpectrumAnalyzer::paintCapturedProfiles (juce::Graphics& g, const SpectrumScale& scale, float& legendX, float legendY) const
{
    // A local copy, which the table below points into, so both profiles stay valid and unchanged
    // for the whole loop.
    const auto profiles = processor.matchEQ.getProfiles();
    const std::pair<const SpectralProfile*, const LegendStyle*> entries[] = { { &profiles.first, &referenceLegend },
                                                                              { &profiles.second, &targetLegend } };

    for (const auto& [profile, legend] : entries)
    {
        if (! profile->valid)
            continue;

        g.setColour (legend->colour);
        strokeIfDrawn (g, capturedProfileLine (*profile, scale), 2.0f);
        paintLegend (g, *legend, legendX, legendY);
        // The box of 142 pixels plus a gap of 6.
        legendX += 148.0f;
    }
}

void SpectrumAnalyzer::paintCurveLegends (juce::Graphics& g, const SpectrumScale& scale, float legendX, float legendY) const
{
    // With no active band the EQ curve is still drawn, but without a legend.
    if (processor.getNumActiveBands() == 0)
        return;

    // Curve legends that would reach past the plot are left out; captured legends never are.
    const auto right = scale.plot.getRight();

    // The box of 122 pixels needs 8 more before the plot's edge. With a plot from 50 to 450 and
    // both captured legends shown, legendX is 354, and 484 lies past 450, so the legend is left
    // out.
    if (right >= legendX + 130.0f)
    {
        paintLegend (g, eqLegend, legendX, legendY);
        legendX += 128.0f;
    }

    // This needs 140 pixels plus the same margin. If the EQ legend found no room, this wider one
    // finds none either, so it never appears alone.
    if (hasDynamicBands && right >= legendX + 148.0f)
        paintLegend (g, dynamicLegend, legendX, legendY);
}

void SpectrumAnalyzer::paintNodes (juce::Graphics& g, const SpectrumScale& scale) const
{
    // Read once, so all nodes of this paint are compared with the same selection.
    const auto selected = processor.selectedBand.load();

    for (const auto band : processor.getActiveBandIndices())
    {
        const auto params = processor.getBandParams (band);
        const auto nx = scale.frequencyToX (params.frequency);
        const auto ny = scale.gainToY (params.gain);
        const auto colour = band == selected ? amber : nodeColour;

        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        verticalLine (g, scale.plot, nx);

        g.setColour (colour);
        // The ring is 11 pixels across and centred on the node; a thicker stroke marks a soloed
        // band.
        g.drawEllipse (nx - 5.5f, ny - 5.5f, 11.0f, 11.0f, processor.isBandSoloed (band) ? 3.0f : 1.6f);

        if (band == selected)
            g.fillEllipse (nx - 2.5f, ny - 2.5f, 5.0f, 5.0f);

        const auto reduction = processor.getBandGainReductionDb (band);

        // Both signs count, but changes up to 0.1 dB are not drawn. Muted bands are skipped here
        // as they are in the curves.
        if (params.dynamicEnabled && ! processor.isBandMuted (band) && std::abs (reduction) > 0.1f)
        {
            // With a gain of 6 dB and a reduction of 4, the bar runs from 6 down to 2 dB, 8 pixels
            // right of the node, and ends in a short cap. A negative reduction makes it point
            // upwards.
            const auto ry = scale.gainToY (params.gain - reduction);
            g.setColour (dynamicColour.withAlpha ((juce::uint8) 0xcc));
            g.drawLine (nx + 8.0f, ny, nx + 8.0f, ry, 2.0f);
            g.drawLine (nx + 5.0f, ry, nx + 11.0f, ry, 1.5f);
        }
    }
}
