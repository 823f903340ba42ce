/*
 * Places the editor's children by scaling rectangles from a fixed design canvas to the current
 * window size. Width and height have their own factors, so the layout stretches with the window
 * and does not keep its proportions. Fonts and the scroll bar follow the vertical factor, and the
 * band strip is rebuilt once its viewport has its new bounds.
 */
#include "BrevantAudioProcessorEditor.h"

namespace
{
struct CanvasRectangle
{
    float x, y, w, h;
};

// Where each child sits on the 1180 x 715 design canvas.
constexpr CanvasRectangle headerLogoArea { 567.5196f, 24.57f, 44.960842f, 28.86f };
constexpr CanvasRectangle makerArea { 51.028f, 10.0f, 200.0f, 14.0f };
constexpr CanvasRectangle titleArea { 51.028f, 29.64f, 260.0f, 43.68f };
constexpr CanvasRectangle outputLabelArea { 1064.972f, 4.68f, 64.0f, 26.52f };
constexpr CanvasRectangle outputKnobArea { 1064.972f, 31.36f, 64.0f, 34.0f };
constexpr CanvasRectangle outputValueArea { 1064.972f, 67.36f, 64.0f, 16.0f };
constexpr CanvasRectangle oversamplingBoxArea { 976.97205f, 32.76f, 74.0f, 31.2f };
constexpr CanvasRectangle oversamplingLabelArea { 976.97205f, 4.68f, 74.0f, 26.52f };
constexpr CanvasRectangle rangeBoxArea { 892.97205f, 32.76f, 74.0f, 31.2f };
constexpr CanvasRectangle rangeLabelArea { 892.97205f, 4.68f, 74.0f, 26.52f };
constexpr CanvasRectangle bypassArea { 808.97205f, 28.080002f, 70.0f, 26.52f };
// The match panel, spectrum, band strip and band editor share x and width and are stacked: the
// panel ends at 163 and the spectrum starts at 169, which ends at 406 with the strip at 414, which
// ends at 462 with the editor at 468. Changing one height means moving those below it.
constexpr CanvasRectangle matchPanelArea { 29.028f, 81.0f, 1121.944f, 82.0f };
constexpr CanvasRectangle spectrumArea { 29.028f, 169.0f, 1121.944f, 237.0f };
constexpr CanvasRectangle bandStripArea { 29.028f, 414.0f, 1121.944f, 48.0f };
constexpr CanvasRectangle bandEditorArea { 29.028f, 468.0f, 1121.944f, 192.0f };

constexpr float makerFontHeight = 10.0f;
constexpr float titleFontHeight = 22.0f;
constexpr float scrollBarThickness = 6.0f;
constexpr int minimumScrollBarThickness = 4;

// Each product is rounded on its own, so right and bottom edges are sums of rounded values.
juce::Rectangle<int> scaled (const CanvasRectangle& area, float sx, float sy)
{
    // At the design size outputLabelArea has y 4.68, rounded to 5, and height 26.52, rounded to
    // 27. Its bottom is then 32, although 31.2 would round to 31.
    return { juce::roundToInt (area.x * sx), juce::roundToInt (area.y * sy), juce::roundToInt (area.w * sx), juce::roundToInt (area.h * sy) };
}
} // namespace

void BrevantAudioProcessorEditor::resized()
{
    const float sx = (float) getWidth() / (float) canvasWidth;
    const float sy = (float) getHeight() / (float) canvasHeight;

    headerLogoBounds = scaled (headerLogoArea, sx, sy);
    makerLabel.setBounds (scaled (makerArea, sx, sy));
    titleLabel.setBounds (scaled (titleArea, sx, sy));
    makerLabel.setFont (barlowCondensedLightFont (makerFontHeight * sy));
    titleLabel.setFont (oxaniumBoldFont (titleFontHeight * sy));
    outputLabel.setBounds (scaled (outputLabelArea, sx, sy));
    outputKnob.setBounds (scaled (outputKnobArea, sx, sy));
    outputValueLabel.setBounds (scaled (outputValueArea, sx, sy));
    oversamplingBox.setBounds (scaled (oversamplingBoxArea, sx, sy));
    oversamplingLabel.setBounds (scaled (oversamplingLabelArea, sx, sy));
    rangeBox.setBounds (scaled (rangeBoxArea, sx, sy));
    rangeLabel.setBounds (scaled (rangeLabelArea, sx, sy));
    bypassButton.setBounds (scaled (bypassArea, sx, sy));
    matchPanel.setBounds (scaled (matchPanelArea, sx, sy));
    spectrumAnalyzer.setBounds (scaled (spectrumArea, sx, sy));
    // At half the design height 6 x 0.5 gives 3, so the minimum of 4 applies and the bar can still
    // be grabbed.
    bandStripViewport.setScrollBarThickness (juce::jmax (minimumScrollBarThickness, juce::roundToInt (scrollBarThickness * sy)));
    bandStripViewport.setBounds (scaled (bandStripArea, sx, sy));
    bandEditor.setBounds (scaled (bandEditorArea, sx, sy));

    repaint();
    // Comes last, when the viewport already has its new bounds and scroll bar thickness.
    rebuildBandStrip();
}
