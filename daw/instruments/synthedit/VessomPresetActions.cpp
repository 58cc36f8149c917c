/*
 * Steps through, loads, saves and restamps presets for the synth being edited, and opens or closes
 * the preset pane. A stamp string ties the patch to its preset: it selects the list to step
 * through, the entry counted as current and the target of a plain save. Loads, finished saves and
 * restamps end in refreshFromPlugin(), so the editor shows what the synth now holds. A save
 * refused because the name exists is parked in pendingOverwrite, and the next save click carries
 * it out.
 */
#include "VessomEditorView.h"

#include "daw/instruments/SynthPatch.h"
#include "daw/look/PelPalette.h"

#include "engine/model/Edit.h"
#include "engine/plugins/FourOscPlugin.h"

namespace te = tracktion::engine;

namespace
{
    /** The category of a "user:" stamp: up to the first "/", empty without one. */
    juce::String vessomStampCategory (const juce::String& stamp)
    {
        // "user:Bass/Deep" leaves "Bass/Deep" and gives "Bass"; "user:Deep" gives an empty
        // category.
        auto rest = stamp.fromFirstOccurrenceOf (":", false, false);
        return rest.containsChar ('/') ? rest.upToFirstOccurrenceOf ("/", false, false) : juce::String();
    }

    /** The name of a "user:" stamp: after the last "/", or the whole rest. */
    juce::String vessomStampName (const juce::String& stamp)
    {
        auto rest = stamp.fromFirstOccurrenceOf (":", false, false);
        return rest.containsChar ('/') ? rest.fromLastOccurrenceOf ("/", false, false) : rest;
    }
}

juce::Array<vessompresets::Ref> VessomEditorView::stepList() const
{
    // While the pane is open, stepping follows exactly the rows it shows, including search
    // results.
    if (presetPane.isVisible())
        return presetPane.rows;

    juce::Array<vessompresets::Ref> list;
    auto stamp = stampNow();

    if (stamp.startsWith ("user:"))
    {
        auto category = vessomStampCategory (stamp);
        // A stamp without a category matches the presets that have none.
        for (auto& r : vessompresets::cached().refs)
            if (r.category.equalsIgnoreCase (category))
                list.add (r);
    }

    // Also the fallback when the user category has no entries, so stepping still has the factory
    // presets to go through.
    if (list.isEmpty())
        for (auto& r : vessompresets::all())
            if (! r.user && ! r.looseFile)
                list.add (r);

    return list;
}

void VessomEditorView::stepPreset (int direction)
{
    auto list = stepList();
    const int n = list.size();
    if (n == 0 || direction == 0)
        return;

    // The stamp identifies the current entry. The name on the bar is only a second choice, for a
    // patch whose stamp is not in this list. The step wraps round: in a list of 10, forward from 9
    // goes to 0 and back from 0 to 9.
    const auto stamp = stampNow();
    int current = -1;
    for (int i = 0; i < n; ++i)
        if (list.getReference (i).stamp().equalsIgnoreCase (stamp))
            current = i;

    if (current < 0)
        for (int i = 0; i < n; ++i)
            if (list.getReference (i).name.equalsIgnoreCase (presetBar.getName()))
                current = i;

    // With no current entry a step back goes to the last entry and a step forward to the first.
    const int next = current < 0 ? (direction < 0 ? n - 1 : 0) : ((direction + n + current) % n + n) % n;
    loadPreset (list.getReference (next));
}

