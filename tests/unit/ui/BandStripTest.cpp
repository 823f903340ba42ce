/*
 * Tests the strip of band tabs in the full editor, with a real processor behind it. Band
 * parameters and the selection are written to the processor; the strip takes them over when the
 * timer callback runs, when the editor is laid out or when a rebuild is called directly. A rebuild
 * makes new tabs, a refresh only updates those that are there, so much depends on which of the two
 * a step causes. Presses on a tab go the other way and change the selection or the solo parameter.
 */
#include "EditorTestAccess.h"
#include "EditorTestSupport.h"
#include "ui/BandStripButton.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;
using EditorAccess = BrevantEditorTestAccess;

namespace
{
// The processor is declared before the editor, so it outlives the editor that refers to it.
class EditorBandStrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = makeEditor (processor);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // editor unchecked.
        ASSERT_NE (editor, nullptr);
    }

    // Writes the parameters only. The strip does not change until a timer callback, a layout or a
    // rebuild follows.
    void activate (std::initializer_list<int> bandIndices)
    {
        for (const int band : bandIndices)
            processor.setParameterValue (activeParamId (band), 1.0f);
    }

    void deactivate (std::initializer_list<int> bandIndices)
    {
        for (const int band : bandIndices)
            processor.setParameterValue (activeParamId (band), 0.0f);
    }

    // Picks the tabs by type from the children of the strip, in child order, which the tests take
    // as left to right. A rebuild replaces the tabs, so the pointers must be fetched again after
    // one.
    std::vector<BandStripButton*> tabs() const
    {
        std::vector<BandStripButton*> found;

        for (auto* child : EditorAccess::bandStripContent (*editor).getChildren())
            if (auto* tab = dynamic_cast<BandStripButton*> (child))
                found.push_back (tab);

        return found;
    }

    juce::StringArray tabLabels() const
    {
        juce::StringArray labels;

        for (auto* tab : tabs())
            labels.add (tab->getButtonText());

        return labels;
    }

    BrevantAudioProcessor processor;
    std::unique_ptr<BrevantAudioProcessorEditor> editor;
};

// One editor width with the active bands and the pixel positions that should follow. The plus
// button has no size of its own here, as it is a square as high as a tab.
struct StripGeometryCase
{
    int editorWidth;
    std::vector<int> activeBands;
    std::vector<int> tabX;
    int tabWidth, tabHeight, gap, plusX, contentWidth, contentHeight;
};

// Joins the fixture with the parameter interface that TEST_P needs, so the plain tests can use the
// same fixture without a parameter.
class EditorBandStripGeometry : public EditorBandStrip, public ::testing::WithParamInterface<StripGeometryCase>
{
};
} // namespace

TEST_P (EditorBandStripGeometry, PlacesTabsAndPlusFromTheEditorWidth)
{
    const auto& c = GetParam();

    for (const int band : c.activeBands)
        processor.setParameterValue (activeParamId (band), 1.0f);

    // Keeps the proportions of 1180 x 715: a width of 1080 gives 654.4, rounded to 654.
    editor->setSize (c.editorWidth, juce::roundToInt ((float) c.editorWidth * 715.0f / 1180.0f));
    // setSize lays out only if the size really changes, so the rebuild is called outright to bring
    // in the bands activated above.
    EditorAccess::rebuildBandStrip (*editor);

    const auto found = tabs();
    // Must be fatal, because the loop uses one index for the tabs and the expected positions.
    ASSERT_EQ (found.size(), c.tabX.size());

    for (size_t i = 0; i < found.size(); ++i)
    {
        EXPECT_EQ (found[i]->getButtonText(), "Band " + juce::String (c.activeBands[i] + 1));
        EXPECT_EQ (found[i]->getBounds(), juce::Rectangle<int> (c.tabX[i], c.gap, c.tabWidth, c.tabHeight)) << "tab " << i;
    }

    EXPECT_EQ (EditorAccess::addBandButton (*editor).getBounds(), juce::Rectangle<int> (c.plusX, c.gap, c.tabHeight, c.tabHeight));
    EXPECT_EQ (EditorAccess::bandStripContent (*editor).getWidth(), c.contentWidth);
    EXPECT_EQ (EditorAccess::bandStripContent (*editor).getHeight(), c.contentHeight);
}

// At 1180 each tab takes 74 + 6 = 80: tabs at 6, 86 and 166, plus at 246, content 246 + 26 + 6 =
// 278 wide and 26 + 2 * 6 = 38 high. At 1080 the sizes shrink by 1080 / 1180 and are rounded one
// by one: 67.7 to 68, 23.8 to 24, 5.5 to 5. Band 99 alone sits in the first place, as the position
// depends on the order and not on the band number.
INSTANTIATE_TEST_SUITE_P (Widths, EditorBandStripGeometry, ::testing::Values (StripGeometryCase { 1180, {}, {}, 74, 26, 6, 6, 38, 38 }, StripGeometryCase { 1180, { 0, 4, 7 }, { 6, 86, 166 }, 74, 26, 6, 246, 278, 38 }, StripGeometryCase { 1080, { 0, 4, 7 }, { 5, 78, 151 }, 68, 24, 5, 224, 253, 34 }, StripGeometryCase { 1080, { 99 }, { 5 }, 68, 24, 5, 78, 107, 34 }));

