#pragma once

#include "TestSignals.h"
#include "ui/MatchEQPanel.h"

#include <functional>
#include <gtest/gtest.h>

// Reaches the panel's controls and its chooser completion as the user and the dialog would.
struct MatchPanelTestAccess
{
    static std::vector<juce::TextButton*> buttons (MatchEQPanel& p)
    {
        return { &p.learnReferenceButton, &p.learnTargetButton, &p.stopButton, &p.applyButton, &p.undoButton, &p.saveButton, &p.loadButton };
    }
    static juce::TextButton& learnReference (MatchEQPanel& p) { return p.learnReferenceButton; }
    static juce::TextButton& learnTarget (MatchEQPanel& p) { return p.learnTargetButton; }
    static juce::TextButton& stop (MatchEQPanel& p) { return p.stopButton; }
    static juce::TextButton& apply (MatchEQPanel& p) { return p.applyButton; }
    static juce::TextButton& undo (MatchEQPanel& p) { return p.undoButton; }
    static juce::TextButton& save (MatchEQPanel& p) { return p.saveButton; }
    static juce::TextButton& load (MatchEQPanel& p) { return p.loadButton; }
    static std::vector<juce::Slider*> sliders (MatchEQPanel& p) { return { &p.amountSlider, &p.smoothingSlider, &p.limitSlider }; }
    static std::vector<juce::Label*> labels (MatchEQPanel& p) { return { &p.amountLabel, &p.smoothingLabel, &p.limitLabel }; }
    static juce::Label& status (MatchEQPanel& p) { return p.statusLabel; }
    static bool chooserOpen (const MatchEQPanel& p) { return p.fileChooser != nullptr; }

    static auto chooserSetup (bool forSaving) { return MatchEQPanel::referenceChooserSetup (forSaving); }

    // Stands for an open dialog: the test display has no window manager to show one.
    static void openChooser (MatchEQPanel& p) { p.fileChooser = std::make_unique<juce::FileChooser> ("open"); }

    static void completeChoice (juce::Component::SafePointer<MatchEQPanel> panel, const juce::File& chosen, bool forSaving)
    {
        MatchEQPanel::completeReferenceChoice (panel, chosen, forSaving);
    }
};

// Counts what the host is told about state outside the parameters.
struct HostNotificationCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }

    int count = 0;
};

// A prepared processor with a panel on it, fed audio through processBlock like a host.
class MatchPanelHarness
{
public:
    static constexpr double sampleRate = 44100.0;
    static constexpr double secondsPerBlock = analysisBlockSize / sampleRate;

    using Generator = std::function<float (int channel, juce::int64 sample)>;

    MatchPanelHarness()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        panel = std::make_unique<MatchEQPanel> (processor);
        processor.addListener (&notifications);
    }

    ~MatchPanelHarness()
    {
        panel.reset();
        processor.removeListener (&notifications);
    }

    MatchEQ& engine() { return processor.matchEQ; }
    MatchStatus status() { return engine().getStatus(); }
    void refresh() { panel->timerCallback(); }
    juce::String statusLine() { return MatchPanelTestAccess::status (*panel).getText(); }
    static void click (juce::Button& button) { button.onClick(); }

    // Feeds whole analysis blocks one at a time and waits for each to be counted, so that
    // the engine's small block queue never overflows.
    void feedBlocks (int numBlocks, const Generator& generator)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            const auto before = status();
            feedSamples (analysisBlockSize, generator);
            ASSERT_TRUE (waitFor ([&]
                                  {
                const auto now = status();
                return now.mode != before.mode || now.seconds > before.seconds + 0.5 * secondsPerBlock; }))
                << "the analysis thread did not take block " << b;
        }
    }

    // Learns through the panel's buttons: press the learning button, feed, press Stop & Keep.
    void learn (juce::Button& learnButton, int numBlocks, const Generator& generator)
    {
        click (learnButton);
        feedBlocks (numBlocks, generator);
        click (MatchPanelTestAccess::stop (*panel));
    }

    void learnReference (int numBlocks, const Generator& generator) { learn (MatchPanelTestAccess::learnReference (*panel), numBlocks, generator); }
    void learnTarget (int numBlocks, const Generator& generator) { learn (MatchPanelTestAccess::learnTarget (*panel), numBlocks, generator); }

    static bool waitFor (const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            juce::Thread::sleep (1);
        }

        return true;
    }

    // Steady white noise, different on each channel.
    static Generator noise (float amplitude, juce::int64 seed = 1)
    {
        auto random = std::make_shared<juce::Random> (seed);
        return [random, amplitude] (int, juce::int64)
        { return amplitude * (2.0f * random->nextFloat() - 1.0f); };
    }

    // Quiet noise with a loud tone switched on and off every quarter second: the tone's
    // band swings strongly against the rest of the spectrum.
    static Generator intermittentTone (double frequency)
    {
        auto base = noise (0.05f, 7);
        return [base, frequency] (int channel, juce::int64 sample)
        {
            const auto on = (sample / (juce::int64) (sampleRate / 4)) % 2 == 0;
            const auto tone = on ? 0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * (double) sample / sampleRate) : 0.0;
            return base (channel, sample) + (float) tone;
        };
    }

    BrevantAudioProcessor processor;
    HostNotificationCounter notifications;
    std::unique_ptr<MatchEQPanel> panel;

private:
    void feedSamples (int numSamples, const Generator& generator)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int done = 0; done < numSamples; done += blockSize)
        {
            const auto length = std::min (blockSize, numSamples - done);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, length);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    view.setSample (ch, i, generator (ch, samplePosition + i));

            processor.processBlock (view, midi);
            samplePosition += length;
        }
    }

    static constexpr int blockSize = 512;
    juce::int64 samplePosition = 0;
};
