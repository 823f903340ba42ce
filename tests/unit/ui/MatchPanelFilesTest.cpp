/*
 * Checks how the panel saves and loads a learned reference, from the chooser's settings through a
 * round trip to cancelled, failed and late choices. No dialog is shown: a test hands a chosen file
 * straight to the panel's completion function, or plants a chooser object to mark one as open. It
 * then reads the status line, the buttons, the engine and the count of host notifications. A save
 * needs a finished learning pass, so the harness learns through the real analysis thread first.
 */
#include "MatchPanelTestSupport.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
using Access = MatchPanelTestAccess;

class MatchPanelFilesTest : public ::testing::Test
{
protected:
    juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }

    // Plays the dialog's answer; an empty file means that the user cancelled. The panel goes in as
    // a SafePointer, because a completion may arrive after its panel was deleted.
    static void choose (MatchPanelHarness& harness, const juce::File& chosen, bool forSaving)
    {
        Access::completeChoice (juce::Component::SafePointer<MatchEQPanel> (harness.panel.get()), chosen, forSaving);
    }

    // Reserves just a unique path, which SetUp turns into a directory. TearDown must empty it
    // recursively, because the destructor of TemporaryFile can delete a file or an empty directory
    // but not a full one.
    juce::TemporaryFile folder;

    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }
    void TearDown() override { folder.getFile().deleteRecursively(); }
};

// Stands for another user's account: the framework finds the user's folders through HOME.
class HomeOverride
{
public:
    explicit HomeOverride (const juce::File& home)
    {
        // getenv returns a pointer into the environment, which the setenv below may overwrite or
        // free, so the text is copied first.
        if (const char* value = std::getenv ("HOME"))
            previous = value;

        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~HomeOverride()
    {
        if (previous)
            setenv ("HOME", previous->c_str(), 1);
        else
            unsetenv ("HOME");
    }

private:
    // Empty when HOME was not set at all; the destructor then removes the variable instead of
    // leaving it set to an empty text.
    std::optional<std::string> previous;
};
} // namespace

TEST_F (MatchPanelFilesTest, ChooserTitlesFilesPatternAndFlags)
{
    const auto save = Access::chooserSetup (true);
    EXPECT_EQ (save.title, "Save Match EQ reference");
    EXPECT_EQ (save.initialFile.getFileName(), "Reference.bveqref");
    EXPECT_EQ (save.pattern, "*.bveqref");
    EXPECT_EQ (save.flags, 134);

    const auto load = Access::chooserSetup (false);
    EXPECT_EQ (load.title, "Load Match EQ reference");
    EXPECT_EQ (load.initialFile.getFullPathName().toStdString(), save.initialFile.getParentDirectory().getFullPathName().toStdString()) << "both start in one folder";
    EXPECT_EQ (load.pattern, "*.bveqref");
    EXPECT_EQ (load.flags, 5);
}

// A fresh account has no documents folder; a file offered there could not be saved.
TEST_F (MatchPanelFilesTest, ChoosersStartInTheDocumentsFolderOrInTheHomeFolderWithoutOne)
{
    const auto home = file ("home");
    const auto documents = home.getChildFile ("Documents");
    ASSERT_TRUE (home.createDirectory());
    // Declared before the harness and so destroyed after it: the processor and panel live entirely
    // within the substituted account.
    const HomeOverride account (home);

    MatchPanelHarness harness;
    harness.learnReference (3, MatchPanelHarness::noise (0.2f, 5));

    // The order matters. In the first round Documents does not exist yet and both choosers must
    // fall back to home; the second round creates it, and they must switch to it without a new
    // panel.
    for (const auto& start : { home, documents })
    {
        SCOPED_TRACE (start.getFullPathName());
        ASSERT_TRUE (start.isDirectory() || start.createDirectory());

        const auto save = Access::chooserSetup (true);
        EXPECT_EQ (save.initialFile.getFullPathName().toStdString(), start.getChildFile ("Reference.bveqref").getFullPathName().toStdString());
        EXPECT_EQ (Access::chooserSetup (false).initialFile.getFullPathName().toStdString(), start.getFullPathName().toStdString());

        // Accepting the offered file saves it.
        choose (harness, save.initialFile, true);
        EXPECT_TRUE (save.initialFile.existsAsFile());
        EXPECT_TRUE (harness.statusLine().endsWith ("Reference saved.")) << harness.statusLine();
    }
}

