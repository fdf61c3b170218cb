#include "ServiceRequest.h"

// Placeholder until the service client is built: no answer stream ever opens.
juce::String ServiceRequest::authorizationHeader (const juce::String& token)
{
    return "Authorization: Bearer " + token;
}

ServiceRequest::Answer ServiceRequest::send (const juce::URL&, juce::URL::ParameterHandling, int,
                                             const juce::String&, const juce::Identifier& answerType)
{
    return { false, juce::ValueTree (answerType) };
}
