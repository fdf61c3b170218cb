/*
 * Gives tests direct access to the editor's internals through static functions that hold no state
 * of their own. Most return references to the live members, so a test can change a value as well
 * as read it, and what it changes is what the editor itself sees next. Access goes in steps: the
 * editor yields its info screen and artist dropdown, and further functions take those, or a menu
 * item, to reach what lies inside.
 */
#pragma once

#include "FileDownload.h"
#include "PluginEditor.h"

/** The tests' window into the editor's private state; the editor names it as a friend. */
struct TonvaleEditorInspector
{
    using Editor = TonvaleProcessorEditor;

    static Editor::ArtistDownloader& artistDownloader (Editor& e)      { return e.artistDownloader; }
    static TonvaleProcessor& processor (Editor& e)                     { return e.processorRef; }
    // The editor keeps ownership, and the pointer is null while it holds no logo.
    static juce::Drawable* logo (Editor& e)                            { return e.logo.get(); }
    static Editor::TokenField& tokenLabel (Editor& e)                  { return e.tokenLabel; }
    static juce::TextButton& clickHereButton (Editor& e)               { return e.clickHereButton; }
    static Editor::AudioSelectRegion& audioSelectRegion (Editor& e)    { return e.audioSelectRegion; }
    static juce::TextButton& processButton (Editor& e)                 { return e.processButton; }
    static juce::TextButton& infoButton (Editor& e)                    { return e.infoButton; }
    static juce::DrawableButton& folderButton (Editor& e)              { return e.folderButton; }
    static juce::TextButton& autoPredictButton (Editor& e)             { return e.autoPredictButton; }
    static juce::Slider& pitchSlider (Editor& e)                       { return e.pitchSlider; }
    static juce::DrawableButton& playButton (Editor& e)                { return e.playButton; }
    static juce::DrawableButton& fileButton (Editor& e)                { return e.fileButton; }
    static juce::TooltipWindow& tooltipWindow (Editor& e)              { return e.tooltipWindow; }
    static Editor::InfoScreen& infoScreen (Editor& e)                  { return e.infoScreen; }
    static juce::String& token (Editor& e)                             { return e.token; }
    // Assigning through this reference points the editor at another tree, whereas setting a
    // property changes the data shared by every ValueTree that refers to the same node.
    static juce::ValueTree& models (Editor& e)                         { return e.models; }
    static Editor::ArtistDropdown& artistDropdown (Editor& e)          { return e.artistDropdown; }
    // Writing here sets the bare member and runs no other editor code, so a test that fakes a
    // running job has to set whatever else belongs to it, such as the hash below.
    static int& uploadId (Editor& e)                                   { return e.uploadId; }
    static juce::String& inferHash (Editor& e)                         { return e.inferHash; }
    static float& downloadProgress (Editor& e)                         { return e.downloadProgress; }
    static bool& isBusy (Editor& e)                                    { return e.isBusy; }
    // The reference is to the owning pointer itself, so a test can check it for null, and
    // resetting it destroys the download. The full FileDownload type is included for that.
    static std::unique_ptr<FileDownload>& downloadTask (Editor& e)    { return e.downloadTask; }
    static juce::URL& downloadUrl (Editor& e)                          { return e.downloadUrl; }
    static juce::File& resultFile (Editor& e)                          { return e.resultFile; }
    // Returned by value, unlike the members above: a test can ask whether a poll is pending but
    // can't alter it.
    static bool pollInFlight (Editor& e)                               { return e.pollInFlight != nullptr; }

    /** "Process Audio"'s handler, for tests of the upload that do not go through the button. */
    static void uploadAudio (Editor& e)                                { e.uploadAudio(); }

    /** What a poll's answer does once it has come, for tests that must order it among other
        calls waiting for the message thread. */
    static void takePollAnswer (Editor& e, int jobId, const juce::ValueTree& answer) { e.takePollAnswer (jobId, answer); }

    //==============================================================================
    static juce::HyperlinkButton& buyCreditsLink (Editor::InfoScreen& s)   { return s.buyCreditsLink; }
    // Being a friend of the editor gives no access to the private members of its nested classes,
    // so what is reached from here on must be public in those classes or granted by them.
    static juce::HyperlinkButton& faqLink (Editor::InfoScreen& s)          { return s.faqLink; }
    static juce::HyperlinkButton& privacyLink (Editor::InfoScreen& s)      { return s.privacyLink; }
    static juce::HyperlinkButton& pricingLink (Editor::InfoScreen& s)      { return s.pricingLink; }

    //==============================================================================
    static juce::ValueTree& tree (Editor::ArtistDropdown& d)               { return d.tree; }
    // Setting the index this way changes the number alone; the tree and the thumbnail stay as they
    // were.
    static int& selectedIndex (Editor::ArtistDropdown& d)                  { return d.selectedIndex; }
    static juce::Image& thumbnail (Editor::ArtistDropdown& d)              { return d.thumbnail; }

    //==============================================================================
    using MenuItem = Editor::ArtistDropdown::ArtistMenuItem;

    static juce::ValueTree& artist (MenuItem& m)                           { return m.artist; }
    // Shares its name with the dropdown's function, and the argument's type picks between them, so
    // a menu item's picture is never mistaken for the dropdown's own.
    static juce::Image& thumbnail (MenuItem& m)                            { return m.thumbnail; }
    // Overloads the editor's playButton() in the same way: given a menu item, it returns that
    // item's button.
    static juce::DrawableButton& playButton (MenuItem& m)                  { return m.playButton; }
};
