#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/**
    How every request to the Tonvale service is sent and answered.

    The request carries exactly one header field of ours, "Authorization: Bearer <token>", and
    follows JUCE's default of five redirects. The HTTP status is not examined and nothing is
    retried: an answer is whatever text came back, converted into a tree by the system's JSON
    rules, and the caller judges it by what the tree holds.

    Runs synchronously on the calling thread (the message thread, for every caller).
*/
namespace ServiceRequest
{
    /** The one header line that authorises a request; "Bearer" alone for an empty token. */
    juce::String authorizationHeader (const juce::String& token);

    /** What came back: nothing when no answer stream could be opened. */
    struct Answer
    {
        bool received = false;
        juce::ValueTree tree;
    };

    /** Sends the request (GET for inAddress, POST for inPostData) and converts the whole answer
        into a fresh tree of the given type. */
    Answer send (const juce::URL& url,
                 juce::URL::ParameterHandling parameterHandling,
                 int connectionTimeoutMs,
                 const juce::String& token,
                 const juce::Identifier& answerType);
}
