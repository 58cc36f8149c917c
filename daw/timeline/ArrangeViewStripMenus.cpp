// The menus of the strips above the lanes (chords, sections, markers, the ruler) and their
// inline renames: adding and removing sections and markers, recolouring sections, clearing
// the chords and setting the grid origin. Each menu's items are built apart from its
// answer, which holds a weak reference to the view and finds its item again by id.
#include "daw/timeline/ArrangeView.h"

#include "daw/look/PelPalette.h"
#include "daw/look/PopupMenus.h"
#include "daw/session/DawHarmony.h"

#include "engine/model/Edit.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/Identifiers.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/clips/PatternGenerator.h"
#include "engine/model/tempo/TempoSequence.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace arrange_strip_menu_detail
{
    // Read in step with sectionSwatch: name i is listed beside swatch i under item id 100 + i.
    // There are thirteen names because buildSectionMenu walks indices 0 to 12, so adding one also
    // means changing that loop, the swatch table and the id range in sectionMenuChosen.
    const char* const swatchNames[] = { "Teal", "Purple", "Blue", "Mint", "Amber", "Pink", "Jade",
                                        "Lime", "Cobalt", "Crimson", "Violet", "Copper", "Steel" };

    /** Two bars at t: twice the numerator of the time signature there, in seconds from t. */
    double twoBarsAt (const te::Edit& edit, double t)
    {
        // The length is counted in beats and turned back into seconds through the tempo map, so a
        // tempo change inside the two bars is taken into account. In 3/4 at a steady 120 bpm the
        // six beats give 3 seconds.
        const auto& seq = edit.tempoSequence;
        const double from = std::max (t, 0.0);
        const int n = std::max (seq.getTimeSigAt (te::TimePosition::fromSeconds (from)).getNumerator(), 1);
        const double beat = seq.toBeats (te::TimePosition::fromSeconds (from)).inBeats() + 2.0 * n;
        return seq.toTime (te::BeatPosition::fromBeats (beat)).inSeconds() - from;
    }
}

//==============================================================================
te::Clip* ArrangeView::markerById (te::EditItemID id) const
{
    // A default-constructed id stands for "no marker", so it ends here without a search.
    if (! id.isValid())
        return nullptr;

    // Searches the current list on each call, so a marker deleted since its id was stored gives
    // null. The callers test for that.
    for (auto* marker : edit.getMarkerManager().getMarkers())
        if (marker->itemID == id)
            return marker;

    return nullptr;
}

// The editor is kept after its first use, so its existence alone doesn't mean that a rename is
// running; its visibility does. The paint methods ask this before they leave out a name.
InlineRename* ArrangeView::renameField() const
{
    return renameEditor != nullptr && renameEditor->isVisible() ? renameEditor.get() : nullptr;
}

namespace arrange_strip_menu_detail
{
    // One editor serves chords, sections and markers, which is why each startRename method clears
    // the targets of the other two kinds.
    InlineRename& editorOf (ArrangeView& view, std::unique_ptr<InlineRename>& editor)
    {
        if (editor == nullptr)
        {
            // Added as a hidden child, so renameField() goes on returning null until show() is
            // called.
            editor = std::make_unique<InlineRename>();
            view.addChildComponent (*editor);
        }

        return *editor;
    }
}

// Moves an open field to where its marker or section now lies, and cancels it if that target has
// gone. A chord rename sets neither of the two targets tested here, so its field keeps the bounds
// it was opened with.
void ArrangeView::keepRenameEditorPlaced()
{
    auto* field = renameField();

    if (field == nullptr)
        return;

    // The marker is tested first, so a marker id left over from an earlier rename would draw a
    // section's field to the wrong place. startRenameSection clears the id for that reason.
    if (renamingMarkerId.isValid())
    {
        if (auto* marker = markerById (renamingMarkerId))
            field->setBounds (markerNameRectFor (*marker));
        else
        {
            renamingMarkerId = {};
            field->cancel();
        }
    }
    else if (renamingSection != nullptr)
    {
        // The 5 pixels taken off each side match the area startRenameSection opens the field with,
        // so the field doesn't jump when it is placed again.
        if (sectionAlive (renamingSection.get()))
            field->setBounds (sectionRectFor (*renamingSection).withTrimmedLeft (5).withTrimmedRight (5));
        else
        {
            renamingSection = nullptr;
            field->cancel();
        }
    }
}