TEST_F (EditorBandStrip, AHundredBandsScrollHorizontally)
{
    for (int band = 0; band < numBands; ++band)
        processor.setParameterValue (activeParamId (band), 1.0f);

    editor->setSize (1180, 715);

    EXPECT_EQ (tabs().size(), (size_t) numBands);
    EXPECT_EQ (tabs().back()->getButtonText(), "Band 100");
    // 6 + 100 * 80 for the tabs, then 26 + 6 for the plus button and the closing gap.
    EXPECT_EQ (EditorAccess::bandStripContent (*editor).getWidth(), 8038);
    EXPECT_TRUE (EditorAccess::bandStripViewport (*editor).isHorizontalScrollBarShown());
    EXPECT_FALSE (EditorAccess::bandStripViewport (*editor).isVerticalScrollBarShown());
    EXPECT_TRUE (EditorAccess::bandStripViewport (*editor).getHorizontalScrollBar().isVisible());
}

TEST_F (EditorBandStrip, TheTimerRebuildsOnlyWhenTheActiveCountChanges)
{
    EXPECT_TRUE (tabLabels().isEmpty());
    EXPECT_EQ (EditorAccess::lastActiveBandCount (*editor), 0);

    activate ({ 2, 3 });
    editor->timerCallback();
    EXPECT_EQ (tabLabels(), juce::StringArray ({ "Band 3", "Band 4" }));
    // Kept for comparing addresses: equal pointers later mean that the tabs were not rebuilt.
    const auto firstTabs = tabs();

    // The same number of different bands only refreshes the tabs that are there.
    deactivate ({ 2, 3 });
    activate ({ 10, 11 });
    editor->timerCallback();
    EXPECT_EQ (tabs(), firstTabs);
    EXPECT_EQ (tabLabels(), juce::StringArray ({ "Band 3", "Band 4" }));

    activate ({ 20 });
    editor->timerCallback();
    // The count goes from 2 to 3, so the tabs are built anew and now name bands 10 and 11 too.
    EXPECT_EQ (tabLabels(), juce::StringArray ({ "Band 11", "Band 12", "Band 21" }));

    // A layout rebuilds whatever the count.
    deactivate ({ 20 });
    activate ({ 30 });
    // Bands 10, 11 and 30 are active, also three, so a changed count cannot be what causes the
    // rebuild.
    EditorAccess::lastActiveBandCount (*editor) = 3;
    editor->setSize (1180, 715);
    EXPECT_EQ (tabLabels(), juce::StringArray ({ "Band 11", "Band 12", "Band 31" }));
}

TEST_F (EditorBandStrip, TabsAreToggleableBandTabsThatAClickDoesNotToggle)
{
    activate ({ 0, 1 });
    EditorAccess::rebuildBandStrip (*editor);

    for (auto* tab : tabs())
    {
        EXPECT_TRUE (tab->isToggleable());
        // The toggle state shows the selection and is set by the refresh; a tab that toggled
        // itself could switch off while its band is still selected.
        EXPECT_FALSE (tab->getClickingTogglesState());
        EXPECT_TRUE ((bool) tab->getProperties()[BrevantProperties::bandTab]);
        EXPECT_TRUE (tab->isVisible());
    }

    EXPECT_FALSE (EditorAccess::addBandButton (*editor).getProperties().contains (BrevantProperties::bandTab));
}

TEST_F (EditorBandStrip, RefreshShowsTheSelectedBandAndSoloStates)
{
    activate ({ 1, 5, 9 });
    processor.setParameterValue (soloParamId (9), 1.0f);
    processor.selectedBand = 5;
    // The count rises from 0 to 3, so this one call has to build the tabs and also show their
    // states.
    editor->timerCallback();

    const auto found = tabs();
    ASSERT_EQ (found.size(), 3u);
    EXPECT_FALSE (found[0]->getToggleState());
    EXPECT_TRUE (found[1]->getToggleState());
    EXPECT_FALSE (found[2]->getToggleState());
    EXPECT_FALSE ((bool) found[0]->getProperties()[BrevantProperties::soloed]);
    EXPECT_FALSE ((bool) found[1]->getProperties()[BrevantProperties::soloed]);
    EXPECT_TRUE ((bool) found[2]->getProperties()[BrevantProperties::soloed]);

    processor.selectedBand = -1;
    editor->timerCallback();
    for (auto* tab : tabs())
        EXPECT_FALSE (tab->getToggleState());
}

