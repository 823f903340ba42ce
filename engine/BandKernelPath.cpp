#include "BandKernel.h"

#include <atomic>

namespace
{
BandKernelPath findWidestPath() noexcept
{
#if BREVANT_X86_BAND_KERNELS && defined(__GNUC__)
    // Also false where the operating system does not keep the wide registers. This may run
    // among the static constructors, before the library's own look at the processor.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") ? BandKernelPath::avx : BandKernelPath::sse2;
#elif BREVANT_X86_BAND_KERNELS
    return BandKernelPath::sse2;
#else
    return BandKernelPath::scalar;
#endif
}

const BandKernelPath widestPath = findWidestPath();
std::atomic<BandKernelPath> pathInUse { widestPath };
} // namespace

BandKernelPath getWidestBandKernelPath() noexcept { return widestPath; }
BandKernelPath getBandKernelPath() noexcept { return pathInUse.load (std::memory_order_relaxed); }

void setBandKernelPath (BandKernelPath path) noexcept
{
    if ((int) path <= (int) widestPath)
        pathInUse.store (path, std::memory_order_relaxed);
}

void runBandKernelSteps (BandKernelLanes& lanes, const BandKernelSamples& samples, int firstStep, int endStep) noexcept
{
#if BREVANT_X86_BAND_KERNELS
    const auto path = getBandKernelPath();

    if (path == BandKernelPath::avx)
        return runBandKernelStepsAvx (lanes, samples, firstStep, endStep);

    if (path == BandKernelPath::sse2)
        return runBandKernelStepsSse2 (lanes, samples, firstStep, endStep);
#endif

    runBandKernelStepsScalar (lanes, samples, firstStep, endStep);
}
