#pragma once

#include "../engine/BandParams.h"
#include "../engine/Parameters.h"
#include "SpectrumScale.h"

#include <array>
#include <vector>

// The summed band responses at every pixel column of the plot, with and without the
// dynamic bands' gain reductions. Each band's column responses are kept while the band's
// shape, the rate and the columns stay exactly the same, so a tick recomputes only the
// bands that changed; the sums are formed afresh every tick in ascending band order and
// so equal the plain evaluation bit for bit.
class SpectrumCurves
{
public:
    struct Band
    {
        int index = 0;
        BandParams params;
        bool muted = false;
        float reductionDb = 0.0f;
    };

    SpectrumCurves();

    // Takes this tick's bands (active ones, ascending) and brings the kept responses up to date.
    void prepare (const std::vector<Band>& activeBands, const SpectrumScale& scale, double sampleRate, int oversamplingExponent);

    int getNumColumns() const noexcept { return (int) columnFrequencies.size(); }
    float getColumnFrequency (int column) const noexcept { return columnFrequencies[(size_t) column]; }
    bool hasDynamicBands() const noexcept { return anyDynamic; }

    // Sum over the prepared, non-muted bands at one column; with dynamic, each dynamic
    // band enters with its gain lowered by its reduction.
    float totalResponseDb (int column, bool dynamic) const noexcept;

private:
    struct Shape
    {
        float frequency = 0.0f, gain = 0.0f, q = 0.0f;
        int filterType = -1, filterSlope = -1;
        bool operator== (const Shape& other) const noexcept;
    };

    struct Responses
    {
        Shape shape;
        bool valid = false;
        std::vector<float> db;
    };

    const std::vector<float>& responsesFor (Responses& slot, const BandParams& params);

    std::vector<float> columnFrequencies;
    double preparedSampleRate = 0.0;
    int preparedExponent = -1;

    // Per band slot: its plain response and the one with its reduction applied.
    std::array<Responses, numBands> plainResponses;
    std::array<Responses, numBands> reducedResponses;

    // The curves' bands of this tick: pointers into the kept responses, ascending.
    std::vector<const std::vector<float>*> plainTerms;
    std::vector<const std::vector<float>*> dynamicTerms;
    bool anyDynamic = false;
};
