// The clip menu's note and groove entries: the quantize, velocity and groove submenus (what
// their choices do is the core's, daw/core/ClipMenuChoices.cpp), and handing a clip to the
// window for groove extraction, note tuning or key matching.
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/ArrangeViewClipMenuIds.h"

#include "daw/look/Menus.h"
#include "daw/session/DawClipEdits.h"
#include "daw/session/DawGrooveAudio.h"
#include "daw/session/DawGrooveMidi.h"
#include "daw/session/DawMidiClips.h"
#include "daw/snapshot/ClipQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/tempo/TempoSequence.h"

namespace te = tracktion::engine;

namespace arrange_clip_menu_notes_detail
{
    /** "Off", the templates (grouped by stem above 16 names) and, with a groove on the clip,
        the four amounts ticked within 12 % of its strength. */
    juce::PopupMenu grooveMenu (const juce::StringArray& names, const juce::String& current, double strength)
    {
        namespace ids = clipmenu;
        juce::PopupMenu menu;
        // An empty groove name means the clip has no groove; that ticks "Off" and also leaves out
        // the amounts further down.
        menu.addItem (ids::grooveOff, "Off", true, current.isEmpty());
        menu.addSeparator();
        menus::addGrouped (menu, names, ids::firstGroove, current, {}, 3, 16);

        if (current.isNotEmpty())
        {
            menu.addSeparator();
            // Amounts lie 25 apart and the tolerance is 12, so at most one is ticked. A strength
            // of 0.6 gives 60, which is 10 from 50 and 15 from 75, so 50% is ticked; 0.63 is 13
            // from 50 and 12 from 75, so 75% is. Strengths that round to 12 or less tick none.
            const int percent = juce::roundToInt (strength * 100.0);

            for (int i = 0; i < 4; ++i)
            {
                const int amount = (i + 1) * 25;
                menu.addItem (ids::firstGrooveAmount + i, "Amount " + juce::String (amount) + "%", true, std::abs (percent - amount) <= 12);
            }
        }

        return menu;
    }
}

//==============================================================================
void ArrangeView::addNoteMenus (juce::PopupMenu& menu, te::MidiClip& clip)
{
    using namespace arrange_clip_menu_notes_detail;
    namespace ids = clipmenu;
    using dawcore::clipmenu::quantizeChoices;
    using dawcore::clipmenu::velocityChoices;
    juce::PopupMenu quantize, velocity;

    // The id is the offset into the core's own table, so label and action stay matched as long as
    // both sides use the same array.
    for (int i = 0; i < (int) std::size (quantizeChoices); ++i)
        quantize.addItem (ids::firstQuantize + i, quantizeChoices[i].label);

    for (int i = 0; i < (int) std::size (velocityChoices); ++i)
        velocity.addItem (ids::firstVelocity + i, juce::String::fromUTF8 (velocityChoices[i].label));

    menu.addSubMenu ("Quantize", quantize);
    menu.addSubMenu ("Velocity", velocity);

    // The names are kept in a member because a chosen id tells only a position in them;
    // clipMenuChosen passes this same list on to the core.
    clipMenuGrooveNames = edit.engine.getGrooveTemplateManager().getTemplateNames();
    menu.addSubMenu ("Groove", grooveMenu (clipMenuGrooveNames, clip.getGrooveTemplate(), dawsession::clipGrooveUserStrength (clip)));
}

void ArrangeView::addAudioGrooveMenu (juce::PopupMenu& menu, te::AudioClipBase& clip)
{
    using namespace arrange_clip_menu_notes_detail;
    // The audio menu fills the same member as the note menus, so it holds the names of whichever
    // menu was built last.
    clipMenuGrooveNames = edit.engine.getGrooveTemplateManager().getTemplateNames();
    menu.addSubMenu ("Groove", grooveMenu (clipMenuGrooveNames, dawsession::audioClipGroove (clip), dawsession::audioClipGrooveStrength (clip)));
}

//==============================================================================
void ArrangeView::noteMenuChosen (int id, te::Clip& clip, int lane)
{
    namespace ids = clipmenu;

    // Other ids fall through without effect.
    if (id == ids::extractGroove || id == ids::tuneNotes || id == ids::matchKey)
    {
        // The lane was noted when the menu opened and the lanes may have changed since, so it is
        // checked again before it is used as an index.
        if (lane < 0 || lane >= laneTracks.size() || laneTracks[lane] == nullptr)
            return;

        // The window is told a track and a clip position, not a pointer. A clip that is no longer
        // on this lane's track gives -1 and the request is dropped.
        const int index = laneTracks[lane]->getClips().indexOf (&clip);

        if (index < 0)
            return;

        // The reference picks one of three callbacks without copying it, and one that has not been
        // set is skipped.
        if (auto& call = id == ids::extractGroove ? onExtractGroove : id == ids::tuneNotes ? onTuneNotes : onMatchKey)
            call (trackAtLane (lane), index);
    }
}
