// Editing the tempo map on the tempo lane: the line's value under x, the point hit test,
// the press (add on the line and drag at once, or drag a point), the drag in tempo and in
// time (the point's beat found by a secant solve for the target time), and the lane's menu
// that adds and removes tempo changes.
#include "daw/timeline/ArrangeView.h"

#include "daw/look/PelPalette.h"
#include "daw/look/PopupMenus.h"
#include "daw/session/DawWarp.h"

#include "engine/model/Edit.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace arrange_tempo_lane_detail
{
    /** A tempo as the lane writes it: whole numbers without decimals, else one. */
    juce::String bpmText (double bpm)
    {
        // A tempo within 0.05 of a whole number is written as that number, so 119.96 reads 120 and
        // 120.4 keeps its decimal.
        return std::abs (bpm - std::round (bpm)) < 0.05 ? juce::String ((int) std::round (bpm)) : juce::String (bpm, 1);
    }

    /** The box a tempo point's tempo is typed into: Return sets it, Escape leaves it. */
    class TempoTypeIn : public juce::Component
    {
    public:
        explicit TempoTypeIn (double bpm)
        {
            setSize (72, 24);
            editor.setJustification (juce::Justification::centred);
            // Both the dot and the comma are let in as decimal marks; the comma is turned into a
            // dot before parsing, so 98,5 is read as 98.5.
            editor.setInputRestrictions (7, "0123456789.,");
            editor.setColour (juce::TextEditor::backgroundColourId, PelPalette::lcd);
            editor.setColour (juce::TextEditor::textColourId, PelPalette::lcdText);
            editor.setSelectAllWhenFocused (true);
            editor.setText (bpmText (bpm), false);
            editor.setTitle ("Tempo (BPM)");
            editor.onReturnKey = [this]
            {
                // The box closes only if the tempo was taken. Empty text parses as 0, which
                // setTypedTempo refuses, so the box stays open for another try.
                if (onTyped != nullptr && onTyped (editor.getText().replaceCharacter (',', '.').getDoubleValue()))
                    close();
            };
            editor.onEscapeKey = [this] { close(); };
            addAndMakeVisible (editor);
        }

        void resized() override                { editor.setBounds (getLocalBounds()); }
        // Keyboard focus can only go to a component that is on screen, so it is taken once the box
        // has been put into a showing parent, not in the constructor.
        void parentHierarchyChanged() override { if (isShowing()) editor.grabKeyboardFocus(); }

        /** Sets the typed tempo; true when it was taken (the box then closes). */
        std::function<bool (double)> onTyped;
        juce::TextEditor editor;

    private:
        void close()
        {
            // CallOutBox::dismiss posts a message instead of deleting at once, so the editor
            // callback that led here can finish first.
            if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        }
    };
}

float ArrangeView::tempoYOf (double bpm) const
{
    const auto lane = tempoLane();
    const double lo = tempoLaneMinBpm, hi = tempoLaneMaxBpm;
    // Leaves 6 px free at the top and bottom. In a 52 px lane showing 60 to 180 BPM, 120 BPM lies
    // 26 px above the bottom. The result is not clamped, so a tempo outside the range lands
    // outside that band.
    return (float) (lane.getBottom() - 6) - (float) ((bpm - lo) / std::max (hi - lo, 1.0) * (lane.getHeight() - 12));
}

double ArrangeView::tempoLineBpmAt (int x) const
{
    const auto& seq = edit.tempoSequence;
    const auto& tempos = seq.getTempos();
    const double length = std::max (viewLen, 1.0);

    if (tempos.isEmpty())
        return 120.0;

    for (int i = 0; i < tempos.size(); ++i)
    {
        const int px = timeToX (tempos[i]->getStartTime().inSeconds(), length);

        // The first change to the right of x ends the search, so the segment under x runs from i -
        // 1 to i. Left of the first change its tempo holds, and after the last one that one's
        // does.
        if (x < px)
        {
            if (i == 0)
                return tempos[0]->getBpm();

            // A curve of 1 or -1 is treated as a step: the earlier tempo holds flat until the next
            // change. Other curves are ramps, whose value the sequence works out.
            if (std::abs (std::abs (tempos[i - 1]->getCurve()) - 1.0f) <= 1.0e-6f)
                return tempos[i - 1]->getBpm();

            return seq.getBpmAt (te::TimePosition::fromSeconds (std::max (xToTime (x, length), 0.0)));
        }

        if (x == px && i == 0)
            return tempos[0]->getBpm();
    }

    return tempos.getLast()->getBpm();
}

