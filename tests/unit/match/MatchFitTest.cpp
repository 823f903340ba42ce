/*
 * Tests the fit that turns a reference and a target profile into sixteen bells. Helpers build
 * artificial profiles, which go through MatchEQ::fitBands or straight into the two
 * DynamicBandSelection steps. The tests follow the fit from its input checks through the choice of
 * shared bands, bell placement and settings to the choice of dynamic bells and their thresholds.
 * Two closing tests use seeded random profiles, one comparing each result bit for bit with
 * PlainMatchFit and one checking the summed response against the limit. Temporal statistics are
 * added separately, because without them no bell turns dynamic.
 */
#include "PlainMatchFit.h"
#include "match/DynamicBandSelection.h"
#include "match/MatchEQ.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace
{
SpectralProfile makeProfile (const std::function<double (int)>& levelOfBand, double sampleRate = 48000.0)
{
    SpectralProfile profile;

    for (int k = 0; k < numProfileBands; ++k)
        profile.levelDb[k] = levelOfBand (k);

    profile.sampleRate = sampleRate;
    profile.seconds = 12.0;
    profile.valid = true;
    return profile;
}

SpectralProfile flatProfile (double levelDb = -30.0, double sampleRate = 48000.0)
{
    return makeProfile ([levelDb] (int)
                        { return levelDb; },
                        sampleRate);
}

// Content only in the bands first to first + count - 1; everything else lies far below.
SpectralProfile contentInBands (int first, int count, double sampleRate = 48000.0)
{
    // 100 dB down is well past the 55 dB at which a band stops counting as content, so exactly
    // count bands qualify as long as the range lies inside the profile.
    return makeProfile ([=] (int k)
                        { return k >= first && k < first + count ? 0.0 : -100.0; },
                        sampleRate);
}

// Statistics that make every cutting bell eligible to turn dynamic.
void addSwingingTemporal (SpectralProfile& profile, double meanDb = -20.0, double deviationDb = 8.0)
{
    // The default arguments and the count clear their limits with room to spare: 500 frames
    // against 64, a deviation of 8 dB against 5 and a mean of -20 dB against -65.
    for (int i = 0; i < numTemporalBands; ++i)
    {
        profile.temporalMean[i] = meanDb;
        profile.temporalDeviation[i] = deviationDb;
        profile.temporalCount[i] = 500.0;
    }

    profile.temporalSampleRate = profile.sampleRate;
    profile.temporalSeconds = profile.seconds;
    profile.hasTemporal = true;
}

double gaussianBump (int k, double centreBand, double widthBands, double heightDb)
{
    // widthBands acts as a standard deviation: a 10 dB bump of width 4 still has about 6.07 dB
    // four bands from its centre.
    const auto x = (k - centreBand) / widthBands;
    return heightDb * std::exp (-0.5 * x * x);
}

// A music-like spectrum: a downward tilt, a few broad resonances and some ripple.
SpectralProfile randomProfile (juce::Random& random, double sampleRate)
{
    // Between -0.1 and -0.25 dB per band, so the last band lies 12.7 to 31.75 dB below the first
    // before bumps and ripple. The order of the draws in this function fixes the profiles a seed
    // yields; changing it gives the seeded tests other inputs.
    const auto tilt = -0.1 - 0.15 * random.nextDouble();
    double bumps[4][3];

    for (auto& bump : bumps)
    {
        bump[0] = 127.0 * random.nextDouble();
        bump[1] = 3.0 + 20.0 * random.nextDouble();
        bump[2] = 24.0 * random.nextDouble() - 12.0;
    }

    std::vector<double> ripple ((size_t) numProfileBands);

    for (auto& r : ripple)
        r = random.nextDouble() - 0.5;

    return makeProfile ([&] (int k)
                        {
                            auto level = -20.0 + tilt * k + ripple[(size_t) k];

                            for (const auto& bump : bumps)
                                level += gaussianBump (k, bump[0], bump[1], bump[2]);

                            // Imitates a band-limited recording: at 8000 Hz everything from 3920
                            // Hz up is practically silent.
                            const auto f = MatchEQ::profileBandFrequency (k);
                            return f >= 0.49 * sampleRate ? -200.0 : level; },
                        sampleRate);
}

// Stricter than ==, which treats 0 and -0 as equal, and it also accepts two NaNs with the same
// bits.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

void expectIdentical (const MatchResult& actual, const MatchResult& expected, const std::string& where)
{
    ASSERT_EQ (actual.error, expected.error) << where;
    // A size mismatch has to end the helper here, or the loop could index past the shorter list.
    // ASSERT returns from this helper only, so the calling test goes on.
    ASSERT_EQ (actual.bands.size(), expected.bands.size()) << where;

    for (size_t b = 0; b < actual.bands.size(); ++b)
    {
        const auto& x = actual.bands[b];
        const auto& y = expected.bands[b];
        const auto context = where + ", bell " + std::to_string (b);
        EXPECT_TRUE (sameBits (x.frequency, y.frequency)) << context;
        EXPECT_TRUE (sameBits (x.gain, y.gain)) << context << ": " << x.gain << " vs " << y.gain;
        EXPECT_TRUE (sameBits (x.q, y.q)) << context;
        EXPECT_EQ (x.dynamic, y.dynamic) << context;
        EXPECT_TRUE (sameBits (x.threshold, y.threshold)) << context;
        EXPECT_TRUE (sameBits (x.ratio, y.ratio)) << context;
        EXPECT_TRUE (sameBits (x.attack, y.attack)) << context;
        EXPECT_TRUE (sameBits (x.release, y.release)) << context;
        EXPECT_TRUE (sameBits (x.knee, y.knee)) << context;
        EXPECT_TRUE (sameBits (x.range, y.range)) << context;
    }
}

void expectUntouchedBells (const MatchResult& result)
{
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    ASSERT_EQ (result.bands.size(), 16u);

    for (const auto& bell : result.bands)
    {
        EXPECT_EQ (bell.gain, 0.0f) << bell.frequency;
        EXPECT_EQ (bell.q, 1.1f);
        EXPECT_FALSE (bell.dynamic);
        EXPECT_EQ (bell.range, 0.0f);
        EXPECT_EQ (bell.threshold, -24.0f);
        EXPECT_EQ (bell.ratio, 2.0f);
        EXPECT_EQ (bell.attack, 15.0f);
        EXPECT_EQ (bell.release, 150.0f);
        EXPECT_EQ (bell.knee, 6.0f);
    }
}

double summedResponse (const std::vector<MatchBand>& bells, double frequency, double rate, bool lowered)
{
    double sum = 0.0;

    // Taken by value, since lowered changes the gain. Lowering by the range gives a dynamic bell's
    // deepest state; for static bells the range is 0 and both sums agree.
    for (auto bell : bells)
    {
        if (lowered)
            bell.gain -= bell.range;

        sum += MatchEQ::bellResponseDb (bell, frequency, rate);
    }

    return sum;
}

const MatchSettings defaults;
} // namespace

