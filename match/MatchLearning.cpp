#include "MatchEQ.h"

void MatchEQ::analyseBlock (const AnalysisBlock&) {}
