// The three analyses of one audio clip (Match Key, Tune Notes, Extract Groove) are the
// session's errands (daw/core/brain/ClipAnalysis.cpp); the window's functions of their answers
// forward to it. A reference's profile and a transposition are the session's too
// (daw/core/brain/ReferenceErrands.cpp).

#include "daw/core/brain/ClipAnalysis.h"
#include "daw/window/DawComponent.h"

void DawComponent::takeKeyMatch (const juce::var& reply, const MatchKeyJob& job)
{
    dawcore::clipanalysis::takeKeyMatch (*session, reply, job);
}

void DawComponent::takeNoteTuning (const juce::var& reply, const PitchCorrectJob& job)
{
    dawcore::clipanalysis::takeNoteTuning (*session, reply, job);
}

void DawComponent::takeExtractedGroove (const juce::var& reply, const ExtractGrooveJob& job)
{
    dawcore::clipanalysis::takeExtractedGroove (*session, reply, job);
}
