#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class ChannelStrip;

namespace tracktion::engine
{
class Edit;
}

/** A viewport that tells its owner when its visible area moved. */
class HookViewport : public juce::Viewport
{
public:
    std::function<void (juce::Rectangle<int>)> onAreaMoved;

    void visibleAreaChanged (const juce::Rectangle<int>& area) override
    {
        if (onAreaMoved != nullptr)
            onAreaMoved (area);
    }
};

/** The wall the mixer's track strips stand on. Under the strips it draws two bands: the
    brackets that tie a group bus strip to the member strips right after it, and the rails
    that tie a VCA strip to the strips it controls. Moving over a group's strips focuses the
    group, a click on its bracket folds it, and a popup-menu click on the bare wall asks for
    the background menu. The wall listens to the mouse of every strip it holds. */
class MixerWall : public juce::Component
{
public:
    struct Bracket
    {
        juce::String busId;          ///< the bus strip's id after "bus:"
        int x = 0, membersX = 0, membersWidth = 0, busWidth = 0, memberCount = 0;
        juce::Colour colour;
        bool empty = true;
    };

    struct VcaRail
    {
        std::vector<int> memberCentres;
        std::vector<bool> memberInBus;
        int minX = 0, vcaX = 0, vcaWidth = 56;
        juce::Colour colour;
    };

    /** A popup-menu click on the wall's background (screen position). */
    std::function<void (juce::Point<int>)> onBackgroundMenu;
    /** A click on a group's bracket (the bus id after "bus:"). */
    std::function<void (const juce::String&)> onBracketClick;
    /** The focused group changed (the bus id after "bus:", empty for none). */
    std::function<void (const juce::String&)> onGroupFocus;

    std::vector<Bracket> brackets;
    std::vector<VcaRail> rails;
    int stripHeight = 0, railTop = 0;
    juce::String focusedGroup;

    /** Rebuilds both bands from the placed track strips (in strip order, buses, tracks and
        VCAs; no returns nor the master); slot is the strip slot width. */
    void rebuildBands (const juce::Array<ChannelStrip*>& trackStrips, int slot, tracktion::engine::Edit* edit,
                       int heightOfStrips, int bracketBand);

    /** The colour a strip gives its bracket or rail: its head colour, greyed while inactive. */
    static juce::Colour bandColourOf (const ChannelStrip&);

    /** The bus id of the bracket whose horizontal reach holds x; empty for none. */
    juce::String bracketAtX (int x) const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override    { updateFocus(); }
    void mouseEnter (const juce::MouseEvent&) override   { updateFocus(); }
    void mouseExit (const juce::MouseEvent&) override    { updateFocus(); }
    void mouseDrag (const juce::MouseEvent&) override    { updateFocus(); }

    /** The group under the pointer becomes the focused one; the hand shows in the band. */
    void updateFocus();
    /** The same for a pointer at a position of the wall, over (or dragging in) it or not. */
    void focusAt (juce::Point<int> position, bool over);
};
