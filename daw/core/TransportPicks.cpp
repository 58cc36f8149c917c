// The transport bar's pickers on a session: the metronome's settings and choices, the
// automation record toggle and mode, the signature at the playhead, and the edit picker's new
// and chosen edits.
#include "daw/core/TransportPicks.h"

#include "daw/app/Prefs.h"
#include "daw/core/PrefsOps.h"
#include "daw/core/Session.h"
#include "daw/core/SessionHost.h"
#include "daw/core/ShownRefusal.h"
#include "daw/core/SurfaceWiring.h"
#include "daw/devices/ClickPlugin.h"
#include "daw/session/DawOpenReports.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>

namespace te = tracktion::engine;

namespace dawcore::transportpicks
{
namespace
{
    template <size_t N>
    juce::StringArray listOf (const std::array<const char*, N>& names)
    {
        juce::StringArray list;

        for (auto* name : names)
            list.add (name);

        return list;
    }

    bool replyOk (const juce::var& reply)
    {
        // A void reply, or an object without "ok", counts as failed.
        return reply.isObject() && (bool) reply.getProperty ("ok", false);
    }
}

std::optional<Metronome> metronomeOf (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return std::nullopt;

    Metronome m;
    m.on = edit->clickTrackEnabled.get();
    m.recordOnly = edit->clickTrackRecordingOnly.get();
    m.punch = edit->isPunchEnabled();

    const auto mode = edit->getCountInMode();
    // Any count-in mode other than one or two bars reads as 0.
    m.countInBars = mode == te::Edit::CountIn::oneBar ? 1 : mode == te::Edit::CountIn::twoBar ? 2 : 0;

    // Without a click plugin the sound and rhythm keep the defaults of Metronome.
    if (auto* click = dawsession::ensureMetronome (*edit))
    {
        m.sound = click->getSound();
        m.rhythm = click->getRhythm();
    }

    return m;
}

const juce::StringArray& metronomeSounds()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. An entry's position is the index chooseMetronome expects.
    static const auto ids = listOf (te::ClickPlugin::soundNames);
    return ids;
}

const juce::StringArray& metronomeRhythms()
{
    static const auto ids = listOf (te::ClickPlugin::rhythmNames);
    return ids;
}

// The meaning of `index` depends on `choice`: it is ignored for recordOnly, is the number of bars
// for countIn, and is a position in the matching list for sound and rhythm. An index out of range
// gives a void reply and runs no command.
juce::var chooseMetronome (Session& session, MetronomeChoice choice, int index)
{
    switch (choice)
    {
        case MetronomeChoice::recordOnly:
            return session.run ("metronome.set_record_only", {});

        case MetronomeChoice::countIn:
            // The index is sent as the bar count itself, 0 to 2, the same values metronomeOf
            // reports.
            if (index < 0 || index > 2)
                return {};

            return session.run ("record.count_in", SurfaceWiring::args ({ { "bars", index } }));

        case MetronomeChoice::sound:
            if (! juce::isPositiveAndBelow (index, metronomeSounds().size()))
                return {};

            return session.run ("metronome.set_sound", SurfaceWiring::args ({ { "sound", metronomeSounds()[index] } }));

        case MetronomeChoice::rhythm:
            if (! juce::isPositiveAndBelow (index, metronomeRhythms().size()))
                return {};

            return session.run ("metronome.set_rhythm", SurfaceWiring::args ({ { "rhythm", metronomeRhythms()[index] } }));
    }

    return {};
}

juce::var toggleAutomationRecord (Session& session)
{
    // The null check comes first, so automationArmed is asked only when there is an edit; without
    // one the command is sent with "armed" true.
    const bool arm = session.edit() == nullptr || ! automationArmed (session);
    return session.run ("automation.record", SurfaceWiring::args ({ { "armed", arm } }));
}

void chooseRecordMode (Session& session, const juce::String& mode)
{
    // Set before the host is asked, so the host, the store and the session all work from the new
    // mode.
    dawprefs::live().automationRecordMode = mode;

    // A true answer from prefsChosen leaves storing and applying to the host; otherwise both are
    // done here.
    if (! session.host().prefsChosen())
    {
        prefsops::storeLive();
        prefsops::applyToSession (session);
    }

    // Choosing a mode does not arm anything: the command is sent again only while recording is
    // already armed, to pass the new mode on.
    if (session.edit() != nullptr && automationArmed (session))
        session.run ("automation.record", SurfaceWiring::args ({ { "armed", true }, { "mode", mode } }));
}

juce::var chooseSignature (Session& session, int numerator, int denominator)
{
    auto args = SurfaceWiring::args ({ { "numerator", numerator }, { "denominator", denominator } });

    // A playhead before zero is sent as 0.0, so -0.5 becomes 0.0; without an edit the property is
    // left out altogether.
    if (auto* edit = session.edit())
        args.getDynamicObject()->setProperty ("in_force_at_s", std::max (edit->getTransport().getPosition().inSeconds(), 0.0));

    return session.run ("tempo.set_time_sig", args);
}

juce::var openNewEdit (Session& session)
{
    auto& host = session.host();
    const auto made = session.run ("edit.new", {});
    // Shown before the early return, so a failed creation is reported too; openEdit shows the
    // refusal of its own command, and neither reply is shown twice.
    showRefusal (host, made);

    if (! replyOk (made))
        return made;

    // Once the edit is made, the caller gets the reply of opening it, not the one that carried its
    // id.
    return openEdit (session, made.getProperty ("id", {}).toString());
}

juce::var openEdit (Session& session, const juce::String& id)
{
    const auto reply = session.run ("edit.open", SurfaceWiring::args ({ { "id", id } }));
    showRefusal (session.host(), reply);
    return reply;
}
}
