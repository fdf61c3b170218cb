#pragma once

#include <functional>

/**
    Starts network work (a request or a download) on a detached thread of its own, so that the
    thread that asked never waits on the network, and so that work it gives up can end by itself
    instead of being waited for.

    JUCE's shutdown waits a few seconds for such threads, so that none is still inside curl
    while the libraries go away. Says whether the thread could be started; the work never runs
    when it could not.

    Threads: any.
*/
bool launchNetworkThread (std::function<void()> work);
