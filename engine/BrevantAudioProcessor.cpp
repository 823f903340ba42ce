/*
 * Connects the host to the chain of bands. Each host block is cut into pieces the oversampler can
 * take; a piece is raised to the higher rate, run through the bands one after another, brought
 * back down and scaled by the output gain. Copies of the first channel go to one queue before this
 * and to another after it. Parameter values are read through pointers gathered once in the
 * constructor. prepareToPlay must run before audio does, since it sets the piece size and the rate
 * of the bands.
 */
#include "BrevantAudioProcessor.h"

#include "ui/BrevantAudioProcessorEditor.h"

BrevantAudioProcessor::BrevantAudioProcessor() :
    AudioProcessor (BusesProperties()
                        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    // Looking a parameter up by its text id is too slow to repeat in the audio callback, so the
    // pointers are kept. They point into apvts and are valid as long as it lives.
    rawParameterValues[rawBypassIndex] = apvts.getRawParameterValue (ParamIds::bypass);
    rawParameterValues[rawOutputIndex] = apvts.getRawParameterValue (ParamIds::output);
    rawParameterValues[rawOversamplingIndex] = apvts.getRawParameterValue (ParamIds::oversampling);

    for (int band = 0; band < numBands; ++band)
        for (const auto& info : getBandParameterInfos())
            rawParameterValues[(size_t) rawIndex (info.kind, band)] = apvts.getRawParameterValue (bandParamId (info.kind, band));
}

BrevantAudioProcessor::~BrevantAudioProcessor() = default;

const juce::String BrevantAudioProcessor::getName() const { return "Brevant EQ"; }

void BrevantAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Hosts set these before preparing; setting them here keeps getSampleRate() right for
    // callers that only call prepareToPlay, as the block callback relies on it.
    setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);
    matchEQ.prepare (sampleRate);

    const auto* mainOutput = getBus (false, 0);
    oversampler.prepare (maximumExpectedSamplesPerBlock, mainOutput != nullptr ? mainOutput->getNumberOfChannels() : 0);
    // The factor has to be set before prepareBands, which multiplies the sample rate by it, and
    // before reportLatency, which reads the latency from the oversampler.
    oversampler.setFactorIndex (choiceIndex (rawValue (rawOversamplingIndex)));

    prepareBands();
    reportLatency();
}

void BrevantAudioProcessor::releaseResources() {}

void BrevantAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Filter states fading towards silence would otherwise reach denormal numbers, which many
    // processors handle very slowly.
    juce::ScopedNoDenormals noDenormals;

    // The main input bus comes first in the buffer. A host may hand over fewer channels than
    // the bus declares (none at all, at worst), so only the channels really present are read.
    const auto mainInputChannels = std::min (getMainBusNumInputChannels(), buffer.getNumChannels());

    if (mainInputChannels <= 0)
        return;

    // This buffer refers to the host's memory without copying it, so processing happens in place.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), mainInputChannels, buffer.getNumSamples());

    // The oversampling object only takes blocks up to the size it was prepared for, so a
    // longer host block is handled as the run of shorter blocks a host could have sent.
    const auto maxPiece = std::max (oversampler.blockSize, 1);

    for (int start = 0; start < view.getNumSamples(); start += maxPiece)
    {
        const auto length = std::min (maxPiece, view.getNumSamples() - start);
        juce::AudioBuffer<float> piece (view.getArrayOfWritePointers(), view.getNumChannels(), start, length);
        processPiece (piece);
    }
}

void BrevantAudioProcessor::processPiece (juce::AudioBuffer<float>& view)
{
    matchEQ.pushAudio (view);
    // A new factor is taken up here, before the upsampling, so that one piece goes up and down by
    // the same factor.
    followOversamplingChoice();

    const auto numSamples = view.getNumSamples();
    preEqFifo.pushSamples (view.getReadPointer (0), numSamples);

    if (isSwitchOn (rawValue (rawBypassIndex)))
    {
        // The bypassed piece still goes into the second queue, so its reader keeps receiving
        // samples, here equal to the input.
        postEqFifo.pushSamples (view.getReadPointer (0), numSamples);
        return;
    }

    juce::dsp::AudioBlock<float> hostBlock (view);
    auto workingBlock = oversampler.processSamplesUp (hostBlock);
    runBandChain (workingBlock);
    oversampler.processSamplesDown (hostBlock);

    const auto outputDb = rawValue (rawOutputIndex);
    // The parameter is in decibels: 0 gives a factor of 1, and -6 about 0.5. The second queue is
    // filled after this, so it includes the output gain.
    view.applyGain (juce::Decibels::decibelsToGain (outputDb));

    postEqFifo.pushSamples (view.getReadPointer (0), numSamples);
}

