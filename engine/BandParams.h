#pragma once

// One band's parameters at one moment, as the band chain and the interface read them.
struct BandParams
{
    bool active = false;
    float frequency = 1000.0f;
    float gain = 0.0f;
    float q = 0.707f;
    int filterType = 0;
    int filterSlope = 1;
    int channelMode = 0;
    bool dynamicEnabled = false;
    float threshold = -24.0f;
    float ratio = 2.0f;
    float attack = 15.0f;
    float release = 150.0f;
    float knee = 6.0f;
    bool soloMode = false;
    float range = 0.0f;
};

// The signal a band filters, in the order of the "channelMode" choice list. Scoped, and plain
// ints underneath, since parameters and snapshots carry the choice as its index.
namespace ChannelMode
{
enum : int
{
    stereo,
    mid,
    side,
    left,
    right
};
} // namespace ChannelMode