// Several rows carry two faults at once, and the expected message shows which check comes first:
// validity, then the profile rates, then the playback rate, then the levels. A target with a NaN
// level at rate 0, for example, asks for playback to start.
TEST (MatchFit, ReportsTheFirstFailingCheck)
{
    const auto good = flatProfile();
    auto invalidWithBadRate = flatProfile (-30.0, 0.0);
    invalidWithBadRate.valid = false;
    auto lowRate = flatProfile (-30.0, 7999.0);
    auto nanRate = flatProfile (-30.0, std::nan (""));
    auto infiniteRate = flatProfile (-30.0, std::numeric_limits<double>::infinity());
    auto nanLevel = flatProfile();
    nanLevel.levelDb[5] = std::nan ("");
    auto infiniteLevel = flatProfile();
    infiniteLevel.levelDb[127] = -std::numeric_limits<double>::infinity();
    const auto sevenBands = contentInBands (40, 7);

    const char* const learnBoth = "Learn both reference and target first.";
    const char* const badProfileRate = "Invalid spectral profile sample rate.";
    const char* const startAudio = "Start audio playback before applying Match.";
    const char* const badProfile = "Invalid spectral profile.";
    const char* const tooNarrow = "Not enough shared frequency content. Learn a broader passage.";

    const struct
    {
        const char* what;
        const SpectralProfile& reference;
        const SpectralProfile& target;
        double rate;
        const char* message;
    } cases[] = {
        { "invalid target with a bad rate", good, invalidWithBadRate, 48000.0, learnBoth },
        { "invalid reference", invalidWithBadRate, good, 0.0, learnBoth },
        { "reference below 8000 Hz", lowRate, good, 0.0, badProfileRate },
        { "target rate NaN", good, nanRate, 0.0, badProfileRate },
        { "target rate infinite", good, infiniteRate, 48000.0, badProfileRate },
        { "never prepared", good, nanLevel, 0.0, startAudio },
        { "rate NaN", good, good, std::nan (""), startAudio },
        { "rate just below 8000 Hz", good, good, 7999.9, startAudio },
        { "a NaN level", nanLevel, good, 48000.0, badProfile },
        { "an infinite level above every rate", good, infiniteLevel, 48000.0, badProfile },
        { "seven shared bands", sevenBands, sevenBands, 48000.0, tooNarrow },
    };

    for (const auto& c : cases)
    {
        const auto result = MatchEQ::fitBands (c.reference, c.target, defaults, c.rate);
        EXPECT_EQ (result.error, juce::String (c.message)) << c.what;
        EXPECT_TRUE (result.bands.empty()) << c.what;
    }
}