TEST_F (MatchPanelFilesTest, SavedReferenceLoadsIntoAnotherInstance)
{
    const auto reference = file ("Reference.bveqref");

    MatchPanelHarness first;
    first.learnReference (3, MatchPanelHarness::noise (0.2f, 5));
    // Learning has already notified the host, so the check compares with this count and not with
    // zero.
    const auto notifiedBeforeSave = first.notifications.count;

    choose (first, reference, true);
    EXPECT_TRUE (reference.existsAsFile());
    EXPECT_EQ (first.statusLine(), "Ref: ready  |  Target: empty  |  Reference saved.");
    EXPECT_EQ (first.notifications.count, notifiedBeforeSave) << "saving changes no state";

    MatchPanelHarness second;
    choose (second, reference, false);
    EXPECT_EQ (second.notifications.count, 1);
    EXPECT_EQ (second.statusLine(), "Ref: ready  |  Target: empty  |  Reference loaded. Learn the destination track.");
    second.refresh();
    EXPECT_EQ (second.statusLine(), "Ref: ready  |  Target: empty  |  Reference loaded. Learn the destination track.")
        << "the engine's own load message does not replace the panel's";
    EXPECT_TRUE (Access::save (*second.panel).isEnabled());
    EXPECT_FALSE (Access::apply (*second.panel).isEnabled()) << "no target yet";

    // The profiles are compared as numbers, since the status line would read the same for a file
    // with damaged levels.
    const auto saved = first.engine().getProfiles().first;
    const auto loaded = second.engine().getProfiles().first;
    ASSERT_TRUE (loaded.valid);
    EXPECT_DOUBLE_EQ (loaded.sampleRate, saved.sampleRate);
    EXPECT_NEAR (loaded.seconds, saved.seconds, 1.0e-12);

    for (int k = 0; k < numProfileBands; ++k)
        EXPECT_NEAR (loaded.levelDb[k], saved.levelDb[k], 1.0e-9) << "band " << k;

    // A load while a target pass runs ends that pass; its refresh reports the end too.
    MatchPanelHarness third;
    third.click (Access::learnTarget (*third.panel));
    choose (third, reference, false);
    EXPECT_EQ (third.status().mode, MatchEQ::LearnMode::idle);
    EXPECT_EQ (third.notifications.count, 2);
    EXPECT_EQ (third.statusLine(), "Ref: ready  |  Target: empty  |  Reference loaded. Learn the destination track.");
}

TEST_F (MatchPanelFilesTest, OpenChooserDisablesTheFileButtonsUntilCancelled)
{
    MatchPanelHarness harness;
    harness.learnReference (3, MatchPanelHarness::noise (0.2f));
    // Gives the panel a text of its own and notifies the host. A cancel that fell back to the
    // engine's message would then change the line and be caught below.
    Access::sliders (*harness.panel)[0]->setValue (50.0, juce::sendNotificationSync);
    harness.refresh();
    const auto line = harness.statusLine();
    const auto notified = harness.notifications.count;

    Access::openChooser (*harness.panel);
    harness.refresh();

    for (auto* button : { &Access::save (*harness.panel), &Access::load (*harness.panel) })
    {
        EXPECT_FALSE (button->isEnabled()) << button->getName();
        // JUCE keeps opacity in 8 bits: 0.35 * 255 = 89.25 is stored as 89 and reads back as about
        // 0.349, so the check allows half a step.
        EXPECT_NEAR (button->getAlpha(), 0.35f, 0.5f / 255.0f);
    }

    choose (harness, juce::File(), true);
    EXPECT_FALSE (Access::chooserOpen (*harness.panel));
    EXPECT_TRUE (Access::save (*harness.panel).isEnabled()) << "enabled again at once";
    EXPECT_TRUE (Access::load (*harness.panel).isEnabled());
    EXPECT_EQ (harness.statusLine(), line) << "a cancelled choice leaves the text";
    EXPECT_EQ (harness.notifications.count, notified);
}

