#pragma once

#include "match/MatchEQ.h"

// White-box view of the engine's capture and analysis state, for tests and benchmarks that
// drive one side of the engine directly.
struct MatchEQTestAccess
{
    static int stagingFill (const MatchEQ& engine) { return engine.stagingFill; }
    static const AnalysisBlock& stagingBlock (const MatchEQ& engine) { return engine.stagingBlock; }
    static int blocksWaiting (const MatchEQ& engine) { return engine.fifo.getNumReady(); }

    // The oldest waiting block, left in the FIFO; null when none waits.
    static const AnalysisBlock* oldestBlock (const MatchEQ& engine)
    {
        int start1, size1, start2, size2;
        engine.fifo.prepareToRead (1, start1, size1, start2, size2);
        return size1 > 0 ? &engine.fifoBlocks[(size_t) start1] : nullptr;
    }

    // Frees the oldest waiting block unread, as the analysis thread does after its analysis.
    static void releaseOldestBlock (MatchEQ& engine) { engine.fifo.finishedRead (1); }

    static juce::uint64 activePassId (const MatchEQ& engine) { return engine.activePassId.load(); }

    // Runs the analysis of one block on the calling thread, as the analysis thread would.
    static void analyse (MatchEQ& engine, const AnalysisBlock& block) { engine.analyseBlock (block); }
    static const double* binPower (const MatchEQ& engine) { return engine.binPower; }

    // Puts a reference in place that no pass, file or state could have given.
    static void setReference (MatchEQ& engine, const SpectralProfile& profile)
    {
        const juce::ScopedLock sl (engine.lock);
        engine.reference = profile;
    }

    static void prepareTemporal (MatchEQ& engine, double sampleRate)
    {
        const juce::ScopedLock sl (engine.lock);
        engine.prepareTemporal (sampleRate);
    }

    static void runTemporal (MatchEQ& engine, const AnalysisBlock& block)
    {
        const juce::ScopedLock sl (engine.lock);
        engine.runTemporal (block);
    }

    static int enabledTemporalBands (const MatchEQ& engine)
    {
        const juce::ScopedLock sl (engine.lock);
        return (int) std::count (std::begin (engine.bandEnabled), std::end (engine.bandEnabled), true);
    }

    static MatchEQ::TemporalBand temporalBand (const MatchEQ& engine, int band)
    {
        const juce::ScopedLock sl (engine.lock);
        return engine.temporalBands[(size_t) band];
    }

    static double frameCount (const MatchEQ& engine, int band)
    {
        const juce::ScopedLock sl (engine.lock);
        return engine.frameCount[band];
    }
};