void VessomEditorView::loadPreset (const vessompresets::Ref& ref)
{
    auto* synth = getSynth();
    if (synth == nullptr || ref.name.isEmpty())
        return;

    // A half-typed name or a parked overwrite belongs to the patch that is about to be replaced.
    // If it were kept, the next save click would write the new patch over that preset.
    if (rename.isVisible())
        rename.cancel();
    pendingOverwrite = {};

    // Starts a fresh transaction, so undoing the load does not also undo the edit before it.
    synth->edit.getUndoManager().beginNewTransaction (TRANS ("Vessom preset"));

    juce::StringArray missing;
    auto error = vessompresets::apply (*synth, ref, &synth->edit.getUndoManager(), &missing);

    // A failure is shown in the pane's status line. Missing parameters are only reported, since
    // apply() returned no error. Each case sets the status, so an old message does not remain.
    if (error.isNotEmpty())
        presetPane.setStatus (error);
    else if (! missing.isEmpty())
        presetPane.setStatus (ref.name + " loaded without " + missing.joinIntoString (", ") + " (this build has no such knob)");
    else
        presetPane.setStatus ({});

    refreshFromPlugin();
}

void VessomEditorView::setPaneOpen (bool shouldOpen)
{
    // Callers may ask for a state that already holds. Without this return, saveClicked() would
    // reset the category chosen in an open pane through selectFor().
    if (presetPane.isVisible() == shouldOpen)
        return;

    if (shouldOpen)
    {
        // Asks for a new listing but does not wait for it; selectFor() works with what is cached
        // now.
        vessompresets::refreshSoon (nullptr);
        presetPane.selectFor (stampNow());
        presetPane.setStatus ({});
        presetPane.toFront (false);
    }
    else
    {
        if (rename.isVisible())
            rename.cancel();
        // Closing the pane also drops the question of replacing a preset, so a later save starts
        // afresh.
        pendingOverwrite = {};
    }

    presetPane.setVisible (shouldOpen);
    if (presetBar.open != shouldOpen)
    {
        presetBar.open = shouldOpen;
        presetBar.repaint();
    }

    // The pane takes the place of the oscillator controls, which are hidden while it is open and
    // come back when it closes.
    for (auto& o : osc)
    {
        o.power.setVisible (! shouldOpen);
        o.wave.setVisible (! shouldOpen);
        o.unison.setVisible (! shouldOpen);
        for (auto* k : o.knobs)
            k->slider.setVisible (! shouldOpen);
    }

    repaint();
}

void VessomEditorView::PresetPane::selectFor (const juce::String& stamp)
{
    auto rest = stamp.fromFirstOccurrenceOf (":", false, false);

    if (stamp.startsWith ("user:"))
    {
        // "user:Bass/Deep" selects "cat:Bass", and a stamp without a category selects the whole
        // user bank.
        selected = rest.containsChar ('/') ? "cat:" + rest.upToFirstOccurrenceOf ("/", false, false) : juce::String ("user");
    }
    else
    {
        // Other stamps are looked up in the factory bank, and an index out of range selects the
        // whole bank. rebuild() has the last word: it falls back to "user" if the chosen key is
        // not in its list.
        auto index = vessompresets::factoryIndex (rest);
        selected = juce::isPositiveAndBelow (index, (int) vessompresets::factory().size())
                       ? "cat:" + juce::String (vessompresets::factory()[(size_t) index].category)
                       : juce::String ("factory");
    }

    scroll = 0;
    rebuild();
}

