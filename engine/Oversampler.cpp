#include "Oversampler.h"

#include "NonFinite.h"

void Oversampler::prepare (int newBlockSize, int channelCount)
{
    // The block callback cuts host blocks into pieces of this size, so it must be at least 1.
    blockSize = std::max (newBlockSize, 1);
    numChannels = std::max (channelCount, 1);
    rebuild();
}

void Oversampler::setFactorIndex (int index)
{
    if (index == factorIndex)
        return;

    factorIndex = index;
    rebuild();
}

void Oversampler::rebuild()
{
    if (factorIndex <= 0)
    {
        oversampling.reset();
        return;
    }

    oversampling = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) numChannels,
                                                                     (size_t) factorIndex,
                                                                     juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                     false,
                                                                     false);
    oversampling->initProcessing ((size_t) blockSize);
}

juce::dsp::AudioBlock<float> Oversampler::processSamplesUp (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (oversampling == nullptr)
        return block;

    // The object keeps buffers for all of its channels; a block with fewer channels (a host
    // may send fewer than the bus declares) must see only its own, or a stale channel would
    // be processed as if it were the host's.
    const auto channels = hostChannels (block);
    return oversampling->processSamplesUp (block.getSubsetChannelBlock (0, channels)).getSubsetChannelBlock (0, channels);
}

namespace
{
bool holdsNonFinite (const juce::dsp::AudioBlock<float>& block) noexcept
{
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        if (anyNonFinite (block.getChannelPointer (ch), block.getNumSamples()))
            return true;

    return false;
}
} // namespace

void Oversampler::processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept
{
    if (oversampling == nullptr)
        return;

    auto hostView = block.getSubsetChannelBlock (0, hostChannels (block));
    oversampling->processSamplesDown (hostView);

    // The up- and down-sampling filters keep the state a non-finite sample left in them for
    // good; a result that is not finite clears them (no allocation), so the next finite input
    // comes out finite again.
    if (holdsNonFinite (hostView))
        oversampling->reset();
}

size_t Oversampler::hostChannels (const juce::dsp::AudioBlock<float>& block) const noexcept
{
    return std::min (block.getNumChannels(), (size_t) numChannels);
}

int Oversampler::getFactor() const noexcept
{
    return oversampling != nullptr ? (int) oversampling->getOversamplingFactor() : 1;
}

int Oversampler::getLatencySamples() const noexcept
{
    return oversampling != nullptr ? (int) oversampling->getLatencyInSamples() : 0;
}
