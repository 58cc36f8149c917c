// The session's watch of hosted plug-ins that lost a file they were reading: the lost reads
// pinned on the session's own plug-ins, their notices, and records that follow the plug-in
// instances.
#include "daw/core/PluginFilesWatch.h"
#include "daw/core/Session.h"

#include "daw/app/CrashReporter.h"
#include "daw/app/LostFileMapGuard.h"
#include "daw/plugins/PluginFilesLost.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/plugins/PluginLostFiles.h"
#include "daw/session/LostMapReads.h"

#include "engine/io/OutsideText.h"
#include "engine/plugins/ExternalPlugin.h"

#include <algorithm>
#include <cstring>

namespace dawcore
{
PluginFilesWatch::~PluginFilesWatch()
{
    // The global list outlives this watch and its records hold the session's address, so they must
    // go first.
    forgetRecords();
}

void PluginFilesWatch::forgetRecords()
{
    auto& records = dawguard::g_pluginFilesLost;
    records.erase (std::remove_if (records.begin(), records.end(),
                                   [this] (const dawguard::PluginFilesLost& r) { return r.owner == &session; }),
                   records.end());
}

void PluginFilesWatch::notice (const juce::String& text)
{
    const auto now = juce::Time::getMillisecondCounter();

    // The unsigned difference holds across a wrap of the counter: said at 4294967000 and now at
    // 704 gives 1000 ms. A suppressed repeat does not renew the stamp, so a text that keeps coming
    // is shown again after the quiet time.
    if (auto said = saidAt.find (text); said != saidAt.end() && now - said->second < quietMs)
        return;

    saidAt[text] = now;
    session.host().pluginFilesNotice (text);
}

void PluginFilesWatch::look()
{
    auto* edit = session.edit();
    const auto count = dawguard::g_foreignLostMapReads.load (std::memory_order_relaxed);

    if (count != readsSeen)
    {
        // Stored before the drain, so a read counted after the load above brings another look.
        readsSeen = count;
        dawsession::drainLostMapReads();
        const auto active = tracktion::engine::textFromOutsideUtf8 (crashreport::g_activePlugins,
                                                                    ::strnlen (crashreport::g_activePlugins, sizeof (crashreport::g_activePlugins)));
        bool handled = false;

        for (const auto& seen : dawsession::g_lostMapReadsSeen)
        {
            // The list still holds records from earlier looks: with seqHandled at 7, record 7 is
            // passed over and 8 is taken. This needs rising numbers, as a lower one after a higher
            // one would be skipped.
            if (seen.seq <= seqHandled)
                continue;

            // Marked before the tests below, so a record that belongs to another session, or comes
            // while no edit is open, still counts as handled and does not raise the generic
            // notice.
            seqHandled = seen.seq;
            handled = true;

            if (edit == nullptr)
                continue;

            const auto who = dawsession::whoLostFiles (*edit, seen);

            if (who.elsewhere)
                continue;

            const auto lost = dawsession::lostFilesText (seen, who);

            for (auto& found : who.plugins)
                dawguard::noteFilesLost (&session, found.plugin, found.plugin->getAudioPluginInstance(), lost, ! who.identified,
                                         found.plugin->getInstanceSerial());

            notice (dawsession::lostFilesNotice (seen, who, active));
        }

        if (! handled)
            notice (dawsession::lostFilesNotice ({}, {}, active));

        session.host().snapshotOwed (false);
    }

    if (dawguard::g_pluginFilesLost.empty())
        return;

    // A record lives while its plug-in instance stays in this session's edit.
    std::vector<dawsession::HostedExternal> hosted;

    // Without an edit the list stays empty, and all records of this session go.
    if (edit != nullptr)
        hosted = dawsession::hostedExternals (*edit);

    auto& records = dawguard::g_pluginFilesLost;
    const auto before = records.size();

    records.erase (std::remove_if (records.begin(), records.end(), [&] (const dawguard::PluginFilesLost& r)
    {
        // Other sessions share the list and clear out their own records.
        if (r.owner != &session)
            return false;

        // A reloaded instance can land at the old address, so the serial must match too. A record
        // with serial 0 is matched by its pointers alone.
        for (auto& h : hosted)
            if (h.plugin == r.plugin && h.plugin->getAudioPluginInstance() == r.instance
                 && (r.instanceSerial == 0 || h.plugin->getInstanceSerial() == r.instanceSerial))
                return false;

        return true;
    }), records.end());

    if (records.size() != before)
        session.host().snapshotOwed (false);
}
}
