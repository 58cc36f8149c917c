// A session's errands: the errand thread, and the errands a session runs on its own.
#include "daw/core/brain/Errands.h"

#include "daw/core/Session.h"
#include "daw/core/brain/Readout.h"

namespace dawcore
{
ErrandThread::ErrandThread (std::function<void()> b) : juce::Thread ("daw-agent-run"), body (std::move (b)) {}

void ErrandThread::run()
{
    if (body != nullptr)
        body();
}

//==============================================================================
Errands::Errands (Session& owner) : session (owner), errandThread ([this] { runCurrent(); }) {}

Errands::~Errands()
{
    stop (-1);
}

bool Errands::start (const juce::String& name)
{
    if (errandThread.isThreadRunning())
        return false;

    current = name;
    return errandThread.startThread();
}

bool Errands::stop (int joinMs)
{
    if (! errandThread.isThreadRunning())
        return true;

    auto& client = session.brain().client();
    client.abortWaits.store (true, std::memory_order_release);
    errandThread.signalThreadShouldExit();
    errandThread.wake.signal();
    // Only wait: juce::Thread::stopThread kills a thread that outlives the wait.
    const bool stopped = errandThread.waitForThreadToExit (joinMs);
    client.abortWaits.store (false, std::memory_order_release);
    return stopped;
}

void Errands::runCurrent()
{
    const auto name = current;

    // The thread was started without an errand: nothing to do.
    if (name.isEmpty())
        return;

    if (! session.host().runErrand (name))
        runOwn (name);
}

bool Errands::isOwn (const juce::String& name)
{
    return name == "flush_coedits" || name == "readout";
}

bool Errands::runOwn (const juce::String& name)
{
    if (! isOwn (name))
        return false;

    auto& link = session.brain();

    if (! link.ensure())
        return false;

    // The brain hears about the project first, then what it missed: the co-edits and the
    // edit itself.
    link.greetIfOwed();
    link.flush (30000);
    link.pushSnapshot (true);
    runOwnWork (name);
    return true;
}

void Errands::runOwnWork (const juce::String& name)
{
    if (name == "readout")
        readout::fetch (session);
}
}