std::optional<int> ArrangeView::tempoLineYAt (int x) const
{
    if (! tempoLaneShown)
        return std::nullopt;

    return (int) tempoYOf (tempoLineBpmAt (x));
}

int ArrangeView::tempoPointAt (juce::Point<int> p) const
{
    if (! tempoLaneShown)
        return -1;

    const auto& tempos = edit.tempoSequence.getTempos();
    const double length = std::max (viewLen, 1.0);

    // Runs backwards so that, where points overlap, the later one is picked.
    for (int i = tempos.size(); --i >= 0;)
    {
        const int x = timeToX (tempos[i]->getStartTime().inSeconds(), length);
        const int y = (int) tempoYOf (tempos[i]->getBpm());

        if (std::abs (x - p.x) <= 7 && std::abs (y - p.y) <= 9)
            return i;
    }

    return -1;
}

void ArrangeView::handleTempoLaneMouseDown (const juce::MouseEvent& e)
{
    // Cleared only on the first press of a series, so the second press of a double click can still
    // tell that the first one added the point.
    if (e.getNumberOfClicks() == 1)
        tempoPointJustAdded = false;

    const auto p = e.getPosition();
    const int i = tempoPointAt (p);

    if (e.mods.isPopupMenu())
    {
        showTempoMenu (i, p.x);
        return;
    }

    // The range is settled before the line test and the drag, since both convert between pixels
    // and BPM with it.
    updateTempoLaneRange();

    if (i >= 0)
    {
        beginTempoPointDrag (i, e, true);
        return;
    }

    if (std::abs ((float) p.y - tempoYOf (tempoLineBpmAt (p.x))) > 6.0f)
        return;

    const double t = std::max (xToTime (p.x, std::max (viewLen, 1.0)), 0.0);
    addTempoAt (t);
    tempoPointJustAdded = true;
    const auto& tempos = edit.tempoSequence.getTempos();
    int nearest = -1;
    double distance = 0.0;

    // addTempoAt does not report an index, so the new point is found as the one closest in time to
    // t.
    for (int k = 0; k < tempos.size(); ++k)
        if (const double d = std::abs (tempos[k]->getStartTime().inSeconds() - t); nearest < 0 || d < distance)
        {
            nearest = k;
            distance = d;
        }

    // No new undo step: addTempoAt has opened one, so adding a point and dragging it in the same
    // press are undone together.
    beginTempoPointDrag (nearest, e, false);
}

void ArrangeView::beginTempoPointDrag (int index, const juce::MouseEvent& e, bool openUndo)
{
    auto* tempo = edit.tempoSequence.getTempo (index);

    if (index < 0 || tempo == nullptr)
        return;

    tempoDragIndex = index;
    // The tempo itself is kept as well as its index, because the index can change during the drag;
    // dragTempoPoint looks it up afresh each time.
    tempoDragTempo = tempo;
    dawsession::prepareClipsForTempoChange (edit);
    tempoDragStartBpm = tempo->getBpm();
    tempoDragStartBeat = tempo->getStartBeat().inBeats();
    tempoDragPress = e.getPosition();
    // Remembers how far from the point the press landed. Grabbing at 10.2 s a point that stands at
    // 10.0 s keeps 0.2 s, so the point does not jump to the pointer.
    tempoDragTimeOffset = xToTime (e.getPosition().x, std::max (viewLen, 1.0)) - tempo->getStartTime().inSeconds();

    if (openUndo)
        openStep ("change tempo");
}

