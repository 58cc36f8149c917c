// The clip context menu: what a popup click on a clip offers (split, duplicate, delete,
// loop, consolidate, normalise, warp, warp markers, stretch quality, clip effects, the note
// and groove entries, takes), and what each choice does. The menu is built apart from
// showing it, and its choice finds the clip again by id, so a clip that went while the
// menu was open is answered with a status line instead of an edit.
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/ArrangeViewClipMenuIds.h"

#include "daw/look/Menus.h"
#include "daw/session/DawClipEdits.h"
#include "daw/session/DawWarp.h"
#include "daw/snapshot/ClipQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/tempo/TempoSequence.h"

namespace te = tracktion::engine;

namespace arrange_clip_menu_detail
{
    /** The clip-effect words of the "Add" entries, in id order. */
    const juce::StringArray effectWords { "filter", "step_volume", "invert", "make_mono", "tape_stop" };

    const char* const effectLabels[] = { "Add filter (LPF/HPF)", "Add step volume", "Add polarity invert", "Add make-mono",
                                         "Add tape stop" };

    juce::String twoDecimals (double v)     { return juce::String (v, 2); }
}

//==============================================================================
juce::PopupMenu ArrangeView::buildClipMenu (te::Clip* clip, int lane)
{
    using namespace arrange_clip_menu_detail;
    namespace ids = clipmenu;
    juce::PopupMenu menu;

    if (clip == nullptr)
        return menu;

    auto* audio = dynamic_cast<te::AudioClipBase*> (clip);
    auto* midi = dynamic_cast<te::MidiClip*> (clip);
    const bool step = dynamic_cast<te::StepClip*> (clip) != nullptr;

    menu.addItem (ids::split, "Split at playhead");
    menu.addItem (ids::duplicate, "Duplicate");
    menu.addItem (ids::remove, "Delete");

    if (! step)
        menu.addItem (ids::loop, "Loop", true, clip->isLooping());

    if (audio != nullptr)
    {
        const int joined = consolidateTargets (lane, clip).size();
        menu.addItem (ids::consolidate, joined >= 2 ? "Consolidate (" + juce::String (joined) + " clips)" : juce::String ("Consolidate"),
                      joined > 0);
        menu.addItem (ids::normalise, juce::String::fromUTF8 ("Normalize → -1 dB"));
        menu.addItem (ids::warpToTempo, "Warp to Tempo", true, audio->autoTempo.get());
        menu.addItem (ids::warpMarker, "Add warp marker at playhead");

        if (audio->warpTime.get())
            menu.addItem (ids::clearWarp, "Clear warp");

        juce::PopupMenu stretch;
        const auto names = dawsession::stretchModeNames (edit.engine);
        const auto current = audio->getTimeStretchMode();

        for (int i = 0; i < std::min (names.size(), (int) ids::stretchCount); ++i)
        {
            const auto mode = dawsession::stretchModeFromName (edit.engine, names[i]);
            stretch.addItem (ids::firstStretch + i, names[i], true, mode.has_value() && *mode == current);
        }

        menu.addSubMenu ("Stretch quality", stretch);

        if (audio->canHaveEffects())
        {
            juce::PopupMenu effects, add, remove;

            for (int i = 0; i < effectWords.size(); ++i)
                add.addItem (ids::firstAddEffect + i, effectLabels[i]);

            effects.addSubMenu ("Add", add);
            const auto present = dawsession::listClipEffects (*audio);

            for (int n = 0; n < present.size() && ids::firstRemoveEffect + n <= ids::lastRemoveEffect; ++n)
                remove.addItem (ids::firstRemoveEffect + n, juce::String (n) + ": " + present[n]);

            if (! present.isEmpty())
                effects.addSubMenu ("Remove", remove);

            menu.addSubMenu ("Clip Effects", effects);
        }
    }

    if (midi != nullptr)
    {
        menu.addSeparator();
        addNoteMenus (menu, *midi);
    }

    if (audio != nullptr)
    {
        menu.addSeparator();
        addAudioGrooveMenu (menu, *audio);
    }

    if (midi != nullptr)
        menu.addItem (ids::extractGroove, "Extract Groove");

    if (audio != nullptr)
    {
        menu.addSeparator();
        menu.addItem (ids::extractGroove, "Extract Groove");
        menu.addItem (ids::tuneNotes, "Tune Notes");
        menu.addItem (ids::matchKey, "Match Key");
    }

    if (const int takes = clip->getNumTakes (true); takes > 0)
    {
        menu.addSeparator();
        menu.addItem (ids::takes, "Show takes (" + juce::String (takes) + ")", true, clip->isShowingTakes());
    }

    return menu;
}

