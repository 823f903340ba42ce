#include "BandProcessor.h"

void BandProcessor::prepare (double rate) noexcept
{
    sampleRate = std::max (rate, 1.0);
    dynamics.prepare (sampleRate);

    // 0.02f widened to double lies a little below 0.02, which fixes the ramp lengths.
    const auto rampSteps = (int) std::floor (sampleRate * (double) 0.02f);
    frequencySmoother.reset (rampSteps);
    gainSmoother.reset (rampSteps);
    qSmoother.reset (rampSteps);

    resetRequested.store (false);
    reset();
}

void BandProcessor::reset() noexcept
{
    filterLeft.resetState();
    filterRight.resetState();
    dynamics.reset();
    publishedGainChange.store (0.0f);
    refreshCounter = refreshInterval;
}

void BandProcessor::process (juce::dsp::AudioBlock<float>& block, const BandParams& params) noexcept
{
    if (resetRequested.exchange (false))
        reset();

    const auto numSamples = (int) block.getNumSamples();

    if (! params.active || numSamples == 0 || block.getNumChannels() == 0)
        return;

    frequencySmoother.setTargetValue (params.frequency);
    qSmoother.setTargetValue (params.q);
    gainSmoother.setTargetValue (params.gain);
    dynamics.setParameters (params.threshold, params.ratio, params.attack, params.release, params.knee);

    auto* left = block.getChannelPointer (0);
    auto* right = block.getNumChannels() >= 2 ? block.getChannelPointer (1) : nullptr;
    const auto mode = params.channelMode;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto f = frequencySmoother.getNextValue();
        const auto q = qSmoother.getNextValue();
        const auto g = gainSmoother.getNextValue();

        if (refreshCounter >= refreshInterval)
        {
            refreshCounter = 0;
            auto reduction = params.dynamicEnabled ? dynamics.getGainReductionDb() : 0.0f;

            if (params.range > 0.0f && params.range < reduction)
                reduction = params.range;

            publishedGainChange.store (reduction, std::memory_order_relaxed);
            filterLeft.update (sampleRate, f, g - reduction, q, params.filterType, params.filterSlope);

            if (mode == stereoChannels)
                filterRight.update (sampleRate, f, g - reduction, q, params.filterType, params.filterSlope);
        }

        ++refreshCounter;

        if (params.soloMode)
        {
            const auto l = left[n];
            const auto r = right != nullptr ? right[n] : l;
            float s;

            switch (mode)
            {
                case rightChannel: s = right != nullptr ? r : l; break;
                case midChannel: s = (l + r) * 0.5f; break;
                case sideChannel: s = (l - r) * 0.5f; break;
                default: s = l; break;
            }

            const auto result = filterLeft.processSample (s);
            const auto w = result.band / std::max (q, 0.05f);
            left[n] = w;

            if (right != nullptr)
                right[n] = w;

            if (params.dynamicEnabled)
                dynamics.processSample (std::abs (result.band));

            continue;
        }

        float detectorInput = 0.0f;
        bool feedDetector = true;

        switch (mode)
        {
            case stereoChannels:
            {
                const auto rl = filterLeft.processSample (left[n]);
                const auto rr = filterRight.processSample (right != nullptr ? right[n] : left[n]);
                left[n] = rl.output;

                if (right != nullptr)
                    right[n] = rr.output;

                detectorInput = std::max (std::abs (rr.band), std::abs (rl.band));
                break;
            }
            case midChannel:
            case sideChannel:
            {
                const auto t = right != nullptr ? right[n] : left[n];
                auto mid = (left[n] + t) * 0.5f;
                auto side = (left[n] - t) * 0.5f;
                auto& filtered = mode == midChannel ? mid : side;
                const auto result = filterLeft.processSample (filtered);
                filtered = result.output;
                detectorInput = std::abs (result.band);
                left[n] = mid + side;

                if (right != nullptr)
                    right[n] = mid - side;

                break;
            }
            case leftChannel:
            {
                const auto result = filterLeft.processSample (left[n]);
                left[n] = result.output;
                detectorInput = std::abs (result.band);
                break;
            }
            case rightChannel:
            {
                if (right == nullptr)
                {
                    feedDetector = false;
                    break;
                }

                const auto result = filterLeft.processSample (right[n]);
                right[n] = result.output;
                detectorInput = std::abs (result.band);
                break;
            }
            default:
                feedDetector = false;
                break;
        }

        if (feedDetector && params.dynamicEnabled)
            dynamics.processSample (detectorInput);
    }
}
