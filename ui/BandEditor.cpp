#include "BandEditor.h"

BandEditor::BandEditor (BrevantAudioProcessor& processorToUse) : processor (processorToUse) {}