//==============================================================================
// Chords
void ArrangeView::buildChordMenu (juce::PopupMenu& menu, bool overChord) const
{
    menu.addItem (1, juce::String::fromUTF8 ("Rename chord\xe2\x80\xa6"), overChord);
    menu.addItem (2, "Clear chords");
}

// Ids are those given out in buildChordMenu. A menu closed without a choice answers 0, which
// matches neither branch.
void ArrangeView::chordMenuChosen (int id, int x)
{
    if (id == 1)
    {
        // The menu is asynchronous, so the chord under x is looked up afresh; if none is there
        // now, nothing happens.
        if (const auto hit = chordAtX (x))
            startRenameChord (*hit, x);
    }
    else if (id == 2)
    {
        // Tested before openStep so that no step is opened when there is no chord track to clear.
        if (edit.getChordTrack() == nullptr)
            return;

        openStep ("clear chords");
        dawsession::setChordProgression (edit, {}, 4.0);

        if (onChordsEdited != nullptr)
            onChordsEdited();

        repaint();
    }
}

// Of the hit, only its presence is used, to enable the rename item. The answer carries x instead,
// and the weak pointer covers a view destroyed while the menu is open.
void ArrangeView::showChordMenu (const std::optional<ChordHit>& hit, int x)
{
    juce::PopupMenu menu;
    buildChordMenu (menu, hit.has_value());
    menu.showMenuAsync (menus::atMouse(), [safe = juce::Component::SafePointer<ArrangeView> (this), x] (int id)
    {
        if (safe != nullptr)
            safe->chordMenuChosen (id, x);
    });
}

void ArrangeView::startRenameChord (const ChordHit& hit, int x)
{
    // The hit may be older than the current layout. Comparing value trees compares the underlying
    // node, so the rename goes on only if the very same chord is still under x.
    const auto now = chordAtX (x);

    if (! now.has_value() || now->item != hit.item)
        return;

    renamingMarkerId = {};
    renamingSection = nullptr;
    renamingChordItem = hit.item;
    const double length = std::max (viewLen, 1.0);
    const auto strip = chordStrip();
    const int x0 = timeToX (hit.start, length), x1 = timeToX (hit.end, length);
    // A short chord still gets a usable field: one drawn from x = 100 to 120 is widened to 40,
    // less 3 pixels at each side, which gives 34 pixels starting at 103.
    const juce::Rectangle<int> area (x0 + 3, strip.getY(), std::max (x1 - x0, 40) - 6, strip.getHeight());

    arrange_strip_menu_detail::editorOf (*this, renameEditor)
        .show (area, hit.name, [safe = juce::Component::SafePointer<ArrangeView> (this), item = hit.item, x] (const juce::String& text)
               {
                   if (safe == nullptr)
                       return;

                   // Cleared before the chord is checked, so the strip shows the label again even
                   // when the new name can't be applied.
                   safe->renamingChordItem = {};
                   const auto under = safe->chordAtX (x);

                   if (under.has_value() && under->item == item)
                   {
                       safe->openStep ("rename chord");
                       // The captured tree is const inside the lambda, so a copy is made to write
                       // through. The copy refers to the same node, so the chord itself changes,
                       // through the edit's undo manager.
                       juce::ValueTree (item).setProperty (te::IDs::chordName, text, &safe->edit.getUndoManager());

                       if (safe->onChordsEdited != nullptr)
                           safe->onChordsEdited();
                   }

                   safe->repaint();
               },
               10.0f, PelPalette::text);
}

