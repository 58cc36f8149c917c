// The piano roll's lane under the grid: the lane modes and their menu, the divider that
// resizes the lane, the value scale, and the velocity and controller-event gestures.
#include "daw/noteeditors/PianoRollView.h"

#include "daw/look/PopupMenus.h"

#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiControllerEvent.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"

#include <set>

namespace te = tracktion::engine;

namespace pianoroll_lanes_detail
{
    // Chooses what the lane under the grid shows and turns pointer positions into velocities or
    // controller values. laneController selects the content, with values below 0 meaning velocity
    // and others an event type. The menu's answer goes through chooseLaneMode, which also drops
    // whatever was grabbed in the previous lane. lanePress opens the undo step and records its
    // target in velocityNote, dragCcEvent or velocitySweep, and laneDrag keeps changing that
    // target until the release clears it.
    constexpr int pitchWheel = te::MidiControllerEvent::pitchWheelType;

    /** The menu labels of the fixed lanes, in the order of `laneModes`. */
    const char* const fixedMenuLabels[] { "Velocity", "Mod (CC1)", "Pitch Bend", "Expression (CC11)", "Cutoff (CC74)" };

    bool isFixed (int mode)
    {
        for (auto& [m, label] : PianoRollView::laneModes())
            if (m == mode)
                return true;

        return false;
    }
}

const std::vector<std::pair<int, juce::String>>& PianoRollView::laneModes()
{
    // Each number is compared with laneController. fixedMenuLabels is matched to this list by
    // index, so an entry added or moved here needs the same change there.
    static const std::vector<std::pair<int, juce::String>> modes {
        { -1, "Vel" }, { 1, "Mod" }, { pianoroll_lanes_detail::pitchWheel, "Bend" }, { 11, "Exp" }, { 74, "Cut" } };
    return modes;
}

std::vector<std::pair<int, juce::String>> PianoRollView::laneMenuModes() const
{
    using namespace pianoroll_lanes_detail;
    std::vector<std::pair<int, juce::String>> entries;

    for (size_t i = 0; i < laneModes().size(); ++i)
        entries.push_back ({ laneModes()[i].first, fixedMenuLabels[i] });

    // The set gives each further controller one entry, in rising order, however many events it
    // has.
    std::set<int> others;

    for (auto* ev : clip.getSequence().getControllerEvents())
        if (const int type = ev->getType(); type >= 0 && type <= 127 && ! isFixed (type))
            others.insert (type);

    // The current lane stays listed even when the clip holds none of its events, so the menu can
    // still tick it.
    if (laneController >= 0 && laneController <= 127 && ! isFixed (laneController))
        others.insert (laneController);

    for (const int number : others)
    {
        const auto* name = juce::MidiMessage::getControllerName (number);
        entries.push_back ({ number, name != nullptr ? juce::String (name) + " (CC" + juce::String (number) + ")"
                                                     : "CC" + juce::String (number) });
    }

    return entries;
}

juce::PopupMenu PianoRollView::laneMenu() const
{
    juce::PopupMenu menu;
    const auto entries = laneMenuModes();

    // Ids start at 1 because JUCE reports 0 for a menu closed without a choice.
    for (size_t k = 0; k < entries.size(); ++k)
        menu.addItem ((int) k + 1, entries[k].second, true, entries[k].first == laneController);

    return menu;
}

void PianoRollView::showLaneMenu()
{
    const int D = getHeight() - laneH();
    // The menu answers later. The weak pointer covers a view deleted in the meantime, and the
    // captured entries keep the ids matched to the list even if the clip's events change while it
    // is open.
    laneMenu().showMenuAsync (menus::under (localAreaToGlobal (juce::Rectangle<int> (3, D + 5, 57, 14))),
                              [weak = juce::Component::SafePointer<PianoRollView> (this), entries = laneMenuModes()] (int id)
                              {
                                  if (weak != nullptr)
                                      weak->chooseLaneMode (id, entries);
                              });
}

void PianoRollView::chooseLaneMode (int itemId, const std::vector<std::pair<int, juce::String>>& entries)
{
    if (itemId < 1 || itemId > (int) entries.size())
        return;

    laneController = entries[(size_t) itemId - 1].first;
    velocityNote = nullptr;
    dragCcEvent = nullptr;
    repaint();
}

juce::String PianoRollView::laneLabel() const
{
    for (auto& [mode, label] : laneModes())
        if (mode == laneController)
            return label;

    return "CC" + juce::String (laneController);
}

