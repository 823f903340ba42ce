/*
 * Fills the scrolling strip with one tab per active band and keeps each tab's selected and soloed
 * look in step with the processor. A rebuild discards the old tabs, lays new ones out from left to
 * right and ends with a refresh, so new tabs start with current state. Clicks only write to the
 * processor; the tabs' look is read back from it.
 */
#include "BandStripButton.h"
#include "BrevantAudioProcessorEditor.h"
#include "engine/BrevantAudioProcessor.h"

namespace
{
struct StripGeometry
{
    int tabWidth, tabHeight, gap;
};

// The tabs follow the editor's width only, so a narrower window shows more of the strip's
// scroll range rather than shorter tabs.
StripGeometry stripGeometryFor (int editorWidth)
{
    const float s = (float) editorWidth / (float) BrevantAudioProcessorEditor::canvasWidth;
    // At the 1180 design width a tab is 74 x 26 with a gap of 6; at 1080 the scale is about 0.915,
    // giving 68 x 24 and 5.
    return { juce::roundToInt (74.0f * s), juce::roundToInt (26.0f * s), juce::roundToInt (6.0f * s) };
}
} // namespace

void BrevantAudioProcessorEditor::rebuildBandStrip()
{
    lastActiveBandCount = processorRef.getNumActiveBands();
    bandTabs.clear();
    // Entry i names the band of tab i, so both vectors are cleared and filled together.
    bandTabIndices.clear();

    const auto [tabWidth, tabHeight, gap] = stripGeometryFor (getWidth());
    int x = gap;

    for (const int band : processorRef.getActiveBandIndices())
    {
        auto tab = std::make_unique<BandStripButton> ("Band " + juce::String (band + 1));
        tab->setBounds (x, gap, tabWidth, tabHeight);
        tab->setToggleable (true);
        // A click must not flip the tab itself, because its toggle state mirrors selectedBand.
        tab->setClickingTogglesState (false);
        tab->getProperties().set (BrevantProperties::bandTab, true);
        tab->onClick = [this, band]
        { processorRef.selectedBand.store (band); };
        tab->onSoloClick = [this, band] (bool soloed)
        {
            processorRef.setBandSolo (band, soloed);
            // Shows the solo at once instead of at the next timer tick.
            updateBandStrip();
        };
        bandStripContent.addAndMakeVisible (*tab);
        bandTabs.push_back (std::move (tab));
        bandTabIndices.push_back (band);
        x += tabWidth + gap;
    }

    addBandButton.setBounds (x, gap, tabHeight, tabHeight);
    // With three tabs at width 1080, x ends at 5 + 3 * 73 = 224, so the content is 224 + 24 + 5 =
    // 253 wide.
    bandStripContent.setSize (x + tabHeight + gap, tabHeight + 2 * gap);
    updateBandStrip();
}

void BrevantAudioProcessorEditor::updateBandStrip()
{
    const int selected = processorRef.selectedBand.load();

    for (size_t i = 0; i < bandTabs.size(); ++i)
    {
        auto& tab = *bandTabs[i];
        const int band = bandTabIndices[i];
        // No notification, so showing the selection cannot run onClick and store it again.
        tab.setToggleState (band == selected, juce::dontSendNotification);
        tab.getProperties().set (BrevantProperties::soloed, processorRef.isBandSoloed (band));
        // Changing a property does not redraw a component by itself.
        tab.repaint();
    }
}
