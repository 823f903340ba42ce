#include "engine/BrevantAudioProcessor.h"
#include "ui/BrevantAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

namespace
{
void paintInto (juce::Image& image, juce::Component& component)
{
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
}
} // namespace

// Opening the editor: construction (look-and-feel, pictures, header logo, layout, band strip)
// through the first full paint at the design size. Goal: under 150 ms.
static void BM_EditorOpenToFirstPaint (benchmark::State& state)
{
    BrevantAudioProcessor processor;

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->setSize (BrevantAudioProcessorEditor::canvasWidth, BrevantAudioProcessorEditor::canvasHeight);
        juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), false);
        paintInto (image, *editor);
        benchmark::DoNotOptimize (image.getPixelAt (600, 300));
    }
}
BENCHMARK (BM_EditorOpenToFirstPaint)->Unit (benchmark::kMillisecond);

// One full repaint of an open editor at the design size with eight band tabs. Goal: under 8 ms.
static void BM_EditorFullRepaint (benchmark::State& state)
{
    BrevantAudioProcessor processor;

    for (int band = 0; band < 8; ++band)
        processor.addBand (0.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (BrevantAudioProcessorEditor::canvasWidth, BrevantAudioProcessorEditor::canvasHeight);
    juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), false);

    for (auto _ : state)
    {
        paintInto (image, *editor);
        benchmark::DoNotOptimize (image.getPixelAt (600, 300));
    }
}
BENCHMARK (BM_EditorFullRepaint)->Unit (benchmark::kMillisecond);

// What the analyser's 33 ms timer costs the message thread: repainting the analyser's area of
// an open editor at the design size, as the window does it, with no band and with all 100
// bands. Goal: the standalone idles below 5% of a core with the editor open.
static void BM_EditorSpectrumRepaint (benchmark::State& state)
{
    BrevantAudioProcessor processor;

    for (int band = 0; band < state.range (0); ++band)
        processor.addBand (0.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (BrevantAudioProcessorEditor::canvasWidth, BrevantAudioProcessorEditor::canvasHeight);
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    paintInto (image, *editor);

    juce::Component* analyser = nullptr;

    for (auto* child : editor->getChildren())
        if (child->getBounds() == juce::Rectangle<int> (29, 169, 1122, 237))
            analyser = child;

    if (analyser == nullptr)
    {
        state.SkipWithError ("no analyser at its design place");
        return;
    }

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (juce::RectangleList<int> (analyser->getBounds()));
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (600, 300));
    }
}
BENCHMARK (BM_EditorSpectrumRepaint)->Arg (0)->Arg (100)->Unit (benchmark::kMicrosecond);