void ArrangeView::dragTempoPoint (const juce::MouseEvent& e)
{
    const auto& tempos = edit.tempoSequence.getTempos();
    const int index = tempoDragTempo != nullptr ? tempos.indexOf (tempoDragTempo.get()) : -1;

    // The point has left the sequence during the drag, so the drag ends here without touching any
    // other point.
    if (index < 0)
    {
        tempoDragIndex = -1;
        tempoDragTempo = nullptr;
        repaint();
        return;
    }

    tempoDragIndex = index;
    auto& tempo = *tempoDragTempo;
    const auto p = e.getPosition();
    const double lo = tempoLaneMinBpm, hi = tempoLaneMaxBpm;
    const double fine = e.mods.isShiftDown() ? 0.15 : 1.0;
    // Worked out from the press and not from the previous move, so rounding and clamping do not
    // add up. With 60 to 180 BPM over 40 px, moving up 10 px adds 30 BPM, or 4.5 with Shift held.
    const double bpm = tempoDragStartBpm - (p.y - tempoDragPress.y) * fine * (hi - lo) / std::max (tempoLane().getHeight() - 12, 1);
    tempo.setBpm (juce::jlimit (20.0, 300.0, bpm));

    // The first point has no predecessor to be placed against, so only its tempo can be dragged.
    // For the others the time is solved after setBpm, as a new tempo can change the length of a
    // ramp leading to the point.
    if (index > 0)
    {
        const double length = std::max (viewLen, 1.0);
        double t = xToTime (p.x, length) - tempoDragTimeOffset;

        // The grab offset is already taken off, so the point itself lands on the grid, not the
        // pointer.
        if (snapAllowed (e.mods))
            t = snapTime (t, length);

        const double target = std::max (t, 0.0);
        auto& prev = *tempos[index - 1];
        // Keeps the point a quarter of a beat clear of its neighbours. If they are too close for
        // both limits, the lower one wins: between beats 4 and 4.4 the point goes to 4.25.
        const double lower = prev.getStartBeat().inBeats() + 0.25;
        const double upper = index + 1 < tempos.size() ? tempos[index + 1]->getStartBeat().inBeats() - 0.25
                                                       : std::numeric_limits<double>::max();
        const auto clampBeat = [&] (double b) { return std::max (std::min (b, upper), lower); };

        // Each round scales the beat distance from the previous point by wanted time over present
        // time. With the previous point at beat 0 and 0 s, and this one at beat 8 and 4 s, a
        // target of 5 s gives beat 10. Where that ratio shifts with the move, the next rounds
        // correct the rest.
        for (int step = 0; step < 4; ++step)
        {
            const double time = tempo.getStartTime().inSeconds();
            const double prevTime = prev.getStartTime().inSeconds();

            // Stops once the time is within 10 microseconds, and also when the two points do not
            // differ in time, which would make the division below meaningless.
            if (std::abs (time - target) <= 1.0e-5 || ! (prevTime < time - 1.0e-9))
                break;

            const double beat = tempo.getStartBeat().inBeats();
            const double prevBeat = prev.getStartBeat().inBeats();
            const double next = clampBeat (prevBeat + (target - prevTime) * (beat - prevBeat) / (time - prevTime));

            // No further progress is possible, for instance when the beat is held at one of its
            // limits.
            if (std::abs (next - beat) < 1.0e-9)
                break;

            tempo.setStartBeat (te::BeatPosition::fromBeats (next));
        }
    }

    repaint();
}

void ArrangeView::addTempoAt (double t)
{
    t = std::max (t, 0.0);
    // Read before the insertion, so the new point starts on the existing line and adding it does
    // not by itself change the tempo there.
    const double bpm = edit.tempoSequence.getBpmAt (te::TimePosition::fromSeconds (t));
    openStep ("add tempo change");
    dawsession::prepareClipsForTempoChange (edit);

    if (auto tempo = edit.tempoSequence.insertTempo (te::TimePosition::fromSeconds (t)))
        tempo->setBpm (bpm);

    repaint();
}