juce::Array<te::MidiControllerEvent*> PianoRollView::laneEvents() const
{
    juce::Array<te::MidiControllerEvent*> events;

    for (auto* ev : clip.getSequence().getControllerEvents())
        if (ev->getType() == laneController)
            events.add (ev);

    // ccLanePath draws from left to right and relies on this order.
    std::sort (events.begin(), events.end(), [] (auto* a, auto* b) { return a->getBeatPosition() < b->getBeatPosition(); });
    return events;
}

// Draws steps, since a controller holds its value until the next event: along at the old height to
// the next event, then straight to the new height. The events must be sorted by beat, and an empty
// list gives an empty path.
juce::Path PianoRollView::ccLanePath (const juce::Array<te::MidiControllerEvent*>& events) const
{
    juce::Path path;

    if (events.isEmpty())
        return path;

    const float H = (float) getHeight();
    // 34 is the 40 px minimum lane height less the 6 px margin at the top.
    const float usable = (float) (laneHeightRef() < 40 ? 34 : laneH() - 6);
    auto yOf = [&] (const te::MidiControllerEvent& ev)
    {
        // Values are stored in 14 bits. Pitch bend uses the full range; other controllers hold
        // their 7 bits in the upper half, so 8192 >> 7 gives 64, drawn at 64/127 of the height.
        const double f = ev.getType() == pianoroll_lanes_detail::pitchWheel ? ev.getControllerValue() / 16383.0
                                                                             : (ev.getControllerValue() >> 7) / 127.0;
        return H - (float) juce::jlimit (0.0, 1.0, f) * usable;
    };
    auto xOf = [this] (const te::MidiControllerEvent& ev)
    {
        // Events are stored in sequence beats; subtracting the sequence beat of roll beat 0 gives
        // the roll beat that beatToX takes.
        return beatToX (ev.getBeatPosition().inBeats() - (rollToSeq (0.0)));
    };

    float y = yOf (*events.getFirst());
    path.startNewSubPath (xOf (*events.getFirst()), y);

    for (int i = 1; i < events.size(); ++i)
    {
        const float x = xOf (*events[i]);
        path.lineTo (x, y);
        y = yOf (*events[i]);
        path.lineTo (x, y);
    }

    // The last value is held up to the clip's end.
    if (const float end = beatToX (std::max (contentBeats(), 0.25)); end > xOf (*events.getLast()))
        path.lineTo (end, y);

    return path;
}

te::MidiControllerEvent* PianoRollView::ccEventNear (float x) const
{
    te::MidiControllerEvent* best = nullptr;
    // Only events less than 8 px away count, and the nearest wins.
    float bestDistance = 8.0f;

    for (auto* ev : clip.getSequence().getControllerEvents())
    {
        if (ev->getType() != laneController)
            continue;

        if (const float d = std::abs (beatToX (ev->getBeatPosition().inBeats() - rollToSeq (0.0)) - x); d < bestDistance)
        {
            bestDistance = d;
            best = ev;
        }
    }

    return best;
}

double PianoRollView::ccSnappedBeat (const juce::MouseEvent& e) const
{
    const double b = xToBeat (e.position.x);

    if (e.mods.isAltDown() || e.mods.isCommandDown())
        return std::max (b, 0.0);

    return std::max (gridBeats * std::round (std::max (b, 0.0) / gridBeats), 0.0);
}

double PianoRollView::laneFractionAtY (float y) const
{
    // The fraction is 0 at the bottom edge and 1 at 6 px below the lane's top. In an 86 px lane,
    // 40 px above the bottom gives 40/80 = 0.5.
    return juce::jlimit (0.0, 1.0, (getHeight() - y) / (double) (laneH() - 6));
}

int PianoRollView::ccYToVal (float y) const
{
    const int m = laneController == pianoroll_lanes_detail::pitchWheel ? 16383 : 127;
    const int n = juce::jlimit (0, m, (int) std::lround (laneFractionAtY (y) * m));
    // A 7-bit value moves to the upper bits of the 14-bit store, so 64 becomes 8192; ccLanePath
    // shifts it back.
    return m == 16383 ? n : n * 128;
}

int PianoRollView::velocityAtY (float y) const
{
    // The floor is 1 because MIDI reads a note-on with velocity 0 as a note-off.
    return juce::jlimit (1, 127, (int) std::lround (laneFractionAtY (y) * 127.0));
}