TEST_F (MatchPanelFilesTest, FailedFileOperationsShowTheEngineMessage)
{
    const auto garbage = file ("garbage.bveqref");
    ASSERT_TRUE (garbage.replaceWithText ("not a reference"));

    const auto tooLarge = file ("large.bveqref");
    // One byte over 128 KiB. The content is no reference either, so the expected message also
    // shows that size is judged before content.
    ASSERT_TRUE (tooLarge.replaceWithText (juce::String::repeatedString ("x", 131073)));

    const auto wrongRoot = file ("root.bveqref");
    ASSERT_TRUE (wrongRoot.replaceWithText ("<Reference version=\"1\"/>"));

    const auto blockedFolder = file ("plain-file");
    // A path below a plain file cannot be created, whatever rights the test runs with, so the save
    // fails reliably.
    ASSERT_TRUE (blockedFolder.replaceWithText ("a file, not a folder"));

    struct Case
    {
        juce::File chosen;
        bool forSaving;
        bool withReference;
        const char* message;
    };

    const Case cases[] = {
        { garbage, false, false, "Invalid Brevant EQ reference file." },
        { wrongRoot, false, false, "Invalid Brevant EQ reference file." },
        { file ("missing.bveqref"), false, false, "Invalid Brevant EQ reference file." },
        { tooLarge, false, false, "Reference file is too large." },
        { file ("unlearnt.bveqref"), true, false, "Learn a reference first." },
        { blockedFolder.getChildFile ("Reference.bveqref"), true, true, "Could not save reference file." },
    };

    for (const auto& c : cases)
    {
        MatchPanelHarness harness;

        if (c.withReference)
            harness.learnReference (3, MatchPanelHarness::noise (0.2f));

        const auto notified = harness.notifications.count;
        // The engine's message has to stay equal to this one while the line shows the error, so
        // the panel must take its text from the failed operation and not from the status.
        const auto before = harness.status();

        choose (harness, c.chosen, c.forSaving);

        const auto prefix = juce::String (c.withReference ? "Ref: ready" : "Ref: empty") + "  |  Target: empty  |  ";
        EXPECT_EQ (harness.statusLine(), prefix + c.message) << c.chosen.getFileName();
        EXPECT_EQ (harness.notifications.count, notified);
        EXPECT_EQ (harness.status().hasReference, before.hasReference);
        EXPECT_EQ (harness.status().message, before.message) << "a failure leaves the engine as it was";
        EXPECT_FALSE (Access::chooserOpen (*harness.panel));
    }

    EXPECT_FALSE (file ("unlearnt.bveqref").exists());
}

TEST_F (MatchPanelFilesTest, CompletionAfterThePanelIsGoneDoesNothing)
{
    const auto reference = file ("Reference.bveqref");

    {
        // A real reference is saved first, through the engine and not the panel. Loading it would
        // succeed, so the missing reference at the end shows that the completion did nothing, not
        // that the file was bad.
        MatchPanelHarness source;
        source.learnReference (3, MatchPanelHarness::noise (0.2f));
        ASSERT_TRUE (source.engine().saveReference (reference).wasOk());
    }

    MatchPanelHarness harness;
    Access::openChooser (*harness.panel);
    // Taken while the panel is alive; deleting the panel turns it into a null pointer, which is
    // what a late completion receives.
    juce::Component::SafePointer<MatchEQPanel> gone (harness.panel.get());
    harness.panel.reset();

    Access::completeChoice (gone, reference, false);
    // The status comes from the processor, which outlives the panel. The harness's refresh and
    // statusLine would dereference the deleted panel and must not be used here.
    EXPECT_FALSE (harness.status().hasReference);
    EXPECT_EQ (harness.notifications.count, 0);
}