//==============================================================================
// Sections
juce::Colour ArrangeView::sectionSwatch (int index)
{
    // Holds swatches 6 to 12; indices 0 to 5 come from the track palette. Index 8, for example,
    // reads fixed[2].
    static const juce::uint32 fixed[] = { 0xff20bd86, 0xffa0dc38, 0xff3d9ae8, 0xffe05548, 0xff9c6be8, 0xfff07430, 0xffdae6ed };

    if (index <= 5)
        return PelPalette::trackColour (std::max (index, 0));

    // Out-of-range indices are clamped at both ends: a negative one gives track colour 0, and 40
    // becomes 12 and reads the last entry here.
    return juce::Colour (fixed[std::min (index, 12) - 6]);
}

void ArrangeView::buildSectionMenu (juce::PopupMenu& menu, bool withSection) const
{
    menu.addItem (1, "Add section here");

    if (! withSection)
        return;

    menu.addItem (2, "Rename section");
    menu.addItem (3, "Remove section");
    juce::PopupMenu colours;

    for (int i = 0; i < 13; ++i)
    {
        juce::PopupMenu::Item item (juce::String::fromUTF8 ("\xe2\x96\xa0  ") + arrange_strip_menu_detail::swatchNames[i]);
        // sectionMenuChosen subtracts the 100 again to get the swatch. The automatic colour uses
        // 99, just below the block, so it can't be taken for a swatch.
        item.itemID = 100 + i;
        item.colour = sectionSwatch (i);
        colours.addItem (item);
    }

    colours.addSeparator();
    colours.addItem (99, "Default (auto)");
    menu.addSubMenu ("Colour", colours);
}

void ArrangeView::sectionMenuChosen (int id, te::EditItemID sectionId, double t)
{
    if (id == 1)
    {
        // Adding needs no existing section, so it is handled before the lookup and works on empty
        // space too.
        addSectionRange (t, t + arrange_strip_menu_detail::twoBarsAt (edit, t));
        return;
    }

    te::Clip* section = nullptr;

    // The section is found again by id because it may have been removed while the menu was open;
    // it then stays null and the choice is dropped.
    if (auto* arranger = edit.getArrangerTrack(); arranger != nullptr && sectionId.isValid())
        for (auto* clip : arranger->getClips())
            if (clip->itemID == sectionId)
                section = clip;

    if (section == nullptr)
        return;

    if (id == 2)
    {
        startRenameSection (section);
    }
    else if (id == 3)
    {
        openStep ("remove section");
        // The clip pointer isn't used after this call, as the removal may release the last
        // reference to the clip.
        section->removeFromParent();
        repaint();
    }
    else if (id >= 100 && id <= 112)
    {
        openStep ("recolour section");
        section->setColour (sectionSwatch (id - 100));
        repaint();
    }
    else if (id == 99)
    {
        openStep ("recolour section");
        // Removes the property instead of writing a colour: sectionColour falls back to its
        // automatic hue only when the property is missing or empty.
        section->state.removeProperty (te::IDs::colour, &edit.getUndoManager());
        repaint();
    }
}

void ArrangeView::showSectionMenu (te::Clip* section, int x)
{
    const double t = std::max (xToTime (x, std::max (viewLen, 1.0)), 0.0);
    // Only the id and the time go into the callback. A clip pointer could dangle by the time the
    // user answers, and a time worked out now still names the clicked spot after a scroll.
    const auto id = section != nullptr ? section->itemID : te::EditItemID();
    juce::PopupMenu menu;
    buildSectionMenu (menu, section != nullptr);
    menu.showMenuAsync (menus::atMouse(), [safe = juce::Component::SafePointer<ArrangeView> (this), id, t] (int result)
    {
        if (safe != nullptr)
            safe->sectionMenuChosen (result, id, t);
    });
}

