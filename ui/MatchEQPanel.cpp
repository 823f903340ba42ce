#include "MatchEQPanel.h"

MatchEQPanel::MatchEQPanel (BrevantAudioProcessor& processorToUse) : processor (processorToUse) {}

