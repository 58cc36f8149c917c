// A session's errands: the errand thread, and the errands a session runs on its own.
#include "daw/core/brain/Errands.h"

#include "daw/core/Session.h"
#include "daw/core/brain/ClipAnalysis.h"
#include "daw/core/brain/Separation.h"
#include "daw/core/project/ProjectImport.h"
#include "daw/core/brain/Turns.h"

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

    if (session.host().runErrand (name))
        return;

    runOwn (name);
    session.turns().turnErrandRuns = false;
    session.host().errandEnded (name);

    // The next clip analysis waiting starts once this errand has ended. The session window's
    // timer starts the queued errands in its own order with its others.
    if (! session.isHeldByWindow())
        juce::MessageManager::callAsync ([weak = juce::WeakReference<Session> (&session)] { startNextAnalysis (weak, 200); });
}

void Errands::startNextAnalysis (juce::WeakReference<Session> weak, int triesLeft)
{
    auto* s = weak.get();

    if (s == nullptr)
        return;

    // The errand thread is on its way out: a moment later it is gone. One that runs on after
    // that is another errand, which starts the next itself when it ends.
    if (s->errands().isRunning())
    {
        if (triesLeft > 0)
            juce::Timer::callAfterDelay (5, [weak, triesLeft] { startNextAnalysis (weak, triesLeft - 1); });

        return;
    }

    clipanalysis::startNext (*s);
}

bool Errands::isOwn (const juce::String& name)
{
    return name == "flush_coedits" || projectimport::isErrand (name) || clipanalysis::isErrand (name) || name == "separate"
           || turns::isTurn (name) || name == "undo";
}

bool Errands::runOwn (const juce::String& name)
{
    if (! isOwn (name))
        return false;

    auto& link = session.brain();

    if (! link.ensure())
    {
        // A queued analysis that cannot reach the brain leaves its queue: started again, it
        // would fail the same way at once.
        session.clipAnalysis().dropFirst (name);
        return false;
    }

    // The brain hears about the project first, then what it missed: the co-edits and the
    // edit itself.
    link.greetIfOwed();
    session.host().brainCatchUp (30000);
    link.flush (30000);
    link.pushSnapshot (true);
    runOwnWork (name);
    return true;
}

void Errands::runOwnWork (const juce::String& name)
{
    if (projectimport::isErrand (name))
        projectimport::runErrand (session, name);
    else if (name == "separate")
        separation::run (session);
    else if (clipanalysis::isErrand (name))
        clipanalysis::run (session, name);
    else if (turns::isTurn (name))
        turns::run (session, name);
    else if (name == "undo")
        turns::undo (session);
}
}
