/*
 * Shows the export form, keeps its dependent controls consistent and turns the two buttons into
 * actions that fit the present stage. The controls themselves hold the choices; currentSettings
 * gathers them into one Settings value, which the size summary, the overwrite check and the start
 * callback use. Rendering, cancelling, revealing and choosing a folder are left to the callbacks,
 * each of which may be unset. A change of stage has to be followed by applyStage, which sets the
 * button texts and what can be edited, and calls applyConstraints for the controls that also
 * depend on format and bit depth.
 */
#include "daw/export/ExportPanel.h"

#include "daw/look/PelPalette.h"
#include "daw/prefs/PrefsWidgets.h"
#include "daw/window/WindowTexts.h"

namespace export_panel_detail
{
    // JUCE's plain char constructor expects ASCII, so texts with dashes, arrows or an ellipsis go
    // through here.
    juce::String u8 (const char* text)  { return juce::String::fromUTF8 (text); }

    // Indexed by the rate combo's position, so the order must match the combo's entries. 0 stands
    // for the session's rate.
    constexpr int rates[] = { 0, 44100, 48000, 88200, 96000 };
}

namespace dawexport
{
    using export_panel_detail::u8;

    // The controls are built in full before applyConstraints and setSize run, since both reach
    // through the toggles, the normalise field and the rate combo without checking them for null.
    ExportPanel::ExportPanel (PanelData panelData, Callbacks panelCallbacks)
        : data (std::move (panelData)), callbacks (std::move (panelCallbacks)),
          formatRow ({}, 0), depthRow ({ "16-bit", "24-bit", "32-bit float" }, 1)
    {
        // The format row's options are made from these keys in the same order, so a row index is
        // also a key index. MP3 comes last, and the other indexes are the same with or without it.
        formatKeys = { "wav", "aiff", "flac" };
        if (data.mp3Available)
            formatKeys.add ("mp3");

        // 1. The name.
        nameEditor.setText (sanitize (data.name.isNotEmpty() ? data.name : juce::String ("export")), juce::dontSendNotification);
        // Limits only the length; characters a file name cannot hold may be typed and are removed
        // when the settings are read.
        nameEditor.setInputRestrictions (80, {});
        nameEditor.setJustification (juce::Justification::centredLeft);
        nameEditor.onTextChange = [this] { repaint(); };
        nameEditor.setTooltip ("File name\nThe deliverable's name, without the extension. If a file of this name is already there, "
                               "the panel says so before it overwrites it.");
        addAndMakeVisible (nameEditor);

        // 2. The folder.
        pathLabel.text = data.folder;
        pathLabel.onClick = [this] { if (callbacks.chooseFolder) callbacks.chooseFolder(); };
        addAndMakeVisible (pathLabel);
        chooseButton.setButtonText (u8 ("Choose\xe2\x80\xa6"));
        chooseButton.setTooltip ("Choose a destination\nPick the folder the bounce lands in. Defaults to the project's own bounces folder.");
        chooseButton.onClick = [this] { if (callbacks.chooseFolder) callbacks.chooseFolder(); };
        addAndMakeVisible (chooseButton);

        // 3. The format.
        for (auto& key : formatKeys)
            formatRow.options.add (key.toUpperCase());
        // An unknown format, or "mp3" when it is not available, gives -1 and so falls back to WAV.
        formatRow.selected = std::max (0, formatKeys.indexOf (data.format));
        formatRow.setTooltip ("Format\nWAV and AIFF are uncompressed, FLAC is lossless and about half the size. The bit depth "
                              "follows what the format can carry.");
        formatRow.onChange = [this] (int) { applyConstraints(); repaint(); };
        addAndMakeVisible (formatRow);

        // 4. The bit depth.
        depthRow.selected = data.bitDepth == 16 ? 0 : (data.bitDepth == 32 ? 2 : 1);
        depthRow.setTooltip ("Bit depth\n24-bit for anything going on to a mastering engineer, 16-bit for a CD-style deliverable, "
                             "32-bit float when the file will be processed again.");
        depthRow.onChange = [this] (int) { applyConstraints(); repaint(); };
        addAndMakeVisible (depthRow);

        // 5. The rate.
        const int rateIndex = data.sampleRate == 44100 ? 1 : data.sampleRate == 48000 ? 2
                            : data.sampleRate == 88200 ? 3 : data.sampleRate == 96000 ? 4 : 0;
        // The entries follow the order of the rates table. A stored rate outside it, such as
        // 192000, gives index 0, the session's rate.
        rateCombo = dawprefs::detail::makeCombo ({ "Session (" + rateLabel (data.sessionRate) + ")", "44.1 kHz", "48 kHz",
                                                   "88.2 kHz", "96 kHz" },
                                                 rateIndex, [this] (int) { repaint(); });
        rateCombo->setTooltip (u8 ("Sample rate\nLeave it on the session's rate unless the deliverable has to be something else "
                                   "\xe2\x80\x94 any other choice resamples the whole bounce."));
        addAndMakeVisible (*rateCombo);

        // 6. The toggles.
        ditherToggle = dawprefs::detail::makeToggle ("Dither (recommended at 16-bit)", data.dither, {});
        ditherToggle->setTooltip ("Dither\nAdds a whisper of shaped noise when truncating to 16 or 24 bits, which is quieter than the "
                                  "distortion truncation causes on its own. Pointless at 32-bit float.");
        // Switching this toggle re-runs the constraints because the target field can be edited
        // only while it is on.
        normaliseToggle = dawprefs::detail::makeToggle ("Normalize peak to", data.normalise, [this] (bool) { applyConstraints(); });
        normaliseToggle->setTooltip (u8 ("a flat rescale AFTER the master chain \xe2\x80\x94 it can push the peak past a limiter's ceiling"));
        trimToggle = dawprefs::detail::makeToggle ("Trim leading / trailing silence", data.trimSilence, {});
        trimToggle->setTooltip (u8 ("Trim silence\nDrops dead air from the head and tail of the bounce. It will not cut a reverb tail "
                                    "\xe2\x80\x94 only true silence."));
        stemsToggle = dawprefs::detail::makeToggle ("Include processed stems", data.stems, {});
        stemsToggle->setTooltip ("Include processed stems\nAlso bounces every track on its own, through its chain but without the "
                                 "master, into a stems folder beside the mix.");

        for (auto* t : { ditherToggle.get(), normaliseToggle.get(), trimToggle.get(), stemsToggle.get() })
            addAndMakeVisible (*t);

        // 7. The range.
        if (data.hasLoop)
        {
            // This row exists only when there is a loop. The other methods check it for null and
            // take its absence as the whole song.
            rangeRow = std::make_unique<detail::SegRow> (juce::StringArray { "Whole song", "Loop region" }, 0);
            rangeRow->setTooltip ("Range\nBounce the whole song, or only what the loop brace covers.");
            rangeRow->onChange = [this] (int) { repaint(); };
            addAndMakeVisible (*rangeRow);
        }

        // 8. The normalise target.
        normaliseField = dawprefs::detail::makeField (juce::String (data.normaliseDb, 1), 6, "-0123456789.", {});
        normaliseField->setTooltip (u8 ("Normalize target\nThe peak, in dBFS, the finished file is rescaled to. \xe2\x88\x92" "1 dB is a "
                                        "safe streaming-era default."));
        addAndMakeVisible (*normaliseField);

        // 9. The buttons.
        leftButton.setButtonText ("Cancel");
        leftButton.setTooltip ("Cancel\nCloses the window. While a bounce is running this stops it: the file being written is deleted, "
                               "and one already finished is kept (the master, when the stems are cancelled).");
        // The handlers stay the same for the panel's whole life; leftAction and rightAction look
        // at the stage to decide what a click means.
        leftButton.onClick = [this] { leftAction(); };
        rightButton.setButtonText ("Export");
        rightButton.setTooltip (u8 ("Export\nRenders the live graph to the deliverable \xe2\x80\x94 the same signal you are monitoring, "
                                    "bounced offline."));
        rightButton.setColour (juce::TextButton::buttonColourId, PelPalette::accent.withAlpha (0.28f));
        rightButton.onClick = [this] { rightAction(); };
        addAndMakeVisible (leftButton);
        addAndMakeVisible (rightButton);

        // 10.
        applyConstraints();
        // The loop variant is 62 pixels taller, the same distance by which resized moves the lower
        // controls down (350 against 288). Setting the size lays the children out at once, so this
        // has to come last.
        setSize (560, data.hasLoop ? 536 : 474);
    }

