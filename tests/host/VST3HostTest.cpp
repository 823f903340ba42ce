#include <cmath>
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_dsp/juce_dsp.h>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The bundle under test: the one in the build tree, or an installed copy named by --bundle=.
juce::String bundlePath = BREVANT_VST3_PATH;

// Returns null when the bundle holds no plug-in or the instance cannot be created, so callers have
// to check. The first type found is the one loaded.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat (0)->findAllTypesForFile (types, bundlePath);

    if (types.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = formats.createPluginInstance (*types[0], sampleRate, blockSize, error);

    if (instance != nullptr)
    {
        // Buses and play configuration are set before prepareToPlay, so the plug-in is prepared
        // for the stereo layout and block size the tests use.
        instance->enableAllBuses();
        instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
    }

    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

// The value is the normalised one, 0 to 1. A failed ASSERT_NE returns from this helper only; the
// calling test carries on with the failure recorded.
void setPlainValue (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
{
    auto* parameter = findParameter (plugin, name);
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost (normalised);
}

// The phase starts at 0 on each call, so every block is identical: processSine can feed several
// and a test can compare the last output with a fresh makeSine sample by sample.
juce::AudioBuffer<float> makeSine()
{
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate));

    return buffer;
}

// Runs the sine through a few blocks so parameter changes have reached the processor.
juce::AudioBuffer<float> processSine (juce::AudioPluginInstance& plugin)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer;

    for (int i = 0; i < 4; ++i)
    {
        buffer = makeSine();
        plugin.processBlock (buffer, midi);
    }

    return buffer;
}

