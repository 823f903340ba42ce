/*
 * Declares the plug-in's audio processor, which ties a parameter tree, a fixed array of band
 * processors, an oversampler, two analyser queues and the match equaliser into one JUCE object.
 * Settings live in the parameter tree, and the private helpers read them through a table of atomic
 * pointers instead of looking up identifiers. A match overwrites band parameters after saving them
 * in a snapshot, and that snapshot is shared by apply, undo and state restore under one lock.
 */
#pragma once

#include "../match/MatchEQ.h"
#include "AnalyserFifo.h"
#include "BandParams.h"
#include "BandProcessor.h"
#include "Oversampler.h"
#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

class BrevantAudioProcessor : public juce::AudioProcessor
{
public:
    BrevantAudioProcessor();
    ~BrevantAudioProcessor() override;

    // Static, so the layout can be built before any member of the object exists.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    // Keeps the framework's double-precision overload visible; this processor runs in single
    // precision only.
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Band operations (message thread unless noted).
    BandParams getBandParams (int band) const noexcept; // also the audio thread
    float getBandGainReductionDb (int band) const noexcept;
    bool isBandActive (int band) const noexcept;
    bool isBandSoloed (int band) const noexcept;
    bool isBandMuted (int band) const noexcept;
    int getNumActiveBands() const noexcept;
    std::vector<int> getActiveBandIndices() const;
    void setBandSolo (int band, bool soloed);
    bool removeBand (int band);
    bool addBand (float frequency);
    // Takes the plain value, not the normalised 0 to 1 form: a frequency in Hz, 0 or 1 for a
    // switch, the index for a choice.
    void setParameterValue (const juce::String& parameterId, float plainValue);

    // Match EQ on the bands (message thread).
    juce::Result applyMatch();
    bool undoMatch();
    bool canUndoMatch() const;

    juce::AudioProcessorValueTreeState apvts;
    std::array<BandProcessor, numBands> bands;
    Oversampler oversampler;
    AnalyserFifo preEqFifo;
    AnalyserFifo postEqFifo;
    MatchEQ matchEQ;
    juce::CriticalSection matchUndoLock;
    // Pairs of parameter identifier and plain value, guarded by matchUndoLock. Empty means there
    // is nothing to undo.
    std::vector<std::pair<juce::String, float>> matchUndoSnapshot;
    // Indexed by rawIndex, not by the order hosts see: gain is kind 2, so band 5 sits at 2 * 100 +
    // 5 = 205. The slots start null and must be filled before rawValue is called.
    std::array<std::atomic<float>*, numParameters> rawParameterValues {};
    // -1 stands for no selection.
    std::atomic<int> selectedBand { -1 };

private:
    float rawValue (int index) const noexcept { return rawParameterValues[(size_t) index]->load (std::memory_order_relaxed); }
    // The band is not checked here: gain with band 100 would give 300, which is the slot of q for
    // band 0.
    float rawBandValue (BandParameterKind kind, int band) const noexcept { return rawValue (rawIndex (kind, band)); }
    // The unsigned cast turns a negative band into a huge number, so one comparison rejects both
    // -1 and 100.
    static bool isValidBand (int band) noexcept { return (unsigned int) band < (unsigned int) numBands; }

    void processPiece (juce::AudioBuffer<float>& view);
    void followOversamplingChoice();
    void prepareBands();
    void runBandChain (juce::dsp::AudioBlock<float>& block) noexcept;
    void reportLatency();

    // The band kernel's working lanes and the bands gathered for it, used by the audio thread alone.
    BandKernelLanes bandKernelLanes {};
    std::array<BandProcessor*, numBands> bandKernelGroup {};
    std::array<BandParams, numBands> bandKernelGroupParams {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevantAudioProcessor)
};
