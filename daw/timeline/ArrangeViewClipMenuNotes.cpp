// The clip menu's note and groove entries: quantizing and re-velocitying a MIDI clip's
// notes, putting a groove template on a MIDI or audio clip or taking it off, its amount,
// and handing a clip to the window for groove extraction or note tuning.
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
    struct QuantizeChoice
    {
        const char* label;
        const char* grid;
        double swing;
    };

    const QuantizeChoice quantizeChoices[] = {
        { "1/4", "1/4", 0.0 }, { "1/8", "1/8", 0.0 }, { "1/8 swing", "1/8", 0.6 },
        { "1/16", "1/16", 0.0 }, { "1/16 swing", "1/16", 0.6 }, { "1/8 triplet", "1/8T", 0.0 },
    };

    struct VelocityChoice
    {
        const char* label;
        int value, add;
        double humanize;
        const char* word;
    };

    const VelocityChoice velocityChoices[] = {
        { "Full (127)", 127, 0, 0.0, "full velocity" },
        { "Accent +12", -1, 12, 0.0, "accented +12" },
        { "Soften \xe2\x88\x92" "12", -1, -12, 0.0, "softened -12" },
        { "Humanize", -1, 0, 0.4, "humanized" },
    };

    /** "Off", the templates (grouped by stem above 16 names) and, with a groove on the clip,
        the four amounts ticked within 12 % of its strength. */
    juce::PopupMenu grooveMenu (const juce::StringArray& names, const juce::String& current, double strength)
    {
        namespace ids = clipmenu;
        juce::PopupMenu menu;
        menu.addItem (ids::grooveOff, "Off", true, current.isEmpty());
        menu.addSeparator();
        menus::addGrouped (menu, names, ids::firstGroove, current, {}, 3, 16);

        if (current.isNotEmpty())
        {
            menu.addSeparator();
            const int percent = juce::roundToInt (strength * 100.0);

            for (int i = 0; i < 4; ++i)
            {
                const int amount = (i + 1) * 25;
                menu.addItem (ids::firstGrooveAmount + i, "Amount " + juce::String (amount) + "%", true, std::abs (percent - amount) <= 12);
            }
        }

        return menu;
    }

    bool isGrooveId (int id)
    {
        namespace ids = clipmenu;
        return id == ids::grooveOff || (id >= ids::firstGrooveAmount && id < ids::firstGrooveAmount + 4) || id >= ids::firstGroove;
    }
}

//==============================================================================
void ArrangeView::addNoteMenus (juce::PopupMenu& menu, te::MidiClip& clip)
{
    using namespace arrange_clip_menu_notes_detail;
    namespace ids = clipmenu;

    juce::PopupMenu quantize, velocity;

    for (int i = 0; i < (int) std::size (quantizeChoices); ++i)
        quantize.addItem (ids::firstQuantize + i, quantizeChoices[i].label);

    for (int i = 0; i < (int) std::size (velocityChoices); ++i)
        velocity.addItem (ids::firstVelocity + i, juce::String::fromUTF8 (velocityChoices[i].label));

    menu.addSubMenu ("Quantize", quantize);
    menu.addSubMenu ("Velocity", velocity);

    clipMenuGrooveNames = edit.engine.getGrooveTemplateManager().getTemplateNames();
    menu.addSubMenu ("Groove", grooveMenu (clipMenuGrooveNames, clip.getGrooveTemplate(), dawsession::clipGrooveUserStrength (clip)));
}

void ArrangeView::addAudioGrooveMenu (juce::PopupMenu& menu, te::AudioClipBase& clip)
{
    using namespace arrange_clip_menu_notes_detail;
    clipMenuGrooveNames = edit.engine.getGrooveTemplateManager().getTemplateNames();
    menu.addSubMenu ("Groove", grooveMenu (clipMenuGrooveNames, dawsession::audioClipGroove (clip), dawsession::audioClipGrooveStrength (clip)));
}