// Works in two passes. The first finds the smallest horizontal distance to a visible note's start
// and gives up beyond 14 px. The second takes the notes within 4 px of that distance, such as a
// chord on one beat, and picks the bar whose top is nearest to y. A negative y means no height is
// given, and the first candidate is returned.
te::MidiNote* PianoRollView::nearestNoteByStart (float x, float y) const
{
    const auto& notes = clip.getSequence().getNotes();
    float e = 1.0e9f;

    for (auto* n : notes)
        if (pitchVisible (n->getNoteNumber()))
            e = std::min (e, std::abs (beatToX (noteStartRoll (*n)) - x));

    if (e > 14.0f)
        return nullptr;

    te::MidiNote* best = nullptr;
    float bestDistance = 1.0e9f;
    const float H = (float) getHeight(), usable = (float) (laneH() - 6);

    for (auto* n : notes)
    {
        if (! pitchVisible (n->getNoteNumber()) || std::abs (beatToX (noteStartRoll (*n)) - x) > e + 4.0f)
            continue;

        if (y < 0.0f)
            return n;

        const float top = H - std::min (n->getVelocity() / 127.0f, 1.0f) * usable;

        if (const float d = std::abs (top - y); d < bestDistance)
        {
            bestDistance = d;
            best = n;
        }
    }

    return best;
}

void PianoRollView::setVelFromY (te::MidiNote* n, float y)
{
    if (n != nullptr)
        n->setVelocity (velocityAtY (y), &edit.getUndoManager());
}

void PianoRollView::applyVelocityAtY (float y)
{
    if (velocityNote == nullptr)
        return;

    auto* um = &edit.getUndoManager();
    const int v = velocityAtY (y);
    velocityNote->setVelocity (v, um);

    if (! velocityGroup)
        return;

    // The base is the velocity captured at the press, not the one just written. With a base of 80
    // dragged to 100, a note captured at 60 goes to 80. Working from captured values brings the
    // offsets back after a note has hit 1 or 127.
    int base = velocityNote->getVelocity();

    for (auto& r : dragRefs)
        if (r.note == velocityNote)
            base = r.velocity;

    for (auto& r : dragRefs)
        if (r.note != velocityNote)
            r.note->setVelocity (juce::jlimit (1, 127, v + r.velocity - base), um);
}

void PianoRollView::lanePress (const juce::MouseEvent& e)
{
    const auto p = e.position;

    if (laneController < 0)
    {
        // The step opens before the hit test because a sweep writes its velocities later, during
        // the drag, and opens none itself.
        openEditStep ("set velocity");

        if (auto* n = nearestNoteByStart (p.x, p.y))
        {
            velocityNote = n;
            velocityGroup = selection.contains (n) && selection.size() > 1;

            if (velocityGroup)
                captureDragRefs();

            applyVelocityAtY (p.y);
        }
        else
        {
            velocitySweep = true;
        }

        repaint();
        return;
    }

    auto& sequence = clip.getSequence();
    auto* um = &edit.getUndoManager();

    if (auto* ev = ccEventNear (p.x))
    {
        if (e.mods.isCtrlDown() || e.mods.isAltDown() || e.mods.isPopupMenu())
        {
            openEditStep ("delete CC");
            sequence.removeControllerEvent (*ev, um);
            // The event is gone, so the rest of this drag must not reach it.
            dragCcEvent = nullptr;
        }
        else
        {
            dragCcEvent = ev;
            openEditStep ("move CC");
        }
    }
    else
    {
        openEditStep ("add CC");
        // The new event becomes the drag target, so the same press can go on to move it within the
        // add step.
        dragCcEvent = sequence.addControllerEvent (te::BeatPosition::fromBeats (rollToSeq (ccSnappedBeat (e))), laneController,
                                                   ccYToVal (p.y), um);
    }

    repaint();
}

void PianoRollView::laneDrag (const juce::MouseEvent& e)
{
    if (velocityNote != nullptr)
        return applyVelocityAtY (e.position.y);

    if (dragCcEvent != nullptr)
    {
        auto* um = &edit.getUndoManager();
        // Other events on the beat are left alone here; mouseUp resolves them, so passing over an
        // event does not delete it.
        dragCcEvent->setBeatPosition (te::BeatPosition::fromBeats (rollToSeq (ccSnappedBeat (e))), um);
        dragCcEvent->setControllerValue (ccYToVal (e.position.y), um);
    }
}

void PianoRollView::laneResizeDrag (float y)
{
    const int H = getHeight();
    // Dragging up makes y smaller and the lane taller. In a view 400 px high the lane may be 40 to
    // 278 px; below 163 px it stays at 40.
    laneHeightRef() = juce::jlimit (40, H >= 163 ? H - 122 : 40,
                                    laneResizeStartHeight + (int) std::lround (laneResizeStartY - y));
    repaint();
}
