#include "SpectrumAnalyzer.h"

SpectrumAnalyzer::SpectrumAnalyzer (BrevantAudioProcessor& processorToUse) : processor (processorToUse) {}

void SpectrumAnalyzer::setDisplayRange (float) {}
