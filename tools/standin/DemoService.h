#pragma once

#include "StandInService.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace tonvale::demo
{
    /**
        The stand-in service dressed up for a person trying the application by hand: four
        invented artists with pictures and preview clips drawn at start-up, an upload that always
        succeeds, and jobs that render for about two seconds before they name their result.

        Threads: the constructor and the accessors run on the caller's thread; upload() and poll()
        run on the service's threads, and the job table is guarded by its own lock.
    */
    class DemoService
    {
    public:
        DemoService (int port, std::string token);

        test::StandInService& getService()  { return service; }

        static constexpr int renderMilliseconds = 2000;

    private:
        struct Job
        {
            std::string inferHash;
            std::chrono::steady_clock::time_point started;
            std::string resultPath;
        };

        void addArtists (const std::string& token);
        test::Reply upload (const test::RecordedRequest&);
        test::Reply poll (const test::RecordedRequest&);

        std::mutex jobLock;
        std::map<int, Job> jobs;
        int nextJobId = 1;

        // Last, so that it stops, and no handler runs any more, before the jobs go.
        test::StandInService service;
    };
}