TEST (MatchFit, SharedBandsNeedContentInBothProfilesUpToTheUpperLimit)
{
    // A band and a rate whose 0.45 is exactly that band's frequency.
    int edgeBand = -1;
    double edgeRate = 0.0;

    for (int k = 96; k < numProfileBands && edgeBand < 0; ++k)
    {
        const auto f = MatchEQ::profileBandFrequency (k);
        // The quotient is rounded, so multiplying it by 0.45 may miss f in the last digit. The
        // search starts two doubles below it and tries five neighbouring rates, moving on to the
        // next band if none gives f exactly.
        auto rate = std::nextafter (std::nextafter (f / 0.45, 0.0), 0.0);

        for (int step = 0; step < 5 && edgeBand < 0; ++step, rate = std::nextafter (rate, 1.0e9))
            if (0.45 * rate == f)
                edgeBand = k, edgeRate = rate;
    }

    ASSERT_GE (edgeBand, 0);
    // The edge band is the topmost of eight. One representable step down in the rate puts it above
    // the limit and leaves seven, one too few.
    const auto firstEdgeContent = edgeBand - 7;

    // Seven bands sit at the maximum, so band 7 alone decides whether there are eight. With a
    // maximum of 3.7 dB, -51.3 dB is exactly 55 down and does not count, while -51.299 dB does.
    // The floor follows each profile's own maximum, hence -67 dB for a maximum of -12.
    auto sevenAndOneAtFloor = [] (double maximum, double eighth)
    {
        return makeProfile ([=] (int k)
                            { return k < 7 ? maximum : (k == 7 ? eighth : -300.0); });
    };

    const auto full = flatProfile();

    // Content must overlap, not just be wide enough in each profile: bands 40 to 47 against 41 to
    // 48 share only 41 to 47, which is seven.
    const struct
    {
        const char* what;
        SpectralProfile reference, target;
        double rate;
        bool fits;
    } cases[] = {
        { "eight bands", contentInBands (40, 8), contentInBands (40, 8), 48000.0, true },
        { "seven bands", contentInBands (40, 7), contentInBands (40, 7), 48000.0, false },
        { "eight in the reference, seven of them in the target", contentInBands (40, 8), contentInBands (41, 8), 48000.0, false },
        { "reference band exactly 55 dB down", sevenAndOneAtFloor (3.7, 3.7 - 55.0), full, 48000.0, false },
        { "reference band just above 55 dB down", sevenAndOneAtFloor (3.7, 3.7 - 54.999), full, 48000.0, true },
        { "target band exactly 55 dB down", full, sevenAndOneAtFloor (-12.0, -67.0), 48000.0, false },
        { "target band just above 55 dB down", full, sevenAndOneAtFloor (-12.0, -66.999), 48000.0, true },
        { "top band at the upper limit", contentInBands (firstEdgeContent, 8), contentInBands (firstEdgeContent, 8), edgeRate, true },
        { "top band just above the upper limit", contentInBands (firstEdgeContent, 8), contentInBands (firstEdgeContent, 8), std::nextafter (edgeRate, 0.0), false },
        { "upper limit from the target's rate", contentInBands (firstEdgeContent, 8), contentInBands (firstEdgeContent, 8, edgeRate * 0.999), 48000.0, false },
    };

    for (const auto& c : cases)
    {
        const auto result = MatchEQ::fitBands (c.reference, c.target, defaults, c.rate);
        EXPECT_EQ (result.error.isEmpty(), c.fits) << c.what << ": " << result.error;
        EXPECT_EQ (result.bands.size(), c.fits ? 16u : 0u) << c.what;
    }
}