// The latency the plug-in reports for a number of 2x stages: the framework oversampler's with
// polyphase IIR half-band filters, normal quality and no integer-latency compensation,
// truncated toward zero to whole samples; none without stages.
int oversamplingLatency (int numStages)
{
    if (numStages == 0)
        return 0;

    juce::dsp::Oversampling<float> oversampling (2, (size_t) numStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
    oversampling.initProcessing ((size_t) blockSize);
    return (int) oversampling.getLatencyInSamples();
}

// A profile as the plug-in stores one after learning: a whole number of 16384-frame analysis
// blocks at the host rate, levels with all the digits a pass leaves and, for a target,
// temporal statistics over the pass's 64-frame steps.
std::unique_ptr<juce::XmlElement> learntProfile (const juce::String& tag, std::mt19937& random, int numBlocks, bool withTemporal)
{
    std::uniform_real_distribution<double> level { -96.0, -12.0 }, deviation { 0.0, 14.0 };
    auto profile = std::make_unique<juce::XmlElement> (tag);
    const auto seconds = numBlocks * 16384 / sampleRate;
    profile->setAttribute ("version", 1);
    profile->setAttribute ("sampleRate", sampleRate);
    profile->setAttribute ("seconds", seconds);

    for (int k = 0; k < 128; ++k)
        profile->createNewChildElement ("Bin")->setAttribute ("db", level (random));

    if (withTemporal)
    {
        auto* temporal = profile->createNewChildElement ("Temporal");
        const auto temporalSeconds = seconds - 64 / sampleRate;
        const auto frames = std::floor (temporalSeconds * sampleRate / 64);
        temporal->setAttribute ("version", 1);
        temporal->setAttribute ("sampleRate", sampleRate);
        temporal->setAttribute ("seconds", temporalSeconds);
        temporal->setAttribute ("points", 48);

        for (int i = 0; i < 48; ++i)
        {
            auto* band = temporal->createNewChildElement ("T");
            band->setAttribute ("m", level (random));
            band->setAttribute ("r", deviation (random));
            band->setAttribute ("n", frames - 7 * i);
        }
    }

    return profile;
}

// A hosted plug-in's state is the host's wrapping of the plug-in's own block: the component's
// state in base64, that is the block followed by the framework's private trailer, and the
// controller's state.
juce::MemoryBlock componentState (const juce::XmlElement& wrapping)
{
    juce::MemoryBlock component;

    if (auto* element = wrapping.getChildByName ("IComponent"))
        component.fromBase64Encoding (element->getAllSubText());

    return component;
}

std::unique_ptr<juce::XmlElement> pluginDocument (const juce::MemoryBlock& hostState)
{
    const auto wrapping = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (wrapping == nullptr)
        return nullptr;

    const auto component = componentState (*wrapping);
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

// The host's state with the plug-in's block replaced by one holding the document; empty when
// the state is not a wrapping of a plug-in block.
juce::MemoryBlock withPluginDocument (const juce::MemoryBlock& hostState, const juce::XmlElement& document)
{
    const auto wrapping = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* element = wrapping != nullptr ? wrapping->getChildByName ("IComponent") : nullptr;

    if (element == nullptr)
        return {};

    // The block: 8 bytes of header, the text whose length the header holds, a zero byte.
    const auto component = componentState (*wrapping);

    if (component.getSize() < 8)
        return {};

    const auto blockSize = 8 + (size_t) juce::ByteOrder::littleEndianInt (component.begin() + 4) + 1;

    if (blockSize > component.getSize())
        return {};

    juce::MemoryBlock replaced;
    juce::AudioProcessor::copyXmlToBinary (document, replaced);
    replaced.append (component.begin() + blockSize, component.getSize() - blockSize);
    element->deleteAllTextElements();
    element->addTextElement (replaced.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*wrapping, result);
    return result;
}

// The same elements, attributes and numbers, each number within the 16 significant digits
// of its written form.
void expectSameStoredNumbers (const juce::XmlElement& expected, const juce::XmlElement& actual, const juce::String& where)
{
    ASSERT_TRUE (actual.hasTagName (expected.getTagName())) << where;
    ASSERT_EQ (actual.getNumAttributes(), expected.getNumAttributes()) << where;

    for (int i = 0; i < expected.getNumAttributes(); ++i)
    {
        const auto& name = expected.getAttributeName (i);
        ASSERT_TRUE (actual.hasAttribute (name)) << where << " " << name;
        const auto value = expected.getDoubleAttribute (name);
        EXPECT_NEAR (actual.getDoubleAttribute (name), value, std::abs (value) * 1.0e-15) << where << " " << name;
    }

    ASSERT_EQ (actual.getNumChildElements(), expected.getNumChildElements()) << where;

    for (int i = 0; i < expected.getNumChildElements(); ++i)
        expectSameStoredNumbers (*expected.getChildElement (i), *actual.getChildElement (i), where + "/" + expected.getChildElement (i)->getTagName() + juce::String (i));
}

class VST3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr) << "could not load " << bundlePath;
    }

    // GoogleTest calls TearDown even after a fatal failure in SetUp, when plugin may be null.
    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (VST3Host, AnnouncesItselfAndItsParametersInHostOrder)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (juce::File (description.fileOrIdentifier), juce::File (bundlePath));
    EXPECT_EQ (description.name, "Brevant EQ");
    EXPECT_EQ (description.manufacturerName, "Corvane Studio");
    EXPECT_EQ (description.version, "0.1.4");
    EXPECT_TRUE (description.category.contains ("EQ")) << description.category;
    EXPECT_FALSE (description.isInstrument);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->hasEditor());

    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 1603);

    // Three global parameters come first, then 15 for each of 100 bands, then the 100 ranges: 3 +
    // 1500 + 100 = 1603. Mute n sits at 17 + 15 * (n - 1), which gives 1502 for band 100. Ranges
    // stand after all the bands, not within them.
    const std::pair<int, const char*> names[] = {
        { 0, "Bypass" },
        { 1, "Output" },
        { 2, "Oversampling" },
        { 3, "Active 1" },
        { 4, "Frequency 1" },
        { 17, "Mute 1" },
        { 18, "Active 2" },
        { 1502, "Mute 100" },
        { 1503, "Range 1" },
        { 1602, "Range 100" },
    };

    for (const auto& [index, name] : names)
        EXPECT_EQ (parameters[index]->getName (100), name) << index;

    EXPECT_EQ (plugin->getBypassParameter(), parameters[0]);
}