TEST_F (EditorBandStrip, AClickSelectsItsBandWithoutSoloing)
{
    activate ({ 0, 4, 7 });
    editor->setSize (1180, 715);
    processor.selectedBand = 0;
    EditorAccess::updateBandStrip (*editor);
    // The second tab belongs to band 4. The pointer stays good through the timer callbacks below
    // because the number of active bands no longer changes.
    auto* fifth = tabs()[1];

    // An ordinary press and release goes to the text button and never solos.
    fifth->mouseDown (mouseEventAt (*fifth, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (fifth->soloHeld);
    fifth->mouseUp (mouseEventAt (*fifth, {}));
    EXPECT_FALSE (processor.isBandSoloed (4));

    click (*fifth);
    EXPECT_EQ (processor.selectedBand.load(), 4);
    // The tab shows it at the next refresh, and clicking the selected tab keeps it on.
    EXPECT_FALSE (fifth->getToggleState());
    editor->timerCallback();
    EXPECT_TRUE (fifth->getToggleState());
    EXPECT_FALSE (tabs()[0]->getToggleState());

    click (*fifth);
    editor->timerCallback();
    EXPECT_TRUE (fifth->getToggleState());
    EXPECT_EQ (processor.selectedBand.load(), 4);
    EXPECT_FALSE (processor.isBandSoloed (4));
}

TEST_F (EditorBandStrip, CtrlOrRightPressSolosOnlyWhileHeld)
{
    // Two ways to hold a solo: the left button with ctrl, and the right button alone.
    const juce::ModifierKeys soloPresses[] = { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier),
                                               juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) };

    for (const bool soloedBefore : { false, true })
    {
        for (const auto& mods : soloPresses)
        {
            SCOPED_TRACE (juce::String ("solo before: ") + (soloedBefore ? "on" : "off") + ", ctrl: " + (mods.isCtrlDown() ? "yes" : "no"));
            processor.setParameterValue (activeParamId (3), 1.0f);
            processor.setParameterValue (soloParamId (3), soloedBefore ? 1.0f : 0.0f);
            processor.selectedBand = -1;
            // Gives each of the four runs a new tab, so no state is carried over from the run
            // before.
            EditorAccess::rebuildBandStrip (*editor);
            auto* tab = tabs().at (0);

            tab->mouseDown (mouseEventAt (*tab, mods));
            EXPECT_TRUE (tab->soloHeld);
            EXPECT_TRUE (processor.isBandSoloed (3));
            EXPECT_TRUE ((bool) tab->getProperties()[BrevantProperties::soloed]);

            // The release carries no mouse button any more, so the tab has to remember in soloHeld
            // that the press was a solo press. Solo ends up off even when it was on before the
            // press.
            tab->mouseUp (mouseEventAt (*tab, mods.withoutMouseButtons()));
            EXPECT_FALSE (tab->soloHeld);
            EXPECT_FALSE (processor.isBandSoloed (3));
            EXPECT_FALSE ((bool) tab->getProperties()[BrevantProperties::soloed]);
            // A solo press is not a click.
            dispatchPendingMessages();
            // Pending messages are delivered first, so a click that was merely queued would show
            // here as a selection of 3.
            EXPECT_EQ (processor.selectedBand.load(), -1);
        }
    }
}

TEST_F (EditorBandStrip, ARebuildDuringAHeldSoloForgetsTheRelease)
{
    activate ({ 6 });
    EditorAccess::rebuildBandStrip (*editor);

    auto* heldTab = tabs().at (0);
    heldTab->mouseDown (mouseEventAt (*heldTab, juce::ModifierKeys::rightButtonModifier));
    EditorAccess::rebuildBandStrip (*editor);
    // The old pointer is not used after the rebuild. The hold was noted in the old tab, so for the
    // new one this is a release without a solo press, and it leaves the parameter as it is.
    auto* newTab = tabs().at (0);
    newTab->mouseUp (mouseEventAt (*newTab, {}));

    EXPECT_TRUE (processor.isBandSoloed (6));
    EXPECT_TRUE ((bool) newTab->getProperties()[BrevantProperties::soloed]);
}

TEST_F (EditorBandStrip, PlusAddsABandAndRefusesWhenAllSlotsAreActive)
{
    click (EditorAccess::addBandButton (*editor));
    // The new band takes the first free slot and is selected at once.
    EXPECT_EQ (processor.getActiveBandIndices(), std::vector<int> { 0 });
    EXPECT_EQ (processor.selectedBand.load(), 0);
    EXPECT_FLOAT_EQ (processor.getBandParams (0).frequency, 100.0f);

    // Starts at 1 because the click above has filled slot 0.
    for (int band = 1; band < numBands; ++band)
        processor.setParameterValue (activeParamId (band), 1.0f);

    // A selection other than the first or the last slot, so that a refused add which still
    // selected something would be noticed.
    processor.selectedBand = 42;
    click (EditorAccess::addBandButton (*editor));
    EXPECT_EQ (processor.getNumActiveBands(), numBands);
    EXPECT_EQ (processor.selectedBand.load(), 42);
}
