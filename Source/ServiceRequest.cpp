/*
 * Builds an authorised web request, sends it, and turns the reply text into a ValueTree, either on
 * the calling thread or on a network thread. Both routes meet in exchange(), which sets up and
 * connects a stream that its caller supplies. The background route opens that stream through a
 * shared CancellableStream, returns the same object as the handle for giving the request up, and
 * posts the answer to the message thread.
 */
#include "ServiceRequest.h"
#include "JsonToJuceReader.h"
#include "NetworkThreads.h"

#include <juce_events/juce_events.h>

juce::String ServiceRequest::authorizationHeader (const juce::String& token)
{
    // A line break inside the token would start a header line of its own.
    const auto safeToken = token.removeCharacters ("\r\n");

    // Tested after the stripping, so a token of "\r\n" also gives the bare form, with no trailing
    // space.
    return safeToken.isEmpty() ? juce::String ("Authorization: Bearer")
                               : "Authorization: Bearer " + safeToken;
}

namespace
{
    /** Sends the request on a stream made for it, and converts what comes back. The stream is
        set up as juce::URL::createInputStream does it (with JUCE's five redirects), but made by
        the caller, since createInputStream connects before anyone could give the stream up. */
    ServiceRequest::Answer exchange (juce::WebInputStream& stream,
                                     int connectionTimeoutMs,
                                     const juce::String& token,
                                     const juce::Identifier& answerType)
    {
        stream.withExtraHeaders (ServiceRequest::authorizationHeader (token));

        // Zero keeps the stream's own default timeout. Like the header, a timeout has to be set
        // before connect() to take effect.
        if (connectionTimeoutMs != 0)
            stream.withConnectionTimeout (connectionTimeoutMs);

        ServiceRequest::Answer answer { false, juce::ValueTree (answerType) };

        if (! stream.connect (nullptr) || stream.isError())
            return answer;

        // Set before the text is read, so an empty or unparsable reply still counts as received.
        answer.received = true;

        JsonToJuceReader reader;
        reader.ReadJsonSynchronous (stream.readEntireStreamAsString(), answer.tree);
        return answer;
    }

    bool usesPost (juce::URL::ParameterHandling parameterHandling)
    {
        return parameterHandling == juce::URL::ParameterHandling::inPostData;
    }
}

ServiceRequest::Answer ServiceRequest::send (const juce::URL& url,
                                             juce::URL::ParameterHandling parameterHandling,
                                             int connectionTimeoutMs,
                                             const juce::String& token,
                                             const juce::Identifier& answerType)
{
    juce::WebInputStream stream (url, usesPost (parameterHandling));
    return exchange (stream, connectionTimeoutMs, token, answerType);
}

std::shared_ptr<CancellableStream> ServiceRequest::sendInBackground (const juce::URL& url,
                                                                     juce::URL::ParameterHandling parameterHandling,
                                                                     int connectionTimeoutMs,
                                                                     const juce::String& token,
                                                                     const juce::Identifier& answerType,
                                                                     std::function<void (Answer)> onAnswer)
{
    auto request = std::make_shared<CancellableStream>();

    // Captured by value, since the caller's references may be gone before the thread runs. The
    // copied shared pointer keeps the request alive even if the caller drops its handle.
    const auto launched = launchNetworkThread ([=]
    {
        Answer answer { false, juce::ValueTree (answerType) };

        // When open() gives null, the answer keeps received == false and still goes to onAnswer,
        // unless the request was given up.
        if (auto* stream = request->open (url, usesPost (parameterHandling)))
            answer = exchange (*stream, connectionTimeoutMs, token, answerType);

        request->close();

        if (request->isGivenUp())
            return;

        juce::MessageManager::callAsync ([onAnswer, answer = std::move (answer)]
        {
            onAnswer (answer);
        });
    });

    if (! launched)
        return {};

    return request;
}
