/*
 * Runs a demo service on the local machine until it is told to stop, logging the requests it
 * receives. main reads the options, installs the signal handlers, starts JUCE and then constructs
 * the service. From there it polls: each pass sleeps, drains the recorded requests and prints
 * them. The handlers and the loop share one atomic flag, the only way a signal ends the run.
 */
#include "DemoService.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

namespace
{
    std::atomic<bool> quitRequested { false };

    void requestQuit (int)
    {
        // A signal handler may do very little, so it just stores to the flag and leaves the
        // shutdown to main.
        quitRequested = true;
    }

    void printUsage()
    {
        std::printf ("usage: tonvale-standin [--port N] [--token T]\n"
                     "  Serves a demo Tonvale service on 127.0.0.1 (default port 18474, token \"demo-token\").\n");
    }

    void printRequest (const tonvale::test::RecordedRequest& request)
    {
        auto line = juce::Time::getCurrentTime().toString (false, true, true, true) + "  "
                  + juce::String (request.method) + " " + juce::String::fromUTF8 (request.path.c_str());

        // File parts show their name and size instead of their content, so an upload stays on one
        // short line.
        if (request.isMultipart)
            for (const auto& part : request.parts)
                line << "  [" << juce::String::fromUTF8 (part.name.c_str())
                     << (part.hasFileName ? ": " + juce::String::fromUTF8 (part.fileName.c_str()) + ", " + juce::String ((juce::int64) part.size()) + " bytes"
                                          : "=" + juce::String::fromUTF8 (part.content.c_str()))
                     << "]";

        for (const auto& [name, value] : request.formFields)
            line << "  " << juce::String::fromUTF8 (name.c_str()) << "=" << juce::String::fromUTF8 (value.c_str());

        std::printf ("%s\n", line.toRawUTF8());
        // Stdout is usually block-buffered when piped, so without the flush the log would lag
        // behind the requests.
        std::fflush (stdout);
    }
}

int main (int argc, char* argv[])
{
    auto port = 18474;
    std::string token = "demo-token";

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        const auto hasValue = i + 1 < argc;

        // An empty value also passes containsOnly, but it becomes 0 and the range check below
        // rejects it. A value such as "80a" falls through to the usage text and exit code 2.
        if (argument == "--port" && hasValue && juce::String (argv[i + 1]).containsOnly ("0123456789"))
        {
            port = juce::String (argv[++i]).getIntValue();
        }
        else if (argument == "--token" && hasValue)
        {
            token = argv[++i];
        }
        else
        {
            printUsage();
            return argument == "--help" || argument == "-h" ? 0 : 2;
        }
    }

    if (port <= 0 || port > 65535)
    {
        std::fprintf (stderr, "tonvale-standin: the port must lie between 1 and 65535\n");
        return 2;
    }

    // Before the service starts, so that an early Ctrl-C still ends it cleanly.
    std::signal (SIGINT, requestQuit);
    std::signal (SIGTERM, requestQuit);

    // Drawing the pictures needs JUCE's typefaces.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    std::printf ("tonvale-standin: drawing the demo artists...\n");
    std::fflush (stdout);

    tonvale::demo::DemoService demo (port, token);
    auto& service = demo.getService();

    if (! service.isListening())
    {
        std::fprintf (stderr, "tonvale-standin: %s\n", service.getError().c_str());
        return 1;
    }

    // The formats below append paths directly, so they rely on this ending in a slash.
    const auto base = service.baseUrl();
    std::printf ("tonvale-standin listening on %s (127.0.0.1 only)\n"
                 "  token:     %s\n"
                 "  catalogue: %sapi/db/models\n"
                 "  point the application at it with\n"
                 "    -DTONVALE_API_FRONT=%s -DTONVALE_API_INFER=%sv1/upload-infer/\n"
                 "  Ctrl-C stops it.\n",
                 base.c_str(), token.c_str(), base.c_str(), base.c_str(), base.c_str());
    std::fflush (stdout);

    while (! quitRequested)
    {
        // A stop request takes effect within about 100 ms, after one last batch is printed.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));

        for (const auto& request : service.takeRequests())
            printRequest (request);
    }

    std::printf ("tonvale-standin: stopped\n");
    return 0;
}