    ExportPanel::~ExportPanel()
    {
        // Stopped before the members that timerCallback uses are destroyed.
        stopTimer();
    }

    juce::String ExportPanel::chosenFormat() const
    {
        return formatKeys[juce::jlimit (0, formatKeys.size() - 1, formatRow.selected)];
    }

    // Brings the bit depth, dither and normalise controls into line with the format, the depth and
    // the stage. It can be called again at any time, and has to be after a change to any of these.
    void ExportPanel::applyConstraints()
    {
        const auto format = chosenFormat();
        const bool mp3 = format == "mp3";

        depthRow.setVisible (! mp3);
        depthRow.setEnabled (! mp3 && stage == settings);

        // Cleared first, so that going back to WAV makes 32-bit float available again.
        depthRow.disabled.reset();
        if (! format.equalsIgnoreCase ("wav"))
        {
            depthRow.disabled.set (2);
            // A float choice drops to 24-bit when the format cannot take it. The earlier choice is
            // not remembered: WAV at 32-bit, then FLAC, then WAV again leaves 24-bit selected.
            if (depthRow.selected == 2)
                depthRow.selected = 1;
        }
        depthRow.repaint();

        // Must follow the depth correction above: after a switch from WAV at 32-bit float to FLAC
        // the depth is already 24-bit, so dither can be chosen.
        ditherToggle->setEnabled (stage == settings && ! mp3 && depthRow.selected != 2);
        normaliseField->setEnabled (stage == settings && normaliseToggle->getToggleState());
        repaint();
    }

