#pragma once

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
        // The index lives in a register for the loop: kept in the member, every sample's store
        // into samples would make the compiler reload it.
        auto index = writeIndex;

        for (int i = 0; i < numSamples; ++i)
        {
            samples[(size_t) index] = data[i];

            if (++index == size)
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
