// The clip context menu: what a popup click on a clip offers (split, duplicate, delete,
// loop, consolidate, normalise, warp, warp markers, stretch quality, clip effects, the note
// and groove entries, takes). The menu is built apart from showing it; what a choice does is
// the core's (dawcore::clipmenu::choose, daw/core/ClipMenuChoices.cpp), which finds the clip
// again by id, so a clip that went while the menu was open is answered with a status line
// instead of an edit. The consolidate of the view's lanes and the hand-over of the analyses
// stay here.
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
    // These labels are read by the index of dawcore::clipmenu::effectWords(), so both lists must
    // keep the same order, and this one needs at least as many entries as that one returns. A word
    // added there without a label here would make the submenu loop read past the end.
    const char* const effectLabels[] = { "Add filter (LPF/HPF)", "Add step volume", "Add polarity invert", "Add make-mono",
                                         "Add tape stop" };

}

//==============================================================================
juce::PopupMenu ArrangeView::buildClipMenu (te::Clip* clip, int lane)
{
    using namespace arrange_clip_menu_detail;
    namespace ids = clipmenu;
    juce::PopupMenu menu;

    // A null clip gives a menu with no items rather than a failure.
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
        // The count decides both the text and whether the entry can be picked: 3 targets read
        // "Consolidate (3 clips)", 1 reads plain "Consolidate", and 0 shows the plain word greyed
        // out.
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

        // Stopping at stretchCount keeps the item ids inside the range set aside for stretch
        // modes, even if the engine offers more names than that.
        for (int i = 0; i < std::min (names.size(), (int) ids::stretchCount); ++i)
        {
            // A name that maps to no mode is still listed but stays unticked, since the optional
            // is tested before it is compared.
            const auto mode = dawsession::stretchModeFromName (edit.engine, names[i]);
            stretch.addItem (ids::firstStretch + i, names[i], true, mode.has_value() && *mode == current);
        }

        menu.addSubMenu ("Stretch quality", stretch);

        if (audio->canHaveEffects())
        {
            const auto effectWords = dawcore::clipmenu::effectWords();
            juce::PopupMenu effects, add, remove;

            for (int i = 0; i < effectWords.size(); ++i)
                add.addItem (ids::firstAddEffect + i, effectLabels[i]);

            effects.addSubMenu ("Add", add);
            const auto present = dawsession::listClipEffects (*audio);

            // The id carries the effect's position in the clip's list, which the label shows too,
            // counted from 0. Effects past lastRemoveEffect are left out so that their ids cannot
            // run into another entry's.
            for (int n = 0; n < present.size() && ids::firstRemoveEffect + n <= ids::lastRemoveEffect; ++n)
                remove.addItem (ids::firstRemoveEffect + n, juce::String (n) + ": " + present[n]);

            if (! present.isEmpty())
                effects.addSubMenu ("Remove", remove);

            menu.addSubMenu ("Clip Effects", effects);
        }
    }

    if (midi != nullptr)
    {
        // Both this call and the audio groove call below refill clipMenuGrooveNames, so building
        // the menu changes the view's state as well as returning a menu.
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

    // The menu outlives this call, so the callback carries the clip's id and lane by value and
    // holds no clip pointer. The SafePointer covers the other case, a view deleted while the menu
    // is open. Closing the menu without a choice also arrives here, as id 0.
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
    return dawcore::clipmenu::splitMargin (edit, seconds);
}

void ArrangeView::clipMenuChosen (int id, const ClipMenuTarget& target)
{
    using Left = dawcore::clipmenu::Left;
    auto ops = clipOps();
    te::Clip* clip = nullptr;
    // A groove id is an offset into clipMenuGrooveNames, so the choice must be read against the
    // list the menu was built from, not against a fresh one.
    const dawcore::clipmenu::Context context { ops, playheadSeconds(), clipMenuGrooveNames };

    // The core fills clip by reference and answers what is left for the view to do. The analysis
    // case dereferences that pointer, so it relies on the core having found the clip whenever it
    // gives that answer.
    switch (dawcore::clipmenu::choose (context, id, target.clipId, clip))
    {
        case Left::consolidate: consolidateAt (target.lane, clip); break;
        case Left::analysis:    noteMenuChosen (id, *clip, target.lane); break;
        case Left::nothing:     break;
    }
}

//==============================================================================
bool ArrangeView::addWarpMarkerAtPlayhead (te::AudioClipBase& clip)
{
    return addWarpMarkerAt (clip, playheadSeconds());
}

bool ArrangeView::addWarpMarkerAt (te::AudioClipBase& clip, double t)
{
    auto ops = clipOps();
    return dawcore::clipmenu::addWarpMarkerAt (ops, clip, t);
}

void ArrangeView::clearWarpFromMenu (te::AudioClipBase& clip)
{
    auto ops = clipOps();
    dawcore::clipmenu::clearWarpOf (ops, clip);
}