//==============================================================================
void ArrangeView::noteMenuChosen (int id, te::Clip& clip, int lane)
{
    using namespace arrange_clip_menu_notes_detail;
    namespace ids = clipmenu;
    auto* midi = dynamic_cast<te::MidiClip*> (&clip);
    auto* audio = dynamic_cast<te::AudioClipBase*> (&clip);
    auto* um = &edit.getUndoManager();

    if (midi != nullptr && id >= ids::firstQuantize && id < ids::firstQuantize + (int) std::size (quantizeChoices))
    {
        const auto& choice = quantizeChoices[id - ids::firstQuantize];
        openStep ("quantize MIDI");
        const int denominator = edit.tempoSequence.getTimeSigAt (te::TimePosition()).getDenominator();
        const double grid = dawsession::gridStringToBeats (choice.grid, std::max (denominator, 1) * 0.25);
        dawsession::quantizeNotes (*midi, grid, 1.0, choice.swing, um);
        repaint();
        say (juce::String ("quantized to ") + choice.grid + (choice.swing > 0.0 ? " swing" : ""));
        return;
    }

    if (midi != nullptr && id >= ids::firstVelocity && id < ids::firstVelocity + (int) std::size (velocityChoices))
    {
        const auto& choice = velocityChoices[id - ids::firstVelocity];
        dawsession::VelocityEdit change;
        change.value = choice.value;
        change.add = choice.add;
        change.humanize = choice.humanize;
        change.seed = 1;
        openStep ("set MIDI velocity");
        const int n = dawsession::setNoteVelocities (*midi, change, um);
        repaint();
        say (juce::String (n) + (n == 1 ? " note " : " notes ") + choice.word);
        return;
    }

    if (isGrooveId (id) && (midi != nullptr || audio != nullptr))
    {
        const bool amountEntry = id >= ids::firstGrooveAmount && id < ids::firstGrooveAmount + 4;
        const int amount = (id - ids::firstGrooveAmount + 1) * 25;
        const auto templateName = id >= ids::firstGroove ? clipMenuGrooveNames[id - ids::firstGroove] : juce::String();
        openStep ("set clip groove");

        if (midi != nullptr)
        {
            if (id == ids::grooveOff)
            {
                dawsession::setClipGroove (*midi, {}, 1.0, um);
                say ("groove off");
            }
            else if (amountEntry)
            {
                dawsession::setClipGroove (*midi, midi->getGrooveTemplate(), amount / 100.0, um);
                say ("groove amount " + juce::String (amount) + "%");
            }
            else if (templateName.isNotEmpty() && dawsession::setClipGroove (*midi, templateName, 1.0, um))
            {
                say ("groove: " + templateName);
            }
            else
            {
                say ("couldn't load the groove \"" + templateName + "\"");
            }

            repaint();
            return;
        }

        if (id == ids::grooveOff)
        {
            say (dawsession::removeGrooveFromAudioClip (*audio, um) ? "groove off" : "that clip had no groove");
        }
        else
        {
            const auto name = amountEntry ? dawsession::audioClipGroove (*audio) : templateName;
            const double strength = amountEntry ? amount / 100.0 : 1.0;

            if (name.isEmpty())
            {
                say ("no groove to scale");
            }
            else
            {
                const auto refusal = dawsession::applyGrooveToAudioClip (edit, *audio, name, strength, um);
                say (refusal.isNotEmpty() ? refusal
                                          : amountEntry ? "groove amount " + juce::String (amount) + "%" : "groove: " + name);
            }
        }

        proxyWatchTicks = 1800;
        repaint();
        return;
    }

    if (id == ids::extractGroove || id == ids::tuneNotes || id == ids::matchKey)
    {
        if (lane < 0 || lane >= laneTracks.size() || laneTracks[lane] == nullptr)
            return;

        const int index = laneTracks[lane]->getClips().indexOf (&clip);

        if (index < 0)
            return;

        if (auto& call = id == ids::extractGroove ? onExtractGroove : id == ids::tuneNotes ? onTuneNotes : onMatchKey)
            call (trackAtLane (lane), index);
    }
}