TEST (MatchFit, NoCorrectionForEqualShapesOrAmountZero)
{
    juce::Random random (7);
    const auto shape = randomProfile (random, 48000.0);
    auto louder = shape;

    // A uniform offset is a difference in loudness, not in shape, and the fit must not turn it
    // into gain.
    for (auto& level : louder.levelDb)
        level += 12.3;

    auto swingingShape = shape;
    addSwingingTemporal (swingingShape);
    auto swingingLouder = louder;
    addSwingingTemporal (swingingLouder);
    auto different = randomProfile (random, 48000.0);
    addSwingingTemporal (different);

    MatchSettings amountZero;
    amountZero.amount = 0.0f;

    expectUntouchedBells (MatchEQ::fitBands (shape, swingingShape, defaults, 48000.0));
    expectUntouchedBells (MatchEQ::fitBands (shape, swingingLouder, defaults, 48000.0));
    expectUntouchedBells (MatchEQ::fitBands (louder, swingingShape, defaults, 96000.0));
    // Here the shapes do differ and the target has the statistics for dynamic bells, so only the
    // amount of 0 can keep the gains at 0.
    expectUntouchedBells (MatchEQ::fitBands (shape, different, amountZero, 48000.0));
}

TEST (MatchFit, PlacesSixteenBellsUpToTheUsableTop)
{
    const auto wide = MatchEQ::fitBands (flatProfile(), flatProfile(), defaults, 48000.0);
    ASSERT_EQ (wide.bands.size(), 16u);
    // Equal steps on a logarithmic scale: fifteen steps from 30 to 16000 Hz give a factor of about
    // 1.52, so 30 is followed by 45.6 and 69.3. The figures are rounded to four digits, hence the
    // relative tolerance.
    const double expected[] = { 30.0, 45.60, 69.30, 105.3, 160.1, 243.3, 369.8, 562.0, 854.1, 1298.0, 1973.0, 2999.0, 4557.0, 6927.0, 10530.0, 16000.0 };

    for (size_t b = 0; b < 16; ++b)
        EXPECT_NEAR (wide.bands[b].frequency, expected[b], expected[b] * 5.0e-4) << b;

    EXPECT_EQ (wide.bands[15].frequency, 16000.0f);

    // A reference learnt at 8000 Hz: only bands up to 3600 Hz are shared, the top bell sits at
    // 0.9 of that, and differences above it are ignored.
    const auto narrow = flatProfile (-30.0, 8000.0);
    const auto brightAbove = makeProfile ([] (int k)
                                          { return MatchEQ::profileBandFrequency (k) > 3600.0 ? -10.0 : -30.0; });
    const auto result = MatchEQ::fitBands (narrow, brightAbove, defaults, 48000.0);
    expectUntouchedBells (result);
    EXPECT_EQ (result.bands.front().frequency, 30.0f);
    EXPECT_EQ (result.bands.back().frequency, 3240.0f);

    for (size_t b = 1; b < 16; ++b)
        EXPECT_GT (result.bands[b].frequency, result.bands[b - 1].frequency);
}