    void ExportPanel::applyStage()
    {
        const bool editable = stage == settings;

        // Depth, dither and the normalise target are missing from this list because they depend on
        // more than the stage; applyConstraints sets them. The range row may be null and is
        // skipped.
        for (juce::Component* c : { (juce::Component*) &nameEditor, (juce::Component*) &pathLabel, (juce::Component*) &chooseButton,
                                    (juce::Component*) &formatRow, (juce::Component*) rateCombo.get(),
                                    (juce::Component*) normaliseToggle.get(), (juce::Component*) trimToggle.get(),
                                    (juce::Component*) stemsToggle.get(), (juce::Component*) rangeRow.get() })
            if (c != nullptr)
                c->setEnabled (editable);

        applyConstraints();

        switch (stage)
        {
            case settings:   leftButton.setButtonText ("Cancel");         rightButton.setButtonText ("Export"); break;
            // The right button's text is left alone here, as the button is hidden while rendering.
            case rendering:  leftButton.setButtonText ("Cancel export");  break;
            case done:       leftButton.setButtonText (windowtexts::revealInFileManager()); rightButton.setButtonText ("Done"); break;
            // Reached by the failed stage, where the left button leads back to the form and the
            // right one closes.
            default:         leftButton.setButtonText ("Back");           rightButton.setButtonText ("Close"); break;
        }

        rightButton.setVisible (stage != rendering);
        repaint();
    }

    void ExportPanel::leftAction()
    {
        switch (stage)
        {
            case settings:   if (callbacks.close) callbacks.close(); break;
            case rendering:  if (callbacks.cancel) callbacks.cancel(); break;
            case done:       if (callbacks.reveal) callbacks.reveal (resultFile); break;
            // Going back from a failure changes only the stage; the controls keep their values, so
            // the user can correct one and try again.
            default:         stage = settings; applyStage(); break;
        }
    }

    // Answers one reason at most, the file before the stems folder; empty means nothing would be
    // replaced.
    juce::String ExportPanel::overwriteWarning (const Settings& s) const
    {
        const auto target = targetFile (s);

        if (target.existsAsFile())
            return "that file exists";
        if (s.stems && stemsFolderFor (target).exists())
            return "its stems folder exists";
        return {};
    }

    // Identifies what a confirmed overwrite would replace: folder, name, format and whether stems
    // are written. A change of bit depth or rate keeps the confirmation; another name, format or
    // stems choice needs a new one.
    juce::String ExportPanel::armKey (const Settings& s)
    {
        return targetFile (s).getFullPathName() + (s.stems ? "+stems" : "");
    }

