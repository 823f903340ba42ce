#pragma once

#include "../engine/Parameters.h"
#include "CachedLayer.h"
#include "SpectrumResponse.h"
#include "SpectrumScale.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

struct AnalyserFifo;
class BrevantAudioProcessor;
class EditorBackdrop;
struct SpectrumAnalyzerTestAccess;

// The large display of the editor: the pre-EQ and post-EQ spectra, the captured Match EQ
// profiles, the summed EQ and dynamic curves and one editable node per active band.
// Message thread only; a 33 ms timer takes the analyser blocks and redraws.
class SpectrumAnalyzer : public juce::Component, private juce::Timer
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2;

    explicit SpectrumAnalyzer (BrevantAudioProcessor& processorToUse);
    ~SpectrumAnalyzer() override;

    void setDisplayRange (float rangeDb);
    // With the editor's backdrop the analyser paints its own corners of it and is opaque.
    void setBackdrop (EditorBackdrop* editorBackdrop);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    juce::Rectangle<float> getPlotArea() const;
    float frequencyToX (float frequency) const;
    float xToFrequency (float x) const;
    float gainToY (float gainDb) const;
    float yToGain (float y) const;

    int findBandAt (float x, float y) const;

private:
    // The tests drive the timer by hand and read the held levels and paths directly.
    friend struct SpectrumAnalyzerTestAccess;

    void timerCallback() override;
    void takeBlock (AnalyserFifo& fifo, float* samples, juce::Path& path, float* levels);
    void updateSpectrum (const float* samples, juce::Path& path, float* levels);
    void updateCurves();

    // The summed response of this tick's bands at one frequency, as drawn by the two curves.
    struct ColumnResponse
    {
        float eqDb = 0.0f;
        float dynamicDb = 0.0f;
    };

    ColumnResponse totalResponseDb (const SpectrumResponse::FrequencyPoint& point) const;

    SpectrumScale getScale() const;
    float levelToY (float levelDb) const;
    double displaySampleRate() const;
    int oversamplingExponent() const;

    void paintPlotBase (juce::Graphics& g, const SpectrumScale& scale);
    void paintBackdropCorners (juce::Graphics& g);
    void paintGrid (juce::Graphics& g, const SpectrumScale& scale) const;
    void paintGainScale (juce::Graphics& g, const SpectrumScale& scale) const;
    void paintCapturedProfiles (juce::Graphics& g, const SpectrumScale& scale, float& legendX, float legendY) const;
    void paintCurveLegends (juce::Graphics& g, const SpectrumScale& scale, float legendX, float legendY) const;
    void paintNodes (juce::Graphics& g, const SpectrumScale& scale) const;

    // What a mouse-up ends: the solo click's solo, then the frequency and gain gestures.
    void releaseMouseGestures();

    juce::RangedAudioParameter* bandParameter (juce::String (*idBuilder) (int), int band) const;

    // What the cached plot base (backdrop corners, fill, grid and gain scale) was painted for,
    // beyond its size.
    struct PlotBaseKey
    {
        juce::Rectangle<int> boundsInParent, parentBounds;
        float rangeDb = 0.0f;

        bool operator== (const PlotBaseKey& other) const { return boundsInParent == other.boundsInParent && parentBounds == other.parentBounds && rangeDb == other.rangeDb; }
    };

    BrevantAudioProcessor& processor;
    EditorBackdrop* backdrop = nullptr;
    CachedLayer plotBase;
    PlotBaseKey plotBaseKey;
    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true };
    float preEqSamples[fftSize] {};
    float postEqSamples[fftSize] {};
    float fftData[2 * fftSize] {};
    float preEqLevels[numBins] {};
    float postEqLevels[numBins] {};
    juce::Path preEqPath;
    juce::Path postEqPath;
    juce::Path eqCurvePath;
    juce::Path dynamicCurvePath;
    bool hasDynamicBands = false;
    int dragBand = -1;
    bool isDragging = false;
    bool gainOnlyDrag = false;
    bool frequencyGestureOpen = false;
    bool gainGestureOpen = false;
    int soloBand = -1;
    float displayRangeDb = 24.0f;

    // The bands the curves sum on this tick, read once per tick: active, not muted, ascending,
    // each at its own gain and at its momentary gain.
    struct CurveBand
    {
        SpectrumResponse::BandResponse plain;
        SpectrumResponse::BandResponse momentary;
        bool atOwnGain;
    };

    std::vector<CurveBand> curveBands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzer)
};