TEST (MatchFit, SettingsThatAreNotFiniteActAsDefaults)
{
    juce::Random random (11);
    const auto reference = randomProfile (random, 48000.0);
    auto target = randomProfile (random, 48000.0);
    addSwingingTemporal (target);

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // An infinity counts as not set, not as a huge value: it yields the default, whereas the
    // finite 250, 0.01 and 40 further down are clamped to 100, 0.15 and 18.
    const MatchSettings notFinite[] = { { nan, nan, nan }, { inf, -inf, inf }, { -inf, inf, -nan } };

    const auto expected = MatchEQ::fitBands (reference, target, defaults, 48000.0);

    for (const auto& settings : notFinite)
        expectIdentical (MatchEQ::fitBands (reference, target, settings, 48000.0), expected, "not finite");

    expectIdentical (MatchEQ::fitBands (reference, target, { 250.0f, 0.01f, 40.0f }, 48000.0),
                     MatchEQ::fitBands (reference, target, { 100.0f, 0.15f, 18.0f }, 48000.0),
                     "clamped");
}

TEST (MatchFit, DynamicCandidatesFollowGainFrequencyAndTemporalRules)
{
    auto target = flatProfile (-30.0, 44100.0);
    addSwingingTemporal (target);

    // Each bell sits in its own temporal band; the cases change one condition at a time.
    std::vector<MatchBand> bells (8);
    const float frequencies[] = { 100.0f, 200.0f, 400.0f, 800.0f, 1600.0f, 3200.0f, 19850.0f, 19846.0f };
    const float gains[] = { -1.0f, -0.99f, -6.0f, -6.0f, -6.0f, 3.0f, -6.0f, -6.0f };

    for (size_t b = 0; b < bells.size(); ++b)
    {
        bells[b].frequency = frequencies[b];
        bells[b].gain = gains[b];
    }

    const auto at = [] (float f)
    { return (size_t) MatchEQ::temporalBandIndex (f); };
    // Spoils one condition each, just past its limit: 63 frames instead of 64, 4.99 dB instead of
    // 5, -65.01 dB instead of -65. Bell 1 is too shallow at -0.99 dB and bell 5 is a boost, so of
    // the lower six only bell 0, at exactly -1 dB, is left.
    target.temporalCount[at (400.0f)] = 63.0;
    target.temporalDeviation[at (800.0f)] = 4.99;
    target.temporalMean[at (1600.0f)] = -65.01;

    auto candidates = DynamicBandSelection::findDynamicCandidates (bells, target);
    std::vector<int> found;

    for (const auto& c : candidates)
        found.push_back (c.bell);

    // 0.45 of 44100 Hz is 19845 Hz: the two top bells lie above it.
    EXPECT_EQ (found, std::vector<int> ({ 0 }));
    ASSERT_FALSE (candidates.empty());
    EXPECT_EQ (candidates[0].absGain, 1.0f);
    EXPECT_EQ (candidates[0].frequency, 100.0f);

    // The limits themselves qualify.
    target.temporalCount[at (400.0f)] = 64.0;
    target.temporalDeviation[at (800.0f)] = 5.0;
    target.temporalMean[at (1600.0f)] = -65.0;
    bells[6].frequency = 19844.99f;
    found.clear();

    for (const auto& c : DynamicBandSelection::findDynamicCandidates (bells, target))
        found.push_back (c.bell);

    EXPECT_EQ (found, std::vector<int> ({ 0, 2, 3, 4, 6 }));
}

