#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

class DawComponent;

/** The window's key helpers: saving the user's key mappings, giving back keys the
    application menus own, and keeping Tab inside text fields
    (daw/window/DawComponentCommands.cpp). */
namespace dawwindow
{
    /** Saves the key mappings whenever they change. */
    class KeyMapSaver : public juce::ChangeListener
    {
    public:
        ~KeyMapSaver() override;
        void listenTo (juce::ApplicationCommandManager&);
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

    private:
        juce::ApplicationCommandManager* manager = nullptr;
    };

    /** Gives back key presses that the application menus own, and says so. */
    class KeyClashWatch : public juce::ChangeListener
    {
    public:
        ~KeyClashWatch() override;
        void listenTo (DawComponent&);
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

    private:
        DawComponent* window = nullptr;
        std::map<int, juce::Array<juce::KeyPress>> table;
    };

    /** Keeps the Tab key inside text fields. */
    class TextFieldTabGuard : public juce::KeyListener
    {
    public:
        bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    };
}
