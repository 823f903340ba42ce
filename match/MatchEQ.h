#pragma once

#include "../engine/BandFilter.h"
#include "MatchTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The Match EQ engine: captures the processor's input on the audio thread, learns a
// reference and a target spectrum on its own thread, fits bells to their difference and
// keeps its options, status, reference files and its part of the plug-in state.
class MatchEQ : public juce::Thread
{
public:
    // Stored as an int in MatchStatus::mode; a struct scope keeps the names apart from the
    // reference and target profiles.
    struct LearnMode
    {
        enum : int
        {
            idle = 0,
            reference = 1,
            target = 2
        };
    };

    struct TemporalBand
    {
        SvfStage left;
        SvfStage right;
        float powerLeft = 0.0f;
        float powerRight = 0.0f;
    };

    static constexpr int fifoCapacity = 8;

    MatchEQ();
    ~MatchEQ() override;

    // Capture (audio and host threads).
    void pushAudio (const juce::AudioBuffer<float>& input) noexcept;
    void prepare (double sampleRate) noexcept;

    // Learning, status and options (message thread).
    void startLearning (int mode);
    void stopLearning();
    MatchStatus getStatus() const;
    void setSettings (const MatchSettings& newSettings);
    MatchSettings getSettings() const;
    static MatchSettings sanitiseSettings (MatchSettings settings) noexcept;
    std::pair<SpectralProfile, SpectralProfile> getProfiles() const;
    static double profileBandFrequency (int band) noexcept;

    // Fit.
    MatchResult computeMatch (double sampleRate) const;
    static MatchResult fitBands (const SpectralProfile& reference, const SpectralProfile& target, MatchSettings settings, double sampleRate);
    static double bellResponseDb (const MatchBand& bell, double frequencyHz, double sampleRate) noexcept;

    // Stored forms.
    static std::unique_ptr<juce::XmlElement> writeProfile (const SpectralProfile& profile, const juce::String& tagName);
    static SpectralProfile readProfile (const juce::XmlElement* element);
    juce::Result saveReference (const juce::File& file) const;
    juce::Result loadReference (const juce::File& file);
    juce::XmlElement createState() const;
    void restoreState (const juce::XmlElement* element);

    // The element as createState writes it at its largest, both profiles with temporal
    // statistics: the most that a save adds to the rest of the state.
    static juce::XmlElement largestState();

    // Temporal band scale.
    static double temporalBandFrequency (int band) noexcept;
    static int temporalBandIndex (double frequencyHz) noexcept;

private:
    // White-box access for the capture, analysis and temporal tests and the benchmarks.
    friend struct MatchEQTestAccess;

    void run() override;
    void analyseBlock (const AnalysisBlock& block);
    void finishLearning(); // the caller holds lock
    void prepareTemporal (double sampleRate);
    void runTemporal (const AnalysisBlock& block);
    void evaluateTemporalFrame() noexcept;
    void clearPassSums() noexcept;

    juce::AbstractFifo fifo { fifoCapacity };
    std::unique_ptr<AnalysisBlock[]> fifoBlocks;
    AnalysisBlock stagingBlock;
    int stagingFill = 0;
    double captureSampleRate = 44100.0;
    std::atomic<juce::uint64> activePassId { 0 };
    juce::uint64 passCounter = 0;

    juce::dsp::FFT fft { 14 };
    juce::dsp::WindowingFunction<float> window { (size_t) analysisBlockSize, juce::dsp::WindowingFunction<float>::hann, true };
    float fftBuffer[2 * analysisBlockSize] {};
    double binPower[analysisBlockSize / 2 + 1] {};

    mutable juce::CriticalSection lock;
    SpectralProfile reference;
    SpectralProfile target;
    MatchSettings settings;
    MatchStatus status;
    double bandPowerSum[numProfileBands] {};
    int blocksAnalysed = 0;
    double learnSampleRate = 0.0;

    std::unique_ptr<TemporalBand[]> temporalBands;
    float envelopeCoeff = 0.0f;
    int hopCounter = 0;
    int warmUpRemaining = 0;
    bool bandEnabled[numTemporalBands] {};
    double sumLevel[numTemporalBands] {};
    double sumDeviation[numTemporalBands] {};
    double sumDeviationSquared[numTemporalBands] {};
    double frameCount[numTemporalBands] {};
    bool temporalPrepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatchEQ)
};
