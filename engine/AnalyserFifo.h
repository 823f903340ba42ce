#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>

// Hands the newest 4096 samples of channel 0 from the audio thread to the spectrum display.
// One writer, one reader; blockReady carries the hand-over with release/acquire ordering.
struct AnalyserFifo
{
    static constexpr int size = 4096;

    std::array<float, size> samples {};
    std::array<float, size> block {};
    int writeIndex = 0;
    std::atomic<bool> blockReady { false };

    void pushSamples (const float* data, int numSamples) noexcept
    {
        // Copied in runs up to the end of the ring, with the index in a register: kept in the
        // member and tested for the wrap at every sample, the loop could not be vectorised.
        auto index = writeIndex;

        for (int done = 0; done < numSamples;)
        {
            const auto count = std::min (numSamples - done, size - index);
            std::copy_n (data + done, count, samples.data() + index);
            done += count;
            index += count;

            if (index == size)
            {
                index = 0;

                if (! blockReady.load (std::memory_order_acquire))
                {
                    block = samples;
                    blockReady.store (true, std::memory_order_release);
                }
            }
        }

        writeIndex = index;
    }
};