void ArrangeView::showClipMenu (te::Clip* clip, int lane)
{
    if (clip == nullptr)
        return;

    const ClipMenuTarget target { clip->itemID, lane };
    buildClipMenu (clip, lane).showMenuAsync (menus::atMouse(), [safe = juce::Component::SafePointer<ArrangeView> (this), target] (int id)
    {
        if (safe != nullptr)
            safe->clipMenuChosen (id, target);
    });
}

//==============================================================================
double ArrangeView::splitMarginAt (double seconds) const
{
    const double bpm = edit.tempoSequence.getBpmAt (te::TimePosition::fromSeconds (std::max (seconds, 0.0)));
    const double beat = bpm > 0.0 ? 60.0 / bpm : 0.0;
    return beat > 0.0 && std::isfinite (beat) ? std::max (beat / 16.0, 0.05) : 0.05;
}

void ArrangeView::clipMenuChosen (int id, const ClipMenuTarget& target)
{
    using namespace arrange_clip_menu_detail;
    namespace ids = clipmenu;

    if (id == 0)
        return;

    te::Clip::Ptr clip = edit.findClipForID (target.clipId);

    if (clip == nullptr || clip->getTrack() == nullptr)
    {
        say ("that clip is gone");
        return;
    }

    const int lane = target.lane;
    auto* audio = dynamic_cast<te::AudioClipBase*> (clip.get());

    switch (id)
    {
        case ids::split:
        {
            const double p = playheadSeconds(), margin = splitMarginAt (p);
            const auto pos = clip->getPosition();

            if (p - pos.getStart().inSeconds() >= margin && pos.getEnd().inSeconds() - p >= margin)
                clipOps().splitClip (clip.get(), p, true);
            else
                say (juce::String::fromUTF8 ("can't split — put the playhead inside the clip first"));
            return;
        }

        case ids::duplicate:    clipOps().duplicateClip (clip.get()); return;
        case ids::remove:       clipOps().removeClip (clip.get()); return;
        case ids::consolidate:  if (audio != nullptr) consolidateAt (lane, clip.get()); return;

        case ids::normalise:
        {
            if (audio == nullptr)
                return;

            const double before = audio->getGainDB();
            const double gain = clipOps().normalizeClip (*audio, -1.0);

            if (! std::isfinite (gain))
            {
                say (juce::String::fromUTF8 ("can't normalize — that clip is silent or unreadable"));
                return;
            }

            const double change = gain - before;
            say (juce::String::fromUTF8 ("normalized to -1 dB · ") + (change >= 0.0 ? "+" : "") + juce::String (change, 1) + " dB");
            return;
        }

        case ids::loop:
        {
            const bool looped = clip->isLooping();
            const auto refusal = clipOps().loopClip (clip.get(), std::nullopt);

            if (refusal.isNotEmpty())
                say (juce::String::fromUTF8 ("can't loop — ") + refusal);
            else
                say (looped ? juce::String ("loop off") : juce::String::fromUTF8 ("loop on — drag the clip's right edge out to repeat it"));
            return;
        }

        case ids::warpMarker:   if (audio != nullptr) addWarpMarkerAtPlayhead (*audio); return;
        case ids::clearWarp:    if (audio != nullptr) clearWarpFromMenu (*audio); return;

        case ids::warpToTempo:
        {
            if (audio == nullptr)
                return;

            const bool wasOn = audio->autoTempo.get();
            const double before = audio->getPosition().getLength().inSeconds();
            openStep ("clip warp");
            dawsession::setClipWarp (edit, *audio, ! wasOn, 0.0);
            rebuildClips();
            const double after = audio->getPosition().getLength().inSeconds();

            if (wasOn)
                say ("warp off");
            else if (std::abs (after - before) >= 0.001)
                say ("warped to the song tempo " + juce::String::fromUTF8 ("· ") + twoDecimals (before) + "s -> " + twoDecimals (after) + "s");
            else
                say (juce::String::fromUTF8 ("warp on, but nothing to stretch — no source tempo for this file (tag the filename, e.g. loop_120bpm.wav)"));
            return;
        }

        case ids::takes:
        {
            const bool showing = clip->isShowingTakes();
            clip->setShowingTakes (! showing);
            repaint();
            say (showing ? "takes hidden" : "showing takes");
            return;
        }

        default:
            break;
    }

    if (audio != nullptr && id >= ids::firstStretch && id < ids::firstStretch + ids::stretchCount)
    {
        const auto name = dawsession::stretchModeNames (edit.engine)[id - ids::firstStretch];

        if (const auto mode = dawsession::stretchModeFromName (edit.engine, name))
        {
            openStep ("clip stretch mode");
            audio->setTimeStretchMode (*mode);
            dawsession::clearStretcherAutoArm (*audio, &edit.getUndoManager());
            say ("stretch quality: " + name);
            repaint();
        }
        return;
    }

    if (audio != nullptr && id >= ids::firstAddEffect && id < ids::firstAddEffect + effectWords.size())
    {
        const auto& word = effectWords[id - ids::firstAddEffect];
        openStep ("add clip effect");

        if (dawsession::addClipEffect (*audio, word, 4000.0, false))
        {
            proxyWatchTicks = 1800;
            say ("clip effect added: " + word);
        }
        else
        {
            say (juce::String::fromUTF8 ("couldn't add clip effect — the clip is warped or reversed"));
        }

        repaint();
        return;
    }

    if (audio != nullptr && id >= ids::firstRemoveEffect && id <= ids::lastRemoveEffect)
    {
        openStep ("remove clip effect");

        if (dawsession::removeClipEffect (*audio, id - ids::firstRemoveEffect))
        {
            proxyWatchTicks = 1800;
            say ("clip effect removed");
        }
        else
        {
            say ("couldn't remove that clip effect");
        }

        repaint();
        return;
    }

    noteMenuChosen (id, *clip, lane);
}