TEST (MatchFit, DynamicSelectionTakesDeepestCutsSpacedApart)
{
    const auto octavesAbove = [] (float f, double octaves)
    { return (float) (f * std::pow (2.0, octaves)); };

    const struct
    {
        const char* what;
        // Each candidate lists bell index, cut depth in dB and frequency. The result is in order
        // of selection, not bell order: depths 2, 5, 3, 4 and 1.5 give bells 1, 3, 2, where the
        // cap of three ends the choice. In the row with 4000 and 3000 Hz, the latter is 1.58
        // octaves from 1000 Hz but only 0.42 from the already chosen 4000 Hz, so it is refused.
        std::vector<DynamicBandSelection::DynamicCandidate> candidates;
        std::vector<int> selected;
    } cases[] = {
        { "deepest first, at most three", { { 0, 2.0f, 100.0f }, { 1, 5.0f, 400.0f }, { 2, 3.0f, 1600.0f }, { 3, 4.0f, 6400.0f }, { 4, 1.5f, 12800.0f } }, { 1, 3, 2 } },
        { "equal cuts keep bell order", { { 2, 3.0f, 100.0f }, { 5, 3.0f, 1000.0f }, { 9, 3.0f, 10000.0f }, { 12, 3.0f, 30.0f } }, { 2, 5, 9 } },
        { "too close to a deeper cut", { { 0, 2.0f, 1000.0f }, { 1, 6.0f, octavesAbove (1000.0f, 0.7499) }, { 2, 1.0f, 5000.0f } }, { 1, 2 } },
        { "just far enough", { { 0, 2.0f, 1000.0f }, { 1, 6.0f, octavesAbove (1000.0f, 0.7501) } }, { 1, 0 } },
        { "too close below", { { 0, 6.0f, 1000.0f }, { 1, 2.0f, octavesAbove (1000.0f, -0.7499) }, { 2, 1.0f, octavesAbove (1000.0f, -0.7501) } }, { 0, 2 } },
        { "spacing checked against every chosen one", { { 0, 6.0f, 1000.0f }, { 1, 5.0f, 4000.0f }, { 2, 4.0f, 3000.0f } }, { 0, 1 } },
        { "none", {}, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DynamicBandSelection::selectDynamicBells (c.candidates), c.selected) << c.what;
}

TEST (MatchFit, DeepCutsOfASwingingTargetTurnDynamic)
{
    // The target is much louder around 1.3 kHz and 5 kHz, so the fit cuts there.
    const auto reference = flatProfile();
    auto target = makeProfile ([] (int k)
                               { return -30.0 + gaussianBump (k, 80.0, 4.0, 10.0) + gaussianBump (k, 104.0, 4.0, 8.0); });
    auto steady = target;
    addSwingingTemporal (target, -24.0);

    const auto result = MatchEQ::fitBands (reference, target, defaults, 48000.0);
    ASSERT_TRUE (result.error.isEmpty());
    int dynamicCount = 0;

    for (size_t l = 0; l < result.bands.size(); ++l)
    {
        const auto& bell = result.bands[l];

        if (! bell.dynamic)
        {
            EXPECT_EQ (bell.range, 0.0f);
            EXPECT_EQ (bell.threshold, -24.0f);
            continue;
        }

        ++dynamicCount;
        EXPECT_LT (bell.gain, 0.0f) << l;
        EXPECT_GT (bell.range, 0.01f) << l;
        EXPECT_EQ (bell.ratio, 3.0f);
        EXPECT_EQ (bell.attack, 15.0f);
        EXPECT_EQ (bell.release, 150.0f);
        EXPECT_EQ (bell.knee, 3.0f);

        // The threshold depends on the bells earlier in the list, because they change the level
        // this bell receives. With a mean of -24 dB, earlier bells adding -1 dB and a gain of -8
        // dB, it comes to -24 + 3 - 1 - 4 = -26 dB. Only bells before l count, so the order of the
        // result matters.
        double before = 0.0;

        for (size_t j = 0; j < l; ++j)
            before += MatchEQ::bellResponseDb (result.bands[j], bell.frequency, 48000.0);

        EXPECT_EQ (bell.threshold, (float) juce::jlimit (-60.0, 0.0, -24.0 + 3.0 + before + 0.5 * bell.gain)) << l;
    }

    EXPECT_GE (dynamicCount, 2);
    EXPECT_LE (dynamicCount, 3);

    // Without temporal statistics the same cuts stay static.
    for (const auto& bell : MatchEQ::fitBands (reference, steady, defaults, 48000.0).bands)
        EXPECT_FALSE (bell.dynamic);
}

TEST (MatchFit, AgreesBitForBitWithThePlainEvaluation)
{
    juce::Random random (2024);
    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0, 8000.0, 22050.0 };
    const MatchSettings settingsTable[] = { {}, { 100.0f, 0.15f, 1.0f }, { 60.0f, 2.0f, 18.0f }, { 100.0f, 0.3f, 3.0f }, { 0.0f, 0.5f, 9.0f } };
    int scaledFirst = 0, scaledSecond = 0, threeDynamic = 0;

    // The moduli 6 for the rate and 5 for the settings share no factor, so no pair of the two
    // repeats within 24 scenarios. Every fourth reference is learnt at 8000 Hz, which narrows the
    // shared range to 3600 Hz at most.
    for (int scenario = 0; scenario < 24; ++scenario)
    {
        const auto rate = rates[scenario % 6];
        const auto profileRate = scenario % 4 == 0 ? 8000.0 : 48000.0;
        const auto reference = randomProfile (random, profileRate);
        auto target = randomProfile (random, 48000.0);

        // Every third target has no statistics, so its bells must stay static. Deviations are
        // drawn from 4 to 8 dB, and one below the 5 dB limit rules out dynamic bells too.
        if (scenario % 3 != 2)
            addSwingingTemporal (target, -40.0 + 20.0 * random.nextDouble(), 4.0 + 4.0 * random.nextDouble());

        const auto& settings = settingsTable[scenario % 5];
        const auto plain = PlainMatchFit::fit (reference, target, settings, rate);
        expectIdentical (MatchEQ::fitBands (reference, target, settings, rate), plain.result, "scenario " + std::to_string (scenario));

        // A scale below 1 shows that the plain fit had to scale down. The counts matter because
        // equal results prove little about a branch that no scenario takes.
        scaledFirst += plain.firstScale < 1.0f ? 1 : 0;
        scaledSecond += plain.secondScale < 1.0f ? 1 : 0;
        threeDynamic += plain.selectedDynamic == 3 ? 1 : 0;
    }

    // The scenarios reach both scaling searches and the cap on dynamic bells.
    EXPECT_GT (scaledFirst, 0);
    EXPECT_GT (scaledSecond, 0);
    EXPECT_GT (threeDynamic, 0);
}

