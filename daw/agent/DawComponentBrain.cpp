// The window's co-edit queue and edit snapshot: the session's brain link keeps them
// (daw/core/brain/BrainLink.h) and checks a co-edit first (daw/core/brain/CoeditQueue.h, where
// a co-edit of the user's own also turns a scratch folder into a project).
#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/project/Closing.h"
#include "daw/window/DawComponent.h"

//==============================================================================
// Co-edit queue

void DawComponent::queueCoedit (const juce::String& url, bool fromUser)
{
    // Only a true fromUser reaches coedits::user, the entry that can turn a scratch folder into a
    // project, so a change that merely comes along with another action must pass false or it could
    // create a project.
    if (fromUser)
        dawcore::coedits::user (*session, url);
    else
        dawcore::coedits::carried (*session, url);
}

// Works from the two strings alone: no session is passed, so the co-edit need not be in the queue.
juce::String DawComponent::coeditParam (const juce::String& url, const juce::String& key)
{
    return dawcore::BrainLink::coeditParam (url, key);
}

bool DawComponent::trackHasNoBrainStem (const juce::String& trackId)
{
    return dawcore::coedits::trackHasNoBrainStem (*session, trackId);
}

void DawComponent::noteDuckTriggerMoved (const juce::String& url)
{
    dawcore::coedits::noteDuckTriggerMoved (*session, url);
}

juce::String DawComponent::muteCoedit (const juce::String& stem, bool muted)
{
    return dawcore::coedits::muteCoedit (*session, stem, muted);
}

bool DawComponent::coeditIsFactReport (const juce::String& url)
{
    return dawcore::BrainLink::coeditIsFactReport (url);
}

// The list is returned by value, so a caller that edits it does not change the queue.
juce::StringArray DawComponent::queuedCoedits()
{
    return session->brain().queued();
}

void DawComponent::flushCoedits (int limitMs)
{
    session->brain().flush (limitMs);
}

// Both lists are taken by value and moved on, so a caller done with its own should move them in;
// passing named variables copies the strings and records first.
void DawComponent::putCoeditsBackInFront (juce::StringArray strings, std::vector<dawsession::CoeditSent> records)
{
    session->brain().putBackInFront (std::move (strings), std::move (records));
}

void DawComponent::applyDuckHits (const juce::var& hits)
{
    dawcore::coedits::applyDuckHits (*session, hits);
}

//==============================================================================
// The edit snapshot

void DawComponent::storeEditSnapshot (const juce::var& snapshot)
{
    session->brain().storeSnapshot (snapshot);
}

void DawComponent::pushEditSnapshot (bool reliable)
{
    session->brain().pushSnapshot (reliable);
}

// Goes through the coedits functions with the whole session, where flushCoedits calls the brain
// link directly, so one cannot simply replace the other.
void DawComponent::flushCoeditsNow (int budgetMs)
{
    dawcore::coedits::flushNow (*session, budgetMs);
}

void DawComponent::parkUnheardCoedits()
{
    dawcore::closing::parkUnheard (*session);
}