    void ExportPanel::rightAction()
    {
        if (stage == done || stage == failed)
        {
            if (callbacks.close)
                callbacks.close();
            return;
        }

        // Leaves only the rendering stage to be turned away, so a click during a render cannot
        // start another.
        if (stage != settings)
            return;

        const auto s = currentSettings();

        // Checked before the overwrite test because a relative folder gives no usable target file.
        if (s.fileName.isEmpty() || ! juce::File::isAbsolutePath (s.folder))
        {
            stage = failed;
            message = "choose a folder and a file name first";
            applyStage();
            return;
        }

        const auto warning = overwriteWarning (s);
        const auto key = armKey (s);

        // The first click on an existing target only arms it and shows the warning; a second click
        // with the same key goes on. If the name is changed in between to another existing file,
        // the key differs and the warning comes again.
        if (warning.isNotEmpty() && key != armedTarget)
        {
            armedTarget = key;
            message = warning + u8 (" \xe2\x80\x94 click Export again to replace it");
            repaint();
            return;
        }

        // Disarmed before the start, so a later export to the same target has to be confirmed
        // afresh.
        armedTarget.clear();
        if (callbacks.start)
            callbacks.start (s);
    }

    Settings ExportPanel::currentSettings() const
    {
        Settings s;
        s.format = chosenFormat();
        s.bitDepth = depthRow.selected == 0 ? 16 : (depthRow.selected == 2 ? 32 : 24);
        // Combo ids start at 1, and 0 means nothing is selected. That case becomes -1 here, fails
        // the range check and falls back to the session's rate.
        const int rateIndex = rateCombo->getSelectedId() - 1;
        s.sampleRate = juce::isPositiveAndBelow (rateIndex, 5) ? export_panel_detail::rates[rateIndex] : 0;
        // The toggle keeps its tick while greyed out, so a tick left over at 32-bit float or MP3
        // must not count. Since the toggle is also disabled outside the settings stage, dither
        // reads as off there.
        s.dither = ditherToggle->getToggleState() && ditherToggle->isEnabled();
        s.normalise = normaliseToggle->getToggleState();
        // Typed values are held to the range: -30 becomes -24 and 3 becomes 0. An empty field
        // reads as 0 dB.
        s.normaliseDb = juce::jlimit (-24.0, 0.0, normaliseField->getText().getDoubleValue());
        s.trimSilence = trimToggle->getToggleState();
        s.stems = stemsToggle->getToggleState();
        s.loopOnly = rangeRow != nullptr && rangeRow->selected == 1;
        s.folder = data.folder;
        s.fileName = sanitize (nameEditor.getText());
        return s;
    }

    juce::File ExportPanel::targetFile (const Settings& s)
    {
        // juce::File expects an absolute path, so a relative or empty folder answers an empty File
        // instead.
        if (! juce::File::isAbsolutePath (s.folder))
            return {};
        // The format key doubles as the file extension.
        return juce::File (s.folder).getChildFile (s.fileName + "." + s.format);
    }

    juce::String ExportPanel::stemsHintText() const
    {
        return juce::String (data.trackCount) + (data.trackCount == 1 ? " track " : " tracks ") + u8 ("\xe2\x86\x92 ")
               + stemsFolderFor (targetFile (currentSettings())).getFileName() + "/ (master chain off)";
    }

    //==============================================================================
    juce::String ExportPanel::sanitize (const juce::String& text)
    {
        const auto legal = juce::File::createLegalFileName (text.trim()).trim();
        return legal.isNotEmpty() ? legal : juce::String ("export");
    }

    juce::String ExportPanel::rateLabel (double rate)
    {
        // Written as a negation so that NaN gets the default label too, along with zero and
        // negative rates.
        if (! (rate > 0.0))
            return "44.1 kHz";

        const double k = rate / 1000.0;
        const double whole = std::round (k);

        // Within 1 Hz of a whole kilohertz the decimals are dropped: 48000 reads "48 kHz", while
        // 44100 is 100 Hz away from 44 and reads "44.1 kHz".
        if (std::abs (rate - whole * 1000.0) <= 1.0)
            return juce::String ((int) whole) + " kHz";

        return juce::String (k, 1) + " kHz";
    }

    juce::String ExportPanel::lengthLabel (double seconds)
    {
        // Rounds to whole seconds before splitting, so 59.6 s reads "1:00" and not "0:60". Minutes
        // are not turned into hours: 3725 s reads "62:05".
        const auto total = std::max<juce::int64> (0, (juce::int64) std::llround (seconds));
        return juce::String (total / 60) + ":" + juce::String (total % 60).paddedLeft ('0', 2);
    }