TEST_F (VST3Host, PassesAudioAndAppliesOutputGainAndBypass)
{
    const auto input = makeSine();

    const auto unity = processSine (*plugin);

    // Exact equality: with default settings the plug-in must hand the samples through bit for bit,
    // not merely closely.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (unity.getSample (ch, i), input.getSample (ch, i));

    setPlainValue (*plugin, "Output", 0.0f); // -24 dB
    const auto attenuated = processSine (*plugin);
    // -24 dB as a factor is 10^(-24 / 20) = 10^-1.2, about 0.063.
    const auto gain = std::pow (10.0f, -1.2f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (attenuated.getSample (ch, i), input.getSample (ch, i) * gain, 1.0e-7f);

    // Output stays at -24 dB here, so getting the input back exactly shows that bypass skips the
    // output gain as well.
    setPlainValue (*plugin, "Bypass", 1.0f);
    const auto bypassed = processSine (*plugin);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (bypassed.getSample (ch, i), input.getSample (ch, i));
}

TEST_F (VST3Host, StateWrittenByOneInstanceRestoresInAnother)
{
    setPlainValue (*plugin, "Output", 0.75f);
    setPlainValue (*plugin, "Active 3", 1.0f);
    setPlainValue (*plugin, "Gain 3", 0.25f);
    setPlainValue (*plugin, "Range 3", 0.5f);
    processSine (*plugin);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 8u);

    auto second = loadPlugin();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());

    // Gain 4 was not set above; it checks that a parameter left alone also agrees between the two
    // instances.
    for (const auto* name : { "Output", "Active 3", "Gain 3", "Range 3", "Gain 4" })
        EXPECT_NEAR (findParameter (*second, name)->getValue(), findParameter (*plugin, name)->getValue(), 1.0e-6f) << name;

    second->releaseResources();
}

TEST_F (VST3Host, ReportsTheLatencyOfEachOversamplingChoiceExactly)
{
    // Each further stage adds the latency of its filters at a higher rate, so once truncated
    // two choices may report the same number; none with stages reports 0.
    ASSERT_GT (oversamplingLatency (1), 0);
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    // Up through every choice and back, each switch rebuilding the oversampler.
    for (const auto stages : { 1, 2, 3, 2, 0, 3, 0 })
    {
        setPlainValue (*plugin, "Oversampling", (float) stages / 3.0f);
        processSine (*plugin);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (plugin->getLatencySamples(), oversamplingLatency (stages)) << stages << " stages";
    }
}

TEST_F (VST3Host, RestoresLearntProfilesAndGivesThemBack)
{
    juce::MemoryBlock initial;
    plugin->getStateInformation (initial);
    auto state = pluginDocument (initial);
    ASSERT_NE (state, nullptr);
    ASSERT_TRUE (state->hasTagName ("PARAMETERS"));

    // The plug-in's own state with the engine's element replaced by one holding profiles.
    std::mt19937 random { 5 };

    while (auto* stale = state->getChildByName ("MatchEQ"))
        state->removeChildElement (stale, true);

    auto* match = state->createNewChildElement ("MatchEQ");
    match->setAttribute ("version", 2);
    match->setAttribute ("amount", 80.0);
    match->setAttribute ("smoothing", 0.75);
    match->setAttribute ("limit", 6.0);
    match->addChildElement (learntProfile ("Reference", random, 29, false).release());
    match->addChildElement (learntProfile ("Target", random, 36, true).release());

    const auto stored = withPluginDocument (initial, *state);
    ASSERT_FALSE (stored.isEmpty());
    plugin->setStateInformation (stored.getData(), (int) stored.getSize());

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto restored = pluginDocument (saved);
    ASSERT_NE (restored, nullptr);
    const auto* restoredMatch = restored->getChildByName ("MatchEQ");
    ASSERT_NE (restoredMatch, nullptr);
    EXPECT_EQ (restored->getChildElement (restored->getNumChildElements() - 1), restoredMatch);
    expectSameStoredNumbers (*match, *restoredMatch, "MatchEQ");
}

