#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

class CancellableStream;

/**
    How every request to the Tonvale service is sent and answered.

    The request carries exactly one header field of ours, "Authorization: Bearer <token>", and
    follows JUCE's default of five redirects. The HTTP status is not examined and nothing is
    retried: an answer is whatever text came back, converted into a tree by the system's JSON
    rules, and the caller judges it by what the tree holds.

    send() runs synchronously on the calling thread (the message thread, for the catalogue fetch
    and the upload); sendInBackground() sends the same request on a thread of its own.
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

    /** send() on a thread of its own, so that the message thread never waits on the network.
        The answer is handed to the message thread, where onAnswer runs; it is dropped when the
        message loop has gone by then, or when the request has been given up through what this
        returns. Nothing comes back when the request could not be started. */
    std::shared_ptr<CancellableStream> sendInBackground (const juce::URL& url,
                           juce::URL::ParameterHandling parameterHandling,
                           int connectionTimeoutMs,
                           const juce::String& token,
                           const juce::Identifier& answerType,
                           std::function<void (Answer)> onAnswer);
}