    juce::String ExportPanel::sizeLabel (double bytes)
    {
        // Decimal units, with 1000 bytes to the kB.
        if (bytes >= 1.0e9)
            return juce::String (bytes / 1.0e9, 2) + " GB";
        if (bytes < 1.0e6)
            return juce::String (std::llround (bytes / 1.0e3)) + " kB";
        return juce::String (bytes / 1.0e6, 1) + " MB";
    }

    // Estimates the mix file alone; the size of stems, trimmed silence or an added tail is not
    // counted.
    juce::String ExportPanel::summaryText() const
    {
        const auto s = currentSettings();
        // A loop whose end lies before its start counts as zero seconds.
        const double seconds = s.loopOnly ? std::max (data.loopEnd - data.loopStart, 0.0) : data.editLength;
        const double rate = s.sampleRate > 0 ? (double) s.sampleRate : (data.sessionRate > 0.0 ? data.sessionRate : 44100.0);
        const bool mp3 = s.format == "mp3";
        const auto dot = u8 ("  \xc2\xb7  ");

        double bytes;
        // A fixed 40000 bytes per second, whatever the sample rate: three minutes come to 7.2 MB.
        if (mp3)
            bytes = seconds * 40000.0;
        else
        {
            // Bytes per sample times rate times two channels: 180 s at 24-bit and 48 kHz is
            // 51840000 bytes, shown as about 51.8 MB. FLAC takes 0.58 of that, about 30.1 MB; the
            // others add 44 bytes for a header.
            bytes = seconds * (s.bitDepth / 8.0) * rate * 2.0;
            bytes = s.format == "flac" ? bytes * 0.58 : bytes + 44.0;
        }

        auto text = lengthLabel (seconds) + dot + rateLabel (rate);
        if (! mp3)
            text << dot << s.bitDepth << "-bit";
        return text + dot + "~" + sizeLabel (std::floor (bytes));
    }

    //==============================================================================
    void ExportPanel::resized()
    {
        // The max and min calls keep widths from going negative when the panel is very narrow.
        const int W = getWidth();
        // R is the width from x 134 to a margin of 16 on the right. At a width of 560 it is 410,
        // so the folder button starts at 468 and ends at 544.
        const int R = std::max (W - 150, 0), c = std::min (R, 76);
        const int T = std::max (W - 146, 0);
        // Top of the block below the range row; everything under it is placed relative to m, so
        // the block moves as a whole.
        const int m = rangeRow != nullptr ? 350 : 288;
        const int E = std::max (W - 32, 0);
        // Where the left button's right edge falls, 8 pixels before the right button. At 560 wide
        // E is 528 and F 400: the left button spans 316 to 416 and the right one starts at 424.
        const int F = std::max (E - std::min (E, 120) - 8, 0);

        nameEditor.setBounds (134, 43, std::max (W - 204, 0), 24);
        chooseButton.setBounds (134 + R - c, 73, c, 24);
        pathLabel.setBounds (134, 73, std::max (R - c - 6, 0), 24);
        formatRow.setBounds (134, 138, R, 26);
        depthRow.setBounds (134, 168, R, 26);
        rateCombo->setBounds (134, 199, 190, 24);
        ditherToggle->setBounds (130, 226, T, 30);
        if (rangeRow != nullptr)
            rangeRow->setBounds (134, 290, R, 26);
        normaliseToggle->setBounds (130, m, std::min (T, 150), 30);
        normaliseField->setBounds (130 + std::min (T, 150), m + 3, std::min (std::max (T - 150, 0), 56), 24);
        trimToggle->setBounds (130, m + 30, T, 30);
        stemsToggle->setBounds (130, m + 60, T, 30);
        // Kept as a member because timerCallback repaints just this area.
        well = { 16, m + 98, E, 34 };
        rightButton.setBounds (16 + E - std::min (E, 120), m + 140, std::min (E, 120), 30);
        leftButton.setBounds (16 + F - std::min (F, 100), m + 140, std::min (F, 100), 30);
    }

    void ExportPanel::timerCallback()
    {
        // The callback's value is clamped to 0..1; without a callback the last value shown stays.
        if (callbacks.progress)
            progressShown = juce::jlimit (0.0f, 1.0f, callbacks.progress());
        repaint (well);
    }
}