void ArrangeView::addSectionRange (double start, double end)
{
    auto* arranger = edit.ensureArrangerTrack();

    if (arranger == nullptr)
        return;

    openStep ("add section");
    const double from = std::max (start, 0.0);
    // Gives the section at least 0.1 seconds, which also covers an end at or before the start: 5
    // to 5 becomes 5 to 5.1.
    const double to = std::max (end, from + 0.1);
    auto* clip = arranger->insertNewClip (te::TrackItem::Type::arranger, "Section",
                                          te::TimeRange (te::TimePosition::fromSeconds (from), te::TimePosition::fromSeconds (to)));
    // The first section makes its row appear and pushes the strips below it down, so the layout is
    // run again before the repaint and before the name field is placed.
    lastSectionH = sectionH();
    resized();
    repaint();

    if (onLanesChanged != nullptr)
        onLanesChanged();

    if (clip != nullptr)
        startRenameSection (clip);
}

void ArrangeView::addSectionFromContext()
{
    // A selection of 0.01 seconds or less counts as none, and the section then runs for two bars
    // from the playhead.
    if (timeSelection.active && timeSelection.end - timeSelection.start > 0.01)
    {
        addSectionRange (timeSelection.start, timeSelection.end);
        return;
    }

    const double p = playheadSeconds();
    addSectionRange (p, p + arrange_strip_menu_detail::twoBarsAt (edit, p));
}

// Gives the name field's area, not the painted box: it is at least 70 pixels wide and never starts
// left of x = 4. A section drawn from 100 to 130 gets 100 to 170.
juce::Rectangle<int> ArrangeView::sectionRectFor (const te::Clip& section) const
{
    const double length = std::max (viewLen, 1.0);
    const auto pos = section.getPosition();
    const int x0 = timeToX (pos.getStart().inSeconds(), length), x1 = timeToX (pos.getEnd().inSeconds(), length);
    return { std::max (x0, 4), 33, std::max (x1 - x0, 70), std::max (sectionH(), 16) - 2 };
}

void ArrangeView::startRenameSection (te::Clip* section)
{
    if (section == nullptr)
        return;

    renamingMarkerId = {};
    renamingChordItem = {};
    // While the field is open, this makes paintSectionRow leave out the name underneath it.
    renamingSection = section;
    const auto r = sectionRectFor (*section);
    const juce::Rectangle<int> area (r.getX() + 5, r.getY(), std::max (r.getWidth() - 10, 0), r.getHeight());

    // The callback holds a counted reference, so the clip object outlives a removal from its track
    // during typing. That is why sectionAlive, and not a null test, decides whether the name is
    // still written.
    arrange_strip_menu_detail::editorOf (*this, renameEditor)
        .show (area, section->getName(), [safe = juce::Component::SafePointer<ArrangeView> (this), held = te::Clip::Ptr (section)] (const juce::String& text)
               {
                   if (safe == nullptr)
                       return;

                   safe->renamingSection = nullptr;

                   if (safe->sectionAlive (held.get()))
                   {
                       safe->openStep ("rename section");
                       held->setName (text);
                   }

                   safe->repaint();
               },
               10.0f, PelPalette::text);
}

//==============================================================================
// Markers
void ArrangeView::buildMarkerMenu (juce::PopupMenu& menu) const
{
    menu.addItem (1, "Rename marker");
    menu.addItem (2, "Delete marker");
}

void ArrangeView::markerMenuChosen (int id, te::EditItemID markerId)
{
    if (id == 1)
    {
        if (auto* marker = markerById (markerId))
            startRenameMarker (marker);
    }
    else if (id == 2)
    {
        removeMarker (markerId);
    }
}

// Only the marker's id is captured; markerMenuChosen resolves it again when the answer comes.
void ArrangeView::showMarkerMenu (te::Clip* marker)
{
    if (marker == nullptr)
        return;

    juce::PopupMenu menu;
    buildMarkerMenu (menu);
    menu.showMenuAsync (menus::atMouse(), [safe = juce::Component::SafePointer<ArrangeView> (this), id = marker->itemID] (int result)
    {
        if (safe != nullptr)
            safe->markerMenuChosen (result, id);
    });
}

void ArrangeView::removeMarker (te::EditItemID id)
{
    auto* marker = markerById (id);

    if (marker == nullptr)
        return;

    openStep ("remove marker");
    marker->removeFromParent();
    // Has to follow the removal: the marker is then no longer found, so a rename still open on it
    // is cancelled.
    keepRenameEditorPlaced();
    repaint();
}