void BrevantAudioProcessor::followOversamplingChoice()
{
    const auto factorBefore = oversampler.getFactor();
    oversampler.setFactorIndex (choiceIndex (rawValue (rawOversamplingIndex)));

    // Preparing the bands clears their filters and detectors, so it must happen only on a real
    // change and not on every piece.
    if (oversampler.getFactor() != factorBefore)
    {
        prepareBands();
        reportLatency();
    }
}

void BrevantAudioProcessor::prepareBands()
{
    // The bands run on upsampled audio: 48000 Hz with a factor of 4 makes 192000 Hz. Using the
    // host rate here would put their frequencies in the wrong place.
    const auto rate = getSampleRate() * oversampler.getFactor();

    for (auto& band : bands)
        band.prepare (rate);
}

void BrevantAudioProcessor::reportLatency() { setLatencySamples (oversampler.getLatencySamples()); }

void BrevantAudioProcessor::runBandChain (juce::dsp::AudioBlock<float>& block) noexcept
{
    bool anySolo = false;

    for (int band = 0; band < numBands && ! anySolo; ++band)
        anySolo = isSwitchOn (rawBandValue (BandParameterKind::solo, band));

    // Neighbouring bands that the band kernel can run are gathered and run together; any other
    // band first lets the gathered ones finish, since it needs their output.
    auto& group = bandKernelGroup;
    auto& groupParams = bandKernelGroupParams;
    // Only the first groupSize entries of the two arrays count; the rest are left over from
    // earlier groups.
    int groupSize = 0;
    auto* left = block.getChannelPointer (0);
    auto* right = block.getNumChannels() >= 2 ? block.getChannelPointer (1) : nullptr;

    const auto runGroup = [&]
    {
        // This also runs when nothing has been gathered, so processKernelGroup has to accept a
        // count of 0.
        BandProcessor::processKernelGroup (group.data(), groupParams.data(), groupSize, left, right, (int) block.getNumSamples(), bandKernelLanes);
        groupSize = 0;
    };

    for (int band = 0; band < numBands; ++band)
    {
        // A band skipped here does not reach beginBlock, so its state stands still and a requested
        // reset waits until it runs again.
        if (! isSwitchOn (rawBandValue (BandParameterKind::active, band)) || isSwitchOn (rawBandValue (BandParameterKind::mute, band)) || (anySolo && ! isSwitchOn (rawBandValue (BandParameterKind::solo, band))))
            continue;

        auto params = getBandParams (band);
        // While any band is soloed, only soloed bands get this far, so the one flag is right for
        // each of them.
        params.soloMode = anySolo;
        auto& processor = bands[(size_t) band];

        // This must come before canRunInKernel, which needs the smoothers to have their new
        // targets to tell whether they are at rest.
        if (! processor.beginBlock (block, params))
            continue;

        if (processor.canRunInKernel (params, right != nullptr))
        {
            group[(size_t) groupSize] = &processor;
            groupParams[(size_t) groupSize] = params;
            ++groupSize;
        }
        else
        {
            // The bands are in series, so order matters. If only band 2 of bands 0 to 3 cannot use
            // the kernel, 0 and 1 run first, then 2, and 3 waits for the call after the loop.
            runGroup();
            processor.processBegun (block, params);
        }
    }

    runGroup();
}

double BrevantAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool BrevantAudioProcessor::acceptsMidi() const { return false; }
bool BrevantAudioProcessor::producesMidi() const { return false; }
bool BrevantAudioProcessor::isMidiEffect() const { return false; }

// The host gets the same parameter that processPiece reads, so its own bypass control and the
// plug-in's agree.
juce::AudioProcessorParameter* BrevantAudioProcessor::getBypassParameter() const { return apvts.getParameter (ParamIds::bypass); }

juce::AudioProcessorEditor* BrevantAudioProcessor::createEditor() { return new BrevantAudioProcessorEditor (*this); }

bool BrevantAudioProcessor::hasEditor() const { return true; }
int BrevantAudioProcessor::getNumPrograms() { return 1; }
int BrevantAudioProcessor::getCurrentProgram() { return 0; }
void BrevantAudioProcessor::setCurrentProgram (int) {}
const juce::String BrevantAudioProcessor::getProgramName (int) { return {}; }
void BrevantAudioProcessor::changeProgramName (int, const juce::String&) {}

bool BrevantAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();

    if (input != juce::AudioChannelSet::mono() && input != juce::AudioChannelSet::stereo())
        return false;

    // Input and output share the same buffer channels, so mono to stereo and stereo to mono are
    // refused.
    return input == layouts.getMainOutputChannelSet();
}

// JUCE's plug-in wrappers call this to make an instance, and the caller takes ownership of it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new BrevantAudioProcessor(); }
