#pragma once

// The band kernel: consecutive plain stereo bands whose filter is a single state-variable
// stage, run in one skewed pass over the block. In pass step i band k works on sample i - k,
// reading the sample band k - 1 produced one step before, so the recurrences of all bands
// overlap and the samples pass from band to band in registers. Band k's left and right
// channels sit in lanes 2k and 2k + 1; a 4-lane register holds two bands, an 8-lane one four.
//
// Every lane repeats SvfStage::tick's operations in the same order, and packed operations
// round each lane as the scalar ones do, so the output is bit for bit that of the bands run
// one after another.
//
// Only plain data crosses into the instruction-set specific translation units, so that none
// of them emits an inline function another one could share.
struct BandKernelLanes
{
    static constexpr int maxBands = 100;
    static constexpr int widestRegister = 8;
    static constexpr int laneCount = 2 * 104; // whole widest registers
    static constexpr int historyLength = 32;  // a power of two

    alignas (32) float a1[laneCount];
    alignas (32) float a2[laneCount];
    alignas (32) float a3[laneCount];
    alignas (32) float m0[laneCount];
    alignas (32) float m1[laneCount];
    alignas (32) float m2[laneCount];
    alignas (32) float ic1eq[laneCount];
    alignas (32) float ic2eq[laneCount];
    // Each lane's last output, the next band's input in the following step.
    alignas (32) float output[laneCount];
    // The band number of each lane (past the last band, a number no step reaches), to tell
    // which lanes work while the pass fills and drains.
    alignas (32) float laneBand[laneCount];
    // The level detectors of dynamic bands, run in the lanes from detectFirstLane to
    // detectEndLane: the mean square and envelope, the mean square's coefficient c and its
    // input weight 1 - c, and the attack and release coefficients k with their weights 1 - k.
    // Both lanes of a band follow the louder channel's band-pass value; the left one counts.
    alignas (32) float meanSquare[laneCount];
    alignas (32) float envelope[laneCount];
    alignas (32) float rmsCoefficient[laneCount];
    alignas (32) float rmsInputWeight[laneCount];
    alignas (32) float attackCoefficient[laneCount];
    alignas (32) float attackInputWeight[laneCount];
    alignas (32) float releaseCoefficient[laneCount];
    alignas (32) float releaseInputWeight[laneCount];
    // The band-pass values of the registers that hold dynamic bands, one row per step of the
    // stretch the filters have just run.
    alignas (32) float bandPassHistory[historyLength][laneCount];

    // The pass as it stood at the start of a stretch between two looks at the bands' states,
    // to run the stretch again: the lanes' states and outputs, the detectors and the input
    // samples that the stretch overwrites with outputs.
    static constexpr int longestSavedStretch = 512;

    struct StretchStart
    {
        alignas (32) float ic1eq[laneCount];
        alignas (32) float ic2eq[laneCount];
        alignas (32) float output[laneCount];
        alignas (32) float meanSquare[laneCount];
        alignas (32) float envelope[laneCount];
        float left[longestSavedStretch];
        float right[longestSavedStretch];
    };

    StretchStart stretchStart;

    int numBands = 0;
    int detectFirstLane = 0;
    int detectEndLane = 0;
};

struct BandKernelSamples
{
    float* left;
    float* right;
    int numSamples;
};

enum class BandKernelPath
{
    scalar,
    sse2,
    avx
};

// Pass steps [firstStep, endStep) of a block of numSamples, of the lanes' numBands bands, in
// place. The pass has numSamples + numBands - 1 steps.
void runBandKernelSteps (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep) noexcept;

// The widest path this processor runs, and the path in use (the widest unless set otherwise).
BandKernelPath getWidestBandKernelPath() noexcept;
BandKernelPath getBandKernelPath() noexcept;
// For the tests: runs the kernel on a given path, which must not be wider than the widest.
void setBandKernelPath (BandKernelPath path) noexcept;

void runBandKernelStepsScalar (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep) noexcept;

#if defined(__x86_64__) || defined(_M_X64)
#define BREVANT_X86_BAND_KERNELS 1
void runBandKernelStepsSse2 (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep) noexcept;
void runBandKernelStepsAvx (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep) noexcept;
#else
#define BREVANT_X86_BAND_KERNELS 0
#endif
