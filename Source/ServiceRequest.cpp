#include "ServiceRequest.h"
#include "JsonToJuceReader.h"
#include "NetworkThreads.h"

#include <juce_events/juce_events.h>

juce::String ServiceRequest::authorizationHeader (const juce::String& token)
{
    // A line break inside the token would start a header line of its own.
    const auto safeToken = token.removeCharacters ("\r\n");

    return safeToken.isEmpty() ? juce::String ("Authorization: Bearer")
                               : "Authorization: Bearer " + safeToken;
}

ServiceRequest::Answer ServiceRequest::send (const juce::URL& url,
                                             juce::URL::ParameterHandling parameterHandling,
                                             int connectionTimeoutMs,
                                             const juce::String& token,
                                             const juce::Identifier& answerType)
{
    const auto options = juce::URL::InputStreamOptions (parameterHandling)
                             .withConnectionTimeoutMs (connectionTimeoutMs)
                             .withExtraHeaders (authorizationHeader (token));

    Answer answer { false, juce::ValueTree (answerType) };

    const auto stream = url.createInputStream (options);

    if (stream == nullptr)
        return answer;

    answer.received = true;

    JsonToJuceReader reader;
    reader.ReadJsonSynchronous (stream->readEntireStreamAsString(), answer.tree);
    return answer;
}

bool ServiceRequest::sendInBackground (const juce::URL& url,
                                       juce::URL::ParameterHandling parameterHandling,
                                       int connectionTimeoutMs,
                                       const juce::String& token,
                                       const juce::Identifier& answerType,
                                       std::function<void (Answer)> onAnswer)
{
    return launchNetworkThread ([=]
    {
        auto answer = send (url, parameterHandling, connectionTimeoutMs, token, answerType);

        juce::MessageManager::callAsync ([onAnswer, answer = std::move (answer)]
        {
            onAnswer (answer);
        });
    });
}
