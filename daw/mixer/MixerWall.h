#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

/** The wall the mixer strips stand on, with the group brackets above them. */
class MixerWall : public juce::Component
{
public:
    /** A click on the wall's background (screen position). */
    std::function<void (juce::Point<int>)> onBackgroundMenu;
    /** A click on a group's bracket (the group's name). */
    std::function<void (const juce::String&)> onBracketClick;
    /** The group whose strips are focused (empty for none). */
    std::function<void (const juce::String&)> onGroupFocus;

    /** A popup-menu click on the wall itself (not on a strip) asks for the background menu. */
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.eventComponent == this && e.mods.isPopupMenu() && onBackgroundMenu != nullptr)
            onBackgroundMenu (e.getScreenPosition());
    }
};
