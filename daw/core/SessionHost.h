#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The project's operations without a screen. What shows a session (the session window, a
    test's host, or nothing) is reached only through SessionHost. */
namespace dawcore
{
    struct ClipChange;

    /** What the session reaches of whatever shows it: status lines, the Engineer feed's
        events, the news that the tracks changed (the views rebuild what they show), questions
        that need the user's yes, and the view choices the snapshot reports. Every method has a
        default that shows nothing; `ask` answers no. Message thread unless said otherwise. */
    struct SessionHost
    {
        virtual ~SessionHost() = default;

        /** A status line; any thread (a host shows it on its own message thread). */
        virtual void status (const juce::String&) {}

        /** A status line shown at once, before the caller goes on (message thread); one that
            needs no other path shows it as a status line. */
        virtual void statusNow (const juce::String& text) { status (text); }

        /** An event for the Engineer feed: a text is one feed line, an object one of the
            brain's events ("event" names it). */
        virtual void feed (const juce::var& event) { juce::ignoreUnused (event); }

        /** The tracks changed (set, order, names, grouping or what they hold): the views
            rebuild what they show before this returns. */
        virtual void tracksChanged() {}

        /** A clip operation changed what a picture of the clips shows (see ClipChange): the
            views refresh what they hold. */
        virtual void clipsChanged (const ClipChange& change) { juce::ignoreUnused (change); }

        /** The song's tempo that starts at `startSeconds` went from `oldBpm` to `newBpm`: the
            views keep the same music in sight. */
        virtual void tempoChanged (double startSeconds, double oldBpm, double newBpm)
        {
            juce::ignoreUnused (startSeconds, oldBpm, newBpm);
        }

        /** The edit changed in a way the snapshot shows; with `stamp`, the snapshot's quiet
            time starts again. */
        virtual void snapshotOwed (bool stamp) { juce::ignoreUnused (stamp); }

        /** A change the brain is told of, as a co-edit address, made by the user: the host
            that links a brain queues it; one without a brain drops it. */
        virtual void coedit (const juce::String& url) { juce::ignoreUnused (url); }

        /** The devices of a channel's chain changed (what is on it, their settings, their
            placement or their keys): the views that show it look again. `channel` is its id,
            empty when several changed. */
        virtual void devicesChanged (const juce::String& channel) { juce::ignoreUnused (channel); }

        /** A command acted on the channel where the user sees it act: the views bring the
            channel forward (the device dock shows its chain). */
        virtual void showChannel (const juce::String& channel) { juce::ignoreUnused (channel); }

        /** Asks the user a yes/no question; `answer` is called once, now or later. */
        virtual void ask (const juce::String& question, std::function<void (bool yes)> answer)
        {
            juce::ignoreUnused (question);

            if (answer != nullptr)
                answer (false);
        }

        /** What the snapshot reports of the views (panels open, the arrangement's span,
            editors …) as an object's properties; void when nothing shows the session. */
        virtual juce::var viewChoices() const { return {}; }
    };

    /** The host of a session nothing shows: every question is answered no. */
    struct NullHost : SessionHost {};
}