void VessomEditorView::saveClicked (bool asNew)
{
    auto* synth = getSynth();
    if (synth == nullptr)
        return;

    // Second click after a refused save. The parked text holds a line break even when the category
    // is empty, so the emptiness test is reliable.
    if (pendingOverwrite.isNotEmpty())
    {
        auto category = pendingOverwrite.upToFirstOccurrenceOf ("\n", false, false);
        auto name = pendingOverwrite.fromFirstOccurrenceOf ("\n", false, false);
        // Cleared before finishSave(), which may park the same save again if it is refused.
        pendingOverwrite = {};
        finishSave (category, name, true);
        return;
    }

    const auto stamp = stampNow();
    // Only an edited patch that came from a user preset is written straight back to it. All other
    // cases go on to ask for a name.
    if (! asNew && stamp.startsWith ("user:") && dawsession::synthPatchEdited (*synth))
    {
        finishSave (vessomStampCategory (stamp), vessomStampName (stamp), true);
        return;
    }

    setPaneOpen (true);
    // The factory bank is no destination for a save, so the view moves to the user's own presets.
    if (presetPane.selected == "factory")
    {
        presetPane.selected = "user";
        presetPane.scroll = 0;
        presetPane.rebuild();
    }

    // Strips the four characters of "cat:" from the selection.
    auto destination = presetPane.selected == "user" ? juce::String ("your presets") : presetPane.selected.substring (4);
    presetPane.setStatus ("type a name: return saves it in " + destination + ", esc cancels");

    auto bar = presetBar.getBounds();
    auto area = juce::Rectangle<int> (bar.getX() + 30, bar.getY() + 3, juce::jmax (bar.getWidth() - 60, 0),
                                      juce::jmax (bar.getHeight() - 6, 0));
    // The field covers the middle of the preset bar and leaves the 30-pixel arrows at each end
    // free. It starts with the current name only for a user preset.
    rename.show (area, stamp.startsWith ("user:") ? presetBar.getName() : juce::String(),
                 [this] (const juce::String& typed)
                 {
                     // The category is read when the name is accepted, not when the field opens,
                     // so the view selected at that moment decides where the preset goes.
                     auto view = presetPane.selected;
                     finishSave (view.startsWith ("cat:") ? view.substring (4) : juce::String(), typed, false);
                     presetBar.repaint();
                 },
                 13.0f, PelPalette::text);
    presetBar.repaint();
}

void VessomEditorView::finishSave (const juce::String& category, const juce::String& name, bool overwrite)
{
    auto* synth = getSynth();
    if (synth == nullptr)
        return;

    vessompresets::Ref saved;
    auto error = vessompresets::save (*synth, category, name, overwrite, {}, &saved);

    if (error.isNotEmpty())
    {
        // The wording matters: an error from save() that contains "already" is taken as a name
        // clash and offers the overwrite. Changing that text would turn the offer into a plain
        // failure message.
        if (error.contains ("already"))
        {
            pendingOverwrite = category + "\n" + name;
            // Must come before setStatus(), because opening the pane clears the status. It leaves
            // pendingOverwrite alone.
            setPaneOpen (true);
            presetPane.setStatus (error + ": save again to replace it");
        }
        else
        {
            pendingOverwrite = {};
            presetPane.setStatus (error);
        }
    }
    else
    {
        synth->edit.markAsChanged();
        // Shows the category the preset was really saved in, as reported by save(), rather than
        // the one asked for.
        presetPane.selected = saved.category.isNotEmpty() ? "cat:" + saved.category : juce::String ("user");
        presetPane.scroll = 0;
        presetPane.rebuild();
        presetPane.setStatus ("saved as " + saved.id());
    }

    refreshFromPlugin();
}

void VessomEditorView::restampAfterMove()
{
    auto& [before, after] = presetPane.lastMove;

    // lastMove is filled by the pane's rename and move. When it is empty, only the refresh below
    // is done.
    if (before.name.isNotEmpty() && after.name.isNotEmpty())
    {
        if (auto* synth = getSynth())
        {
            // Every FourOsc in the Edit that carries the old stamp is updated, not just the one
            // being edited. Otherwise the others would go on referring to a preset that no longer
            // has that name or category.
            const auto oldStamp = before.stamp();
            bool any = false;

            for (auto* plugin : synth->edit.getAllPlugins())
                if (auto* other = dynamic_cast<te::FourOscPlugin*> (plugin))
                    if (other->state.getProperty ("vessomPresetRef").toString() == oldStamp)
                    {
                        // Written without an undo manager: the preset itself has been moved, and
                        // undo must not bring back a reference to its old place.
                        other->state.setProperty ("vessomPresetName", after.name, nullptr);
                        other->state.setProperty ("vessomPresetRef", after.stamp(), nullptr);
                        any = true;
                    }

            if (any)
                synth->edit.markAsChanged();
        }
    }

    // Emptied so that the same move is not applied again on the next call.
    presetPane.lastMove = {};
    refreshFromPlugin();
}
