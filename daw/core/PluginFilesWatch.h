#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace dawcore
{
    class Session;

    /** The session's watch of the hosted plug-ins that lost a file they were reading from a
        file map: each lost read the crash reporter's guard answered is pinned on the session's
        own plug-ins (a record of dawguard::g_pluginFilesLost keyed by the session), worded as
        a notice once per text in `quietMs`, and each record lives while its plug-in instance
        stays in the session's edit. The records of the session go with the watch. Message
        thread. */
    class PluginFilesWatch
    {
    public:
        explicit PluginFilesWatch (Session& s) : session (s) {}
        /** Takes the session's records out of the list. */
        ~PluginFilesWatch();

        /** How long the same notice stays quiet after it was shown, in milliseconds. */
        static constexpr juce::uint32 quietMs = 30000;

        /** One look: when the guard's counter of lost reads moved, the reads drained since are
            handled (a read of a plug-in another session hosts is left alone; a moved counter
            without a record new to this session is the generic notice) with a snapshot owed;
            then the records whose plug-in instance left the edit or was reloaded go, with a
            snapshot owed when any went. */
        void look();

        /** Says the notice through the host (SessionHost::pluginFilesNotice), unless the same
            text was said less than `quietMs` ago. */
        void notice (const juce::String& text);

        /** Takes the session's records out of the list. */
        void forgetRecords();

        /** The guard's counter value and the drained record's number last handled, and when
            each notice text was last said (millisecond counter). */
        unsigned int readsSeen = 0;
        long long seqHandled = 0;
        std::map<juce::String, juce::uint32> saidAt;

    private:
        Session& session;

        JUCE_DECLARE_NON_COPYABLE (PluginFilesWatch)
    };
}