// A host writes normalised values, restores an earlier state and reads the parameters back:
// each must read back what the state holds, switches and choices included, and the state the
// plug-in gives after the restore is the restored one, byte for byte.
class VST3HostRestore : public VST3Host
{
protected:
    void SetUp() override
    {
        VST3Host::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so the pointer is
        // checked again before it is used.
        ASSERT_NE (plugin, nullptr);

        for (const auto& [name, normalised] : { std::pair { "Active 3", 1.0f }, { "Dynamic 3", 1.0f }, { "Solo 5", 1.0f }, { "Mute 7", 1.0f }, { "Filter type 3", 0.5f }, { "Channel mode 4", 1.0f }, { "Oversampling", 1.0f / 3.0f }, { "Frequency 3", 0.3f }, { "Range 3", 0.25f } })
            setPlainValue (*plugin, name, normalised);

        processSine (*plugin);
        plugin->getStateInformation (saved);
        // The expected values are read after a restore, so later restores are compared with what a
        // restore yields and not with the values first written.
        restoreSaved();

        for (auto* parameter : plugin->getParameters())
            stored.push_back (parameter->getValue());
    }

    void restoreSaved() { plugin->setStateInformation (saved.getData(), (int) saved.getSize()); }

    void expectStoredValues()
    {
        const auto& parameters = plugin->getParameters();

        // The tolerance is loose for continuous values but still catches a switch left in the
        // wrong position, which is off by 1. Exactness comes from the byte comparison below.
        for (int i = 0; i < parameters.size(); ++i)
            ASSERT_NEAR (stored[(size_t) i], parameters[i]->getValue(), 0.1f) << parameters[i]->getName (100);

        juce::MemoryBlock again;
        plugin->getStateInformation (again);
        EXPECT_TRUE (again == saved);
    }

    juce::MemoryBlock saved;
    std::vector<float> stored;
    // The seed is fixed and each test gets its own fixture, so a failing run repeats with the same
    // values.
    std::mt19937 random { 12 };
    std::uniform_real_distribution<float> anyValue { 0.0f, 1.0f };
};

// Every parameter in turn, in four shards of consecutive parameters so that each stays quick.
class VST3HostRestoreEach : public VST3HostRestore,
                            public ::testing::WithParamInterface<int>
{
};

TEST_P (VST3HostRestoreEach, ParameterReadsBackTheRestoredValue)
{
    constexpr int numShards = 4;
    const auto& parameters = plugin->getParameters();
    // Rounds up so that no parameter is left over: 1603 parameters give (1603 + 3) / 4 = 401 per
    // shard. The last shard starts at 1203 and has 400, hence the std::min in the loop.
    const auto shardSize = (parameters.size() + numShards - 1) / numShards;
    const auto first = GetParam() * shardSize;

    for (int i = first; i < std::min (first + shardSize, parameters.size()); ++i)
    {
        auto* parameter = parameters[i];
        const auto before = parameter->getValue();
        // No block is processed between this write and the restore, so the restored value must win
        // over a change the audio side has had no block to take in. The test of all parameters at
        // once does run blocks in between.
        parameter->setValue (anyValue (random));
        restoreSaved();
        ASSERT_NEAR (before, parameter->getValue(), 0.1f) << parameter->getName (100);
    }

    expectStoredValues();
}

// The range must cover 0 to numShards - 1; raising numShards alone would leave the parameters of
// the added shards untested.
INSTANTIATE_TEST_SUITE_P (Shards, VST3HostRestoreEach, ::testing::Range (0, 4));

TEST_F (VST3HostRestore, AllParametersAtOnceReadBackTheRestoredValues)
{
    for (int round = 0; round < 3; ++round)
    {
        for (auto* parameter : plugin->getParameters())
            parameter->setValue (anyValue (random));

        processSine (*plugin);
        restoreSaved();
        expectStoredValues();
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i < argc; ++i)
        if (const auto argument = juce::String (argv[i]); argument.startsWith ("--bundle="))
            bundlePath = argument.fromFirstOccurrenceOf ("=", false, false);

    // Must outlive RUN_ALL_TESTS, since the tests load plug-ins and run the message loop.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
