// The audio-input window's content: the channel pairs of the audio device with their
// Stereo/Mono switch and on/off toggles.
#include "daw/prefs/AudioInputConfigPanel.h"

#include "daw/look/PelPalette.h"

namespace
{
    constexpr int panelMargin = 14, introHeight = 36, noteGap = 6, warningHeight = 30, headerHeight = 16,
                  rowHeight = 30, pairButtonWidth = 72, pairButtonGap = 8, toggleWidth = 86, toggleGap = 4;

    const char* const pairTip = "Stereo = one input carrying both channels. Mono = two separate inputs, one per channel.";
    const char* const unpairableTip = "This channel has no channel after it to pair with.";
    const char* const toggleTip = "Off takes this input out of the list entirely.";

    void setUpNote (juce::Label& note, const juce::String& text, float height, juce::Colour colour,
                    juce::Justification justification)
    {
        note.setText (text, juce::dontSendNotification);
        note.setFont (juce::Font (height));
        note.setColour (juce::Label::textColourId, colour);
        note.setJustificationType (justification);
        note.setMinimumHorizontalScale (1.0f);
        note.setInterceptsMouseClicks (false, false);
    }
}

AudioInputConfigPanel::AudioInputConfigPanel()
{
    setUpNote (introNote,
               "Pair two hardware inputs into one stereo input, or split them into two mono inputs. "
               "This is the list the mixer's AUDIO FROM channel row offers.",
               13.0f, PelPalette::textDim, juce::Justification::topLeft);
    setUpNote (warningNote,
               juce::String::fromUTF8 ("Re-pairing renames the input, so a track listening to it reads as No Input "
                                       "afterwards \xe2\x80\x94 pick its new channel again."),
               11.5f, PelPalette::textFaint, juce::Justification::topLeft);
    setUpNote (emptyNote,
               juce::String::fromUTF8 ("No audio inputs \xe2\x80\x94 check Preferences \xe2\x96\xb8 Audio, and that "
                                       "Quorvel may use the microphone."),
               13.0f, PelPalette::textFaint, juce::Justification::centred);

    for (auto* note : { &introNote, &warningNote, &emptyNote })
        addAndMakeVisible (*note);

    setSize (420, 300);
}

AudioInputConfigPanel::~AudioInputConfigPanel() = default;

void AudioInputConfigPanel::clicked (std::function<void()> change)
{
    if (change != nullptr)
        change();

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<AudioInputConfigPanel> (this)]
    {
        if (safe != nullptr)
            safe->refresh();
    });
}

void AudioInputConfigPanel::refresh()
{
    rows.clear();
    const auto channels = listChannels != nullptr ? listChannels() : std::vector<Chan>();

    auto makeToggle = [this] (Row& row, const juce::String& caption, const Chan& chan)
    {
        auto toggle = std::make_unique<juce::ToggleButton> (caption);
        toggle->setToggleState (chan.enabled, juce::dontSendNotification);
        toggle->setColour (juce::ToggleButton::textColourId, PelPalette::textDim);
        toggle->setTooltip (toggleTip);
        toggle->onClick = [this, t = toggle.get(), channel = chan.channel]
        {
            const bool on = t->getToggleState();
            clicked ([this, channel, on] { if (onEnabled != nullptr) onEnabled (channel, on); });
        };
        addAndMakeVisible (*toggle);
        row.toggles.push_back (std::move (toggle));
    };

    for (size_t j = 0; j < channels.size(); j += 2)
    {
        const auto& a = channels[j];
        const bool hasNext = j + 1 < channels.size();
        const bool canPair = hasNext && a.pairable;
        const bool isStereo = canPair && a.stereo;

        auto row = std::make_unique<Row>();
        row->channel = a.channel;
        row->stereo = isStereo;
        row->label = canPair ? a.name + "  /  " + channels[j + 1].name : a.name;

        row->pairButton = std::make_unique<juce::TextButton> (isStereo ? "Stereo" : "Mono");
        row->pairButton->setEnabled (canPair);
        row->pairButton->setTooltip (canPair ? pairTip : unpairableTip);
        row->pairButton->onClick = [this, channel = a.channel, isStereo]
        {
            clicked ([this, channel, isStereo] { if (onStereo != nullptr) onStereo (channel, ! isStereo); });
        };
        addAndMakeVisible (*row->pairButton);

        makeToggle (*row, isStereo || ! canPair ? juce::String ("On") : a.name, a);

        if (canPair && ! isStereo)
            makeToggle (*row, channels[j + 1].name, channels[j + 1]);

        rows.push_back (std::move (row));
    }

    emptyNote.setVisible (rows.empty());
    resized();
    repaint();
}

juce::Rectangle<int> AudioInputConfigPanel::contentArea() const
{
    return getLocalBounds().reduced (panelMargin);
}

void AudioInputConfigPanel::resized()
{
    auto area = contentArea();
    introNote.setBounds (area.removeFromTop (introHeight));
    area.removeFromTop (noteGap);
    warningNote.setBounds (area.removeFromBottom (warningHeight));
    area.removeFromBottom (noteGap);
    area.removeFromTop (headerHeight);
    emptyNote.setBounds (area);

    for (auto& row : rows)
    {
        row->strip = area.removeFromTop (rowHeight);
        auto inner = row->strip.reduced (2, 3);
        row->pairButton->setBounds (inner.removeFromRight (pairButtonWidth));
        inner.removeFromRight (pairButtonGap);
        const int half = inner.getWidth() / 2;

        for (auto it = row->toggles.rbegin(); it != row->toggles.rend(); ++it)
        {
            (*it)->setBounds (inner.removeFromRight (std::min ({ half, inner.getWidth(), toggleWidth })));
            inner.removeFromRight (toggleGap);
        }

        row->labelArea = inner;
    }
}

void AudioInputConfigPanel::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::bg);

    const auto content = contentArea();
    g.setColour (PelPalette::textFaint);
    g.setFont (juce::Font (9.0f, juce::Font::bold).withExtraKerningFactor (0.12f));
    g.drawText ("INPUT CHANNELS",
                juce::Rectangle<int> (content.getX() + 2, content.getY() + std::min (content.getHeight(), introHeight + noteGap),
                                      std::max (0, content.getWidth() - 2), 14),
                juce::Justification::centredLeft, false);

    g.setColour (PelPalette::text.withAlpha (0.06f));

    for (const auto& row : rows)
        if (! row->strip.isEmpty())
            g.fillRect (row->strip.getX() + 2, row->strip.getBottom() - 1, std::max (0, row->strip.getWidth() - 4), 1);
}

void AudioInputConfigPanel::paintOverChildren (juce::Graphics& g)
{
    g.setColour (PelPalette::text);
    g.setFont (juce::Font (13.0f));

    for (const auto& row : rows)
        if (! row->labelArea.isEmpty())
            g.drawText (row->label, row->labelArea, juce::Justification::centredLeft, true);
}