// The width follows the name, rounded up so that its last pixel isn't cut: 100 pixels of text give
// 112, while 50 give the minimum of 80. The top moves down with the section row.
juce::Rectangle<int> ArrangeView::markerNameRectFor (const te::Clip& marker) const
{
    const int x = timeToX (marker.getPosition().getStart().inSeconds(), std::max (viewLen, 1.0));
    const int w = (int) std::ceil (rulerFont (9.0f).getStringWidthFloat (marker.getName()));
    return { x + 8, sectionH() + 34, std::max (w + 12, 80), 16 };
}

void ArrangeView::startRenameMarker (te::Clip* marker)
{
    if (marker == nullptr)
        return;

    renamingSection = nullptr;
    renamingChordItem = {};
    // Kept as an id, not a pointer, so the field's placement and the callback both look the marker
    // up again.
    renamingMarkerId = marker->itemID;

    arrange_strip_menu_detail::editorOf (*this, renameEditor)
        .show (markerNameRectFor (*marker), marker->getName(),
               [safe = juce::Component::SafePointer<ArrangeView> (this), id = marker->itemID] (const juce::String& typed)
               {
                   if (safe == nullptr)
                       return;

                   safe->renamingMarkerId = {};
                   const auto text = typed.trim();
                   auto* found = safe->markerById (id);

                   // Blank or unchanged text leaves the marker alone and opens no step: typing "
                   // Verse " over "Verse" does nothing.
                   if (found != nullptr && text.isNotEmpty() && text != found->getName())
                   {
                       safe->openStep ("rename marker");
                       found->setName (text);
                   }

                   safe->repaint();
               },
               9.0f, juce::Colour (0xff53dac2));
}

//==============================================================================
// The ruler
void ArrangeView::buildRulerMenu (juce::PopupMenu& menu) const
{
    menu.addItem (1, "Set 1.1.1 here");
    // Greyed out while the origin is at the start; the small threshold keeps a rounding remainder
    // from counting as a moved origin.
    menu.addItem (2, "Reset 1.1.1 (origin = start)", layout.gridOriginS > 1.0e-4);
    menu.addSeparator();
    menu.addItem (3, "Add section (selection / playhead)");
    // Without the callback addMarkerAt would return at once, so the item is disabled.
    menu.addItem (4, "Add marker here", onAddMarker != nullptr);
}

// The grid origin gets the time as clicked and a new marker the snapped one. Adding a section uses
// neither, but the selection or the playhead.
void ArrangeView::rulerMenuChosen (int id, double t, double snapped)
{
    switch (id)
    {
        case 1: setGridOrigin (t); break;
        case 2: setGridOrigin (0.0); break;
        case 3: addSectionFromContext(); break;
        case 4: addMarkerAt (snapped); break;
        default: break;
    }
}

void ArrangeView::showRulerMenu (int x)
{
    const double length = std::max (viewLen, 1.0);
    const double t = std::max (xToTime (x, length), 0.0);
    const double snapped = snapTime (t, length);
    juce::PopupMenu menu;
    buildRulerMenu (menu);
    menu.showMenuAsync (menus::atMouse(), [safe = juce::Component::SafePointer<ArrangeView> (this), t, snapped] (int id)
    {
        if (safe != nullptr)
            safe->rulerMenuChosen (id, t, snapped);
    });
}

void ArrangeView::addMarkerAt (double t)
{
    if (onAddMarker == nullptr)
        return;

    // onAddMarker returns nothing, so the new marker is found by comparing copies of the list
    // taken before and after the call. If the callback adds none, no rename starts.
    const auto before = edit.getMarkerManager().getMarkers();
    onAddMarker (t);
    const auto after = edit.getMarkerManager().getMarkers();
    te::Clip* fresh = nullptr;

    for (auto* marker : after)
        if (before.isEmpty() || ! before.contains (marker))
        {
            fresh = marker;
            break;
        }

    if (fresh != nullptr)
        startRenameMarker (fresh);

    repaint();
}