//==============================================================================
bool ArrangeView::addWarpMarkerAtPlayhead (te::AudioClipBase& clip)
{
    return addWarpMarkerAt (clip, playheadSeconds());
}

bool ArrangeView::addWarpMarkerAt (te::AudioClipBase& clip, double t)
{
    if (clip.isReversed.get())
    {
        say ("can't add a warp marker to a reversed clip");
        return false;
    }

    if (clip.autoTempo.get())
    {
        say ("can't place a warp marker by hand while Warp to Tempo is on");
        return false;
    }

    openStep ("add warp marker");

    if (! clip.warpTime.get())
        clip.setWarpTime (true);

    const auto pos = clip.getPosition();
    t = juce::jlimit (pos.getStart().inSeconds(), pos.getEnd().inSeconds(), t);

    auto& manager = clip.getWarpTimeManager();
    const double ws = manager.getWarpedStart().inSeconds(), we = manager.getWarpedEnd().inSeconds();
    const double raw = std::max (clip.getSpeedRatio(), 1.0e-6) * (pos.getOffset().inSeconds() + (t - pos.getStart().inSeconds()));
    const double w = juce::jlimit (ws + 0.001, std::max (ws + 0.002, we - 0.001), raw);
    const auto warp = te::TimePosition::fromSeconds (w);
    manager.insertMarker ({ manager.warpTimeToSourceTime (warp), warp });

    repaint();
    say ("warp marker added at " + juce::String (t, 2) + "s");
    return true;
}

void ArrangeView::clearWarpFromMenu (te::AudioClipBase& clip)
{
    openStep ("clear warp");
    clipOps().detachGroove (clip, false);

    auto& manager = clip.getWarpTimeManager();

    for (int i = manager.getNumMarkers(); --i >= 0;)
        manager.removeMarker (i);

    clip.warpTime.setValue (false, &edit.getUndoManager());
    proxyWatchTicks = 1800;
    repaint();
    say ("warp cleared");
}