void ArrangeView::buildTempoMenu (juce::PopupMenu& menu, int index) const
{
    menu.addItem (1, "Add tempo change here");

    // The ids must match those in tempoMenuChosen. The first point can be retyped but not removed,
    // and with no point under the pointer only adding is offered.
    if (auto* tempo = index >= 0 ? edit.tempoSequence.getTempo (index) : nullptr)
        menu.addItem (3, "Type tempo (" + arrange_tempo_lane_detail::bpmText (tempo->getBpm()) + juce::String::fromUTF8 (" BPM)\xe2\x80\xa6"));

    if (index > 0)
        menu.addItem (2, "Remove tempo change");
}

void ArrangeView::tempoMenuChosen (int id, const TempoMenuTarget& target, double t)
{
    // A menu closed without a choice sends 0, which matches no branch.
    if (id == 1)
        addTempoAt (t);
    else if (id == 2)
        removeTempoFromMenu (target);
    else if (id == 3)
        openTempoTypeIn (target);
}

bool ArrangeView::setTypedTempo (const TempoMenuTarget& target, double bpm)
{
    // The type-in box can stay open while the edit changes, so the tempo is looked up again by
    // identity, not by the index it had.
    const int k = target.tempo != nullptr ? edit.tempoSequence.getTempos().indexOf (target.tempo.get()) : -1;

    if (k < 0)
    {
        say ("that tempo change is no longer there");
        return false;
    }

    // The finite check is needed because NaN would pass both comparisons. All refusals come before
    // openStep, so a rejected value leaves no undo step.
    if (! std::isfinite (bpm) || bpm < 20.0 || bpm > 300.0)
    {
        say ("a tempo is 20 to 300 BPM");
        return false;
    }

    openStep ("change tempo");
    dawsession::prepareClipsForTempoChange (edit);
    target.tempo->setBpm (bpm);
    say ("tempo " + arrange_tempo_lane_detail::bpmText (bpm) + " BPM");
    repaint();
    return true;
}

void ArrangeView::openTempoTypeIn (const TempoMenuTarget& target)
{
    if (target.tempo == nullptr)
        return;

    auto box = std::make_unique<arrange_tempo_lane_detail::TempoTypeIn> (target.tempo->getBpm());
    juce::Component::SafePointer<ArrangeView> safe (this);
    // The box is shown asynchronously and may outlive the view, hence the safe pointer; the target
    // is captured by copy because the caller's is gone by then.
    box->onTyped = [safe, target] (double bpm) { return safe != nullptr && safe->setTypedTempo (target, bpm); };

    const double length = std::max (viewLen, 1.0);
    const int x = timeToX (target.tempo->getStartTime().inSeconds(), length);
    const int y = (int) tempoYOf (target.tempo->getBpm());
    const auto at = localAreaToGlobal (juce::Rectangle<int> (x - 5, y - 5, 10, 10));

    if (auto* top = getTopLevelComponent())
        juce::CallOutBox::launchAsynchronously (std::move (box), top->getLocalArea (nullptr, at), top);
}

void ArrangeView::showTempoMenu (int index, int x)
{
    // The time is fixed now, so a change goes in where the menu was opened, even if the view has
    // scrolled before an entry is chosen.
    const double t = std::max (xToTime (x, std::max (viewLen, 1.0)), 0.0);
    TempoMenuTarget target;
    target.index = index;

    if (index >= 0)
        target.tempo = edit.tempoSequence.getTempo (index);

    juce::PopupMenu menu;
    buildTempoMenu (menu, index);
    menu.showMenuAsync (menus::atMouse(), [safe = juce::Component::SafePointer<ArrangeView> (this), target, t] (int id)
    {
        if (safe != nullptr)
            safe->tempoMenuChosen (id, target, t);
    });
}

void ArrangeView::removeTempoFromMenu (const TempoMenuTarget& target)
{
    const int k = target.tempo != nullptr ? edit.tempoSequence.getTempos().indexOf (target.tempo.get()) : -1;

    // The first tempo is never removed, even if the point became the first only after the menu was
    // opened.
    if (k == 0)
        return;

    if (k > 0)
    {
        openStep ("remove tempo change");
        edit.tempoSequence.removeTempo (k, true);
        repaint();
        return;
    }

    // Reached when the tempo is not in the sequence. The message appears only if the menu was
    // opened on a point that could have been removed.
    if (target.index > 0)
        say ("that tempo change is no longer there");
}
