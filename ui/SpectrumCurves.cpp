/*
 * Evaluates band responses into per-band slots and sums them column by column on request. A call
 * to prepare comes first: it settles the column frequencies, drops stale slots and lists the
 * responses that take part. The lists point into the slots, which stay in place between calls, so
 * totals read the kept values without copying them.
 */
#include "SpectrumCurves.h"

#include "SpectrumResponse.h"

bool SpectrumCurves::Shape::operator== (const Shape& other) const noexcept
{
    return frequency == other.frequency && gain == other.gain && q == other.q && filterType == other.filterType && filterSlope == other.filterSlope;
}

SpectrumCurves::SpectrumCurves()
{
    plainTerms.reserve ((size_t) numBands);
    dynamicTerms.reserve ((size_t) numBands);
}

void SpectrumCurves::prepare (const std::vector<Band>& activeBands, const SpectrumScale& scale, double sampleRate, int exponent)
{
    // Both plot edges get a column, so a width of 800 gives 801; a zero or negative width still
    // gives one.
    const auto numColumns = (size_t) std::max (0, (int) scale.plot.getWidth()) + 1;
    auto columnsChanged = columnFrequencies.size() != numColumns;
    columnFrequencies.resize (numColumns);

    for (size_t i = 0; i < numColumns; ++i)
    {
        const auto f = scale.xToFrequency (scale.plot.getX() + (float) i);
        columnsChanged = columnsChanged || columnFrequencies[i] != f;
        columnFrequencies[i] = f;
    }

    if (columnsChanged || sampleRate != preparedSampleRate || exponent != preparedExponent)
    {
        // Only the flags are cleared, so the vectors keep their storage for the recomputation.
        for (auto& slot : plainResponses)
            slot.valid = false;

        for (auto& slot : reducedResponses)
            slot.valid = false;

        preparedSampleRate = sampleRate;
        preparedExponent = exponent;
    }

    plainTerms.clear();
    dynamicTerms.clear();
    anyDynamic = false;

    for (const auto& band : activeBands)
    {
        // The unsigned cast rejects negative and too large indices in one test, as -1 becomes a
        // huge number.
        if (band.muted || (unsigned int) band.index >= (unsigned int) numBands)
            continue;

        // The term points into this band's only slot, so each index may occur once per call.
        const auto& plain = responsesFor (plainResponses[(size_t) band.index], band.params);
        plainTerms.push_back (&plain);

        if (! band.params.dynamicEnabled)
        {
            dynamicTerms.push_back (&plain);
            continue;
        }

        anyDynamic = true;
        auto reduced = band.params;
        reduced.gain = band.params.gain - band.reductionDb;

        // Without a reduction the lowered gain is the gain itself, and so is its response.
        dynamicTerms.push_back (reduced.gain == band.params.gain ? &plain : &responsesFor (reducedResponses[(size_t) band.index], reduced));
    }
}

const std::vector<float>& SpectrumCurves::responsesFor (Responses& slot, const BandParams& params)
{
    // Only these five settings decide whether a kept response still holds; changes to other band
    // settings cause no recomputation.
    const Shape shape { params.frequency, params.gain, params.q, params.filterType, params.filterSlope };

    if (slot.valid && slot.shape == shape && slot.db.size() == columnFrequencies.size())
        return slot.db;

    slot.shape = shape;
    slot.valid = true;
    slot.db.resize (columnFrequencies.size());

    for (size_t i = 0; i < columnFrequencies.size(); ++i)
        slot.db[i] = SpectrumResponse::bandResponseDb (params, columnFrequencies[i], preparedSampleRate, preparedExponent);

    return slot.db;
}

// The column must lie between 0 and getNumColumns() - 1, as it is not checked here. With no terms
// the sum is 0 dB.
float SpectrumCurves::totalResponseDb (int column, bool dynamic) const noexcept
{
    float total = 0.0f;

    for (const auto* terms : dynamic ? dynamicTerms : plainTerms)
        total += (*terms)[(size_t) column];

    return total;
}
