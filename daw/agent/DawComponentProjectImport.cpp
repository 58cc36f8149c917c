// Another project on disk, seen through the brain: its stems listed in the file browser
// (project_peek), one of them copied into this project as a new track (project_import), or
// a track's device chain taken onto a track of this one (project_import_chain); and the
// track renames the brain still has to hear of.

#include "daw/agent/BrainParams.h"
#include "daw/agent/ProjectWavs.h"
#include "daw/look/PelPalette.h"
#include "daw/session/DawPeekColours.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/io/CheckedNumbers.h"

namespace project_import_detail
{
    const juce::String importEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const juce::String importMiddleDot = juce::String::fromUTF8 (" \xc2\xb7 ");

    /** The entries of an array as texts joined by the separator; empty for anything else. */
    juce::String joinedImportTexts (const juce::var& items, const juce::String& separator)
    {
        juce::StringArray texts;

        if (auto* list = items.getArray())
            for (const auto& item : *list)
                texts.add (item.toString());

        return texts.joinIntoString (separator);
    }

    bool isNonEmptyImportList (const juce::var& items)    { return items.isArray() && items.size() > 0; }

    /** The brain's reason for refusing an import, as a warning line; empty when it gave none. */
    juce::String importRefusal (const juce::var& answer)
    {
        const auto error = answer.isObject() ? answer["error"].toString().trim() : juce::String();
        return error.isNotEmpty() ? juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + error : juce::String();
    }

    /** What one good import answer brought: the stem and where from, with what was left out. */
    juce::String importSummary (const juce::var& answer)
    {
        auto text = "imported " + answer["stem_id"].toString() + " from " + answer["source_project"].toString();

        if (const auto& sends = answer["sends_dropped"]; isNonEmptyImportList (sends))
            text << importMiddleDot << sends.size()
                 << (sends.size() == 1 ? " send dropped (no matching return here)" : " sends dropped (no matching returns here)");

        if (const auto& devices = answer["devices_dropped"]; isNonEmptyImportList (devices))
            text << importMiddleDot << "dropped: " << joinedImportTexts (devices, ", ");

        return text;
    }

    void postToImportWindow (DawComponent& window, std::function<void (DawComponent&)> call)
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (&window), call = std::move (call)]
        {
            if (auto* w = weak.get())
                call (*w);
        });
    }
}

using namespace project_import_detail;

//==============================================================================
void DawComponent::runProjectErrand (const juce::String& name)
{
    if (name == "project_peek")
    {
        setStatus ("browsing project" + importEllipsis);
        const auto answer = brain.request ("project_peek", dawagent::brainParams ({ { "dir", peekDir } }), 30000);
        const auto lastError = brain.lastError;
        postToImportWindow (*this, [answer, lastError] (DawComponent& w) { w.showPeekedProject (answer, lastError); });
        return;
    }

    if (name == "project_import")
    {
        setStatus ("importing track" + importEllipsis);
        juce::var last, lastGood;
        juce::StringArray summaries;

        for (const auto& track : importTracks)
        {
            last = brain.request ("project_import", dawagent::brainParams ({ { "dir", importDir }, { "track", track } }), 120000);

            if (! last.isObject() || ! (bool) last.getProperty ("ok", false))
                continue;

            lastGood = last;
            const auto colour = importColours.count (track) > 0 ? importColours.at (track) : juce::String();
            postToImportWindow (*this, [answer = last, colour] (DawComponent& w) { w.addImportedStem (answer, colour); });
            summaries.add (importSummary (last));
        }

        if (lastGood.isObject())
            applyChainsAndReadout (lastGood, summaries.joinIntoString (juce::String::fromUTF8 ("  \xc2\xb7  ")), false, false, 0, {});
        else
            applyChainsAndReadout (last, importRefusal (last), false, false, 0, {});

        return;
    }

    setStatus ("importing chain" + importEllipsis);
    const auto answer = brain.request ("project_import_chain",
                                       dawagent::brainParams ({ { "dir", importDir }, { "track", importChainTrack },
                                                                { "onto", importChainOnto } }),
                                       120000);

    if (answer.isObject() && (bool) answer.getProperty ("ok", false))
    {
        auto message = "chain of " + answer["source_track"].toString() + " (" + answer["source_project"].toString() + ") onto "
                     + answer["stem_id"].toString();

        if (const auto& devices = answer["devices_dropped"]; isNonEmptyImportList (devices))
            message << importMiddleDot << "dropped: " << joinedImportTexts (devices, ", ");

        applyChainsAndReadout (answer, message, false, false, 0, {});
        return;
    }

    applyChainsAndReadout (answer, importRefusal (answer), false, false, 0, {});
}

void DawComponent::showPeekedProject (const juce::var& answer, const juce::String& lastError)
{
    if (! answer.isObject() || ! (bool) answer.getProperty ("ok", false))
    {
        const auto error = answer.isObject() ? answer.getProperty ("error", "could not read that project").toString()
                         : lastError.isNotEmpty() ? lastError
                                                  : juce::String ("could not read that project");
        setStatusBar (juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + error);
        repaint();
        return;
    }

    const auto projectName = answer["name"].toString();
    const juce::File dir (answer["dir"].toString());
    const auto& busColours = answer["bus_colours"];
    peekedColours.clear();
    peekedDir = answer["dir"].toString();

    std::vector<FileBrowserPanel::PeekTrack> tracks;

    if (auto* list = answer["tracks"].getArray())
    {
        for (const auto& entry : *list)
        {
            const auto stem = entry["stem_id"].toString();
            const auto bus = entry["bus"].toString();
            const auto busColour = busColours.isObject() && bus.isNotEmpty() && juce::Identifier::isValidIdentifier (bus)
                                     ? busColours.getProperty (bus, {}).toString()
                                     : juce::String();
            const auto colour = dawsession::resolvePeekedTrackColour (entry["colour"].toString(), bus, busColour,
                                                                      tracktion::engine::checked::toInt (entry.getProperty ("ordinal", -1), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1),
                                                                      [] (int index) { return PelPalette::trackColour (index); });

            if (! colour.isTransparent())
                peekedColours[stem] = colour.toString();

            const auto devices = joinedImportTexts (entry["devices"], juce::String::fromUTF8 (" \xc2\xb7 "));
            tracks.push_back ({ stem, devices.isNotEmpty() ? devices : juce::String ("no devices"), dir.getChildFile (entry["wav"].toString()) });
        }
    }

    const int count = (int) tracks.size();

    if (browser != nullptr)
        browser->setPeekProject (projectName, dir, std::move (tracks));

    setStatusBar ("browsing " + projectName + importMiddleDot + juce::String (count) + (count == 1 ? " track" : " tracks")
                  + juce::String::fromUTF8 (" \xe2\x80\x94 drag one in"));
    repaint();
}

void DawComponent::addImportedStem (const juce::var& answer, const juce::String& colourText)
{
    // The brain's copy, only from inside this project's folder.
    const auto file = dawagent::wavInsideProject (projectFolder, answer["wav"].toString());

    if (file == juce::File())
        return;

    const auto stem = answer["stem_id"].toString();
    dropAudioClip (file, stem, 0.0, true, false, nullptr);

    if (colourText.isEmpty())
        return;

    if (auto* track = trackById (stem))
    {
        track->setColour (juce::Colour::fromString (colourText));
        dawsession::recolourRepaint (*this);
    }
}

//==============================================================================
void DawComponent::drainPendingRenames (int limitMs)
{
    session->errands().drainPendingRenames (limitMs);
}