TEST (MatchFit, SummedBellsStayWithinTheLimit)
{
    juce::Random random (99);
    const MatchSettings settingsTable[] = { { 100.0f, 0.15f, 1.0f }, { 100.0f, 0.3f, 4.0f }, {}, { 100.0f, 2.0f, 18.0f } };

    for (int scenario = 0; scenario < 8; ++scenario)
    {
        const auto reference = randomProfile (random, 48000.0);
        auto target = randomProfile (random, 48000.0);
        addSwingingTemporal (target);
        const auto& settings = settingsTable[scenario % 4];
        const auto result = MatchEQ::fitBands (reference, target, settings, 48000.0);
        ASSERT_EQ (result.bands.size(), 16u);

        // The check grid's 512 points, where the limit is enforced.
        for (int p = 0; p < 512; ++p)
        {
            // Logarithmic from 20 Hz at p = 0 to 20000 Hz at p = 511; p = 256 gives about 637 Hz.
            // The test makes no claim between these points, so this grid has to stay the same as
            // the one the fit checks.
            const auto f = 20.0 * std::pow (20000.0 / 20.0, p / 511.0);
            // Both extremes are checked: first with the dynamic bells at rest, then with each
            // lowered by its full range. No tolerance is allowed, so the fit may not exceed the
            // limit even by rounding.
            EXPECT_LE (std::abs (summedResponse (result.bands, f, 48000.0, false)), settings.limit) << scenario << " at " << f;
            EXPECT_LE (std::abs (summedResponse (result.bands, f, 48000.0, true)), settings.limit) << scenario << " at " << f;
        }
    }
}
