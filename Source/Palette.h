#pragma once

#include <juce_graphics/juce_graphics.h>

// The application's colours and the service's addresses, fixed at build time. Inline
// variables keep one copy for the whole program and are made in the order written here,
// which bg and darkBg rely on.

inline const juce::Colour base = juce::Colour::fromString ("0xFF16001F");
inline const juce::Colour highlight = juce::Colour::fromString ("0xffe610ea");
inline const juce::Colour textColor = juce::Colour::fromString ("0xFFF3D6FF");
inline const juce::Colour lightText = juce::Colour::fromString ("0xFFEBB8FF");
inline const juce::Colour bg = base.withBrightness (0.22f);
inline const juce::Colour darkBg = base.withBrightness (0.15f);
inline const juce::Colour borderColor = juce::Colour::fromString ("0x26EBB8FF");
inline const juce::Colour buttonColor = juce::Colour::fromString ("0xFFE610EA");
inline const juce::Colour sliderColor = juce::Colour::fromString ("0x3FCE52FF");

/** The web front end's root address, ending in "/"; paths such as "api/db/models" are
    appended to it directly. */
inline const juce::String TN_API_FRONT (TONVALE_API_FRONT);

/** The upload-and-infer endpoint, used exactly as it stands. */
inline const juce::String TN_API_INFER (TONVALE_API_INFER);
