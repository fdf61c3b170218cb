/*
 * Runs an HTTP server inside the process for tests, remembers what it was asked, and answers from
 * scripted replies, test handlers or a small built-in API. The constructor binds the port and
 * starts the accept loop on its own thread; the library's threads then call the handlers. The
 * pre-routing handler saves the headers in a thread-local, respond() turns them and the body into
 * a record, logs it, chooses a reply and has send() turn that into a library response. One mutex
 * guards the log, the scripts and the built-in data, and is released before a test's handler runs
 * or a reply is delayed. One condition variable serves both the tests that wait for requests and
 * the delays that must end early when the service stops.
 */
#include "StandInService.h"
#include "RequestParsing.h"

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tonvale::test
{
    namespace
    {
        // Returns the text with its surrounding quotes. Bytes from 0x80 up pass through unchanged,
        // so UTF-8 text stays UTF-8.
        std::string jsonQuote (const std::string& text)
        {
            std::string result = "\"";

            for (const auto c : text)
            {
                switch (c)
                {
                    case '"':   result += "\\\""; break;
                    case '\\':  result += "\\\\"; break;
                    case '\n':  result += "\\n"; break;
                    case '\r':  result += "\\r"; break;
                    case '\t':  result += "\\t"; break;
                    default:
                        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would
                        // be negative there, count as below 0x20 and be escaped by mistake.
                        if (static_cast<unsigned char> (c) < 0x20)
                        {
                            char escaped[8];
                            std::snprintf (escaped, sizeof (escaped), "\\u%04x", static_cast<unsigned> (c));
                            result += escaped;
                        }
                        else
                        {
                            result += c;
                        }
                }
            }

            return result + "\"";
        }

        std::string trimEnd (std::string text)
        {
            while (! text.empty() && (text.back() == ' ' || text.back() == '\t'))
                text.pop_back();

            return text;
        }

        bool patternMatches (const std::string& method, const std::string& path, const RecordedRequest& request)
        {
            if (method != "*" && method != request.method)
                return false;

            if (! path.empty() && path.back() == '*')
                return request.path.compare (0, path.size() - 1, path, 0, path.size() - 1) == 0;

            return request.path == path;
        }

        /** Parses "42" or "-1"; anything else is not a job id. */
        std::optional<int> parseJobId (const std::string& text)
        {
            // The sign is removed only when something follows it, so a lone "-" stays and fails
            // the digit check.
            const auto digits = text.size() > 1 && text[0] == '-' ? text.substr (1) : text;

            // Nine digits at most keep the value within an int (999999999 is below 2147483647), so
            // std::stoi cannot throw for being out of range.
            if (digits.empty() || digits.size() > 9
                || ! std::all_of (digits.begin(), digits.end(), [] (char c) { return c >= '0' && c <= '9'; }))
                return std::nullopt;

            return std::stoi (text);
        }

        // Gives the port in host byte order, or -1 for an address family without ports, such as a
        // Unix socket.
        int portOf (const sockaddr_storage& address)
        {
            if (address.ss_family == AF_INET)
                return ntohs (reinterpret_cast<const sockaddr_in&> (address).sin_port);

            if (address.ss_family == AF_INET6)
                return ntohs (reinterpret_cast<const sockaddr_in6&> (address).sin6_port);

            return -1;
        }

        // Descriptors that are not sockets fail the first call, and the listening socket fails
        // getpeername because it has no peer. Both ports are compared because all accepted
        // connections share the server's local port.
        bool isConnection (int fd, int localPort, int remotePort)
        {
            sockaddr_storage local {}, peer {};
            socklen_t localLength = sizeof (local), peerLength = sizeof (peer);

            return getsockname (fd, reinterpret_cast<sockaddr*> (&local), &localLength) == 0
                && getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &peerLength) == 0
                && portOf (local) == localPort
                && portOf (peer) == remotePort;
        }

        /** Ends a connection without a byte of answer. The HTTP library gives its handlers no
            socket, so the socket is found among the process's own by its two ports; the client,
            when it lives in this process too, has the same two ports the other way round. The
            library's own answer then fails to send and it closes the socket. */
        void shutDownConnection (int localPort, int remotePort)
        {
            // The numbers are gathered before any is tested. The list also holds the descriptor of
            // the folder being read, which is closed by then and simply fails to match.
            std::vector<int> candidates;

            if (auto* folder = opendir ("/proc/self/fd"))
            {
                while (const auto* entry = readdir (folder))
                    if (entry->d_name[0] != '.')
                        candidates.push_back (std::atoi (entry->d_name));

                closedir (folder);
            }
            else
            {
                // Without /proc the descriptor numbers are tried blindly; a socket numbered 4096
                // or higher is not found this way.
                for (int fd = 0; fd < 4096; ++fd)
                    candidates.push_back (fd);
            }

            for (const auto fd : candidates)
            {
                // The socket is shut down but not closed, because the library still owns the
                // descriptor. Closing it here would free the number for reuse, and the library's
                // own close could then hit an unrelated file.
                if (isConnection (fd, localPort, remotePort))
                {
                    ::shutdown (fd, SHUT_RDWR);
                    return;
                }
            }
        }

        // The library adds these to every request itself; they were never sent.
        bool isAddedByLibrary (const std::string& name)
        {
            return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
        }

        // Filled by the pre-routing handler and read by the request handler, which the library
        // calls one after the other on the same thread.
        thread_local std::vector<HeaderField> headersAsReceived;

        const char* const notFoundPage =
            "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
            "<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p></body></html>\n";
    }

    //==============================================================================
    Reply Reply::json (std::string body, int status)
    {
        // The content type stays what a new Reply carries; bytes() builds on this and replaces it.
        Reply reply;
        reply.status = status;
        reply.body = std::move (body);
        return reply;
    }

    Reply Reply::text (std::string body, int status)
    {
        return bytes (std::move (body), "text/plain; charset=utf-8", status);
    }

    Reply Reply::html (std::string body, int status)
    {
        return bytes (std::move (body), "text/html; charset=utf-8", status);
    }

    Reply Reply::bytes (std::string body, std::string contentType, int status)
    {
        auto reply = json (std::move (body), status);
        reply.contentType = std::move (contentType);
        return reply;
    }

    Reply Reply::redirect (std::string location, int status)
    {
        return bytes ({}, "text/plain", status).withHeader ("Location", std::move (location));
    }

    // The flag makes send() end the connection before it looks at any other field of the reply.
    Reply Reply::dropped()
    {
        Reply reply;
        reply.dropConnection = true;
        return reply;
    }

    // Announcing 10 bytes for the body "abc" sends three bytes and then closes the connection. An
    // announced length below the body's size sends only that many bytes.
    Reply Reply::truncated (std::string body, std::size_t announcedLength)
    {
        auto reply = bytes (std::move (body), "application/octet-stream");
        reply.announcedLength = announcedLength;
        return reply;
    }

    // Like the other "with" methods it returns a changed copy, so calls can be chained, and a call
    // whose result is ignored has no effect. Headers are appended, so using a name twice sends
    // both values.
    Reply Reply::withHeader (std::string name, std::string value) const
    {
        auto reply = *this;
        reply.headers.emplace_back (std::move (name), std::move (value));
        return reply;
    }

    Reply Reply::withDelayBeforeHeaders (int milliseconds) const
    {
        auto reply = *this;
        reply.delayBeforeHeadersMs = milliseconds;
        return reply;
    }

    // A 10-byte body with a piece of 4 and a gap of 100 ms goes out as 4, 4 and 2 bytes, with a
    // pause before the second and the third. A piece of 0 does not split the body.
    Reply Reply::withSlowBody (std::size_t piece, int millisecondsBetweenPieces) const
    {
        auto reply = *this;
        reply.chunkSize = piece;
        reply.delayBetweenChunksMs = millisecondsBetweenPieces;
        return reply;
    }

    Reply Reply::withFraming (Framing newFraming) const
    {
        auto reply = *this;
        reply.framing = newFraming;
        return reply;
    }

    //==============================================================================
    std::vector<std::string> RecordedRequest::headerValues (const std::string& name) const
    {
        std::vector<std::string> values;

        for (const auto& [headerName, value] : headers)
            if (parsing::equalsIgnoringCase (headerName, name))
                values.push_back (value);

        return values;
    }

    // The first value wins when the header is repeated. An absent header and an empty one look the
    // same here; headerValues() tells them apart.
    std::string RecordedRequest::header (const std::string& name) const
    {
        const auto values = headerValues (name);
        return values.empty() ? std::string() : values.front();
    }

    // Unlike header names, field names must match in case. The first of several equal names wins,
    // and an absent field reads as empty.
    std::string RecordedRequest::formField (const std::string& name) const
    {
        for (const auto& [fieldName, value] : formFields)
            if (fieldName == name)
                return value;

        return {};
    }

    // The pointer leads into this request's own parts, so it is valid only while the request lives
    // and its parts are not changed.
    const RecordedPart* RecordedRequest::findPart (const std::string& name) const
    {
        for (const auto& part : parts)
            if (part.name == name)
                return &part;

        return nullptr;
    }

    //==============================================================================
    struct StandInService::Impl
    {
        // Holds either at least one reply or a handler; scriptSequence() and scriptHandler() turn
        // away empty ones. That is what keeps replies[next] in range in replyFor().
        struct Script
        {
            std::string method, path;
            std::vector<Reply> replies;
            std::size_t next = 0;
            Handler handler;
        };

        /** Scripting the same method and path again replaces what was scripted before. */
        void replaceScript (Script script)
        {
            const std::lock_guard<std::mutex> guard (lock);
            // The new script goes to the back, which replyFor() searches first. Scripting "/a*",
            // then "/ab", then "/a*" again therefore makes "/a*" win for "/ab" too. A replaced
            // sequence also starts again at its first reply.
            scripts.erase (std::remove_if (scripts.begin(), scripts.end(),
                                           [&] (const Script& s) { return s.method == script.method && s.path == script.path; }),
                           scripts.end());
            scripts.push_back (std::move (script));
        }

        struct Job
        {
            std::string inferHash;
            int renderingAnswers = 0;
            std::string audioFilePath;
            int polls = 0;
        };

        struct ServedFile
        {
            std::string bytes, contentType;
        };

        Impl (int portToUse, int bindTimeoutMs, std::string hostToUse)
            : host (std::move (hostToUse)), port (portToUse)
        {
            // Not the library's default SO_REUSEPORT: with it a second process could bind the
            // same port and take half of our connections. SO_REUSEADDR only lets a new server
            // bind while old connections of the port linger in TIME_WAIT.
            server.set_socket_options ([] (socket_t sock)
            {
                int yes = 1;
                setsockopt (sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
            });

            // One request per connection: a body without a length then ends where the
            // connection does, and stopping never waits on an idle connection.
            server.set_keep_alive_max_count (1);
            // Without this the system could hold back small pieces to join them, and the timing of
            // a slow body would blur.
            server.set_tcp_nodelay (true);

            server.set_pre_routing_handler ([] (const httplib::Request& request, httplib::Response&)
            {
                // The library's threads serve one connection after another, so the headers of the
                // previous request may still be here.
                headersAsReceived.clear();

                // This copy must come before the rewrite below, because record() needs the type
                // and boundary the client really sent. The library keeps headers in a map, so the
                // order of different names is not the order on the wire.
                for (const auto& [name, value] : request.headers)
                    if (! isAddedByLibrary (name))
                        headersAsReceived.emplace_back (name, value);

                // The library would parse a multipart body into a map and leave no raw body;
                // under another type it reads the body whole, and it is parsed here in order.
                auto& headers = const_cast<httplib::Headers&> (request.headers);

                for (auto [it, end] = headers.equal_range ("Content-Type"); it != end; ++it)
                    if (it->second.rfind ("multipart/form-data", 0) == 0)
                        it->second = "application/octet-stream";

                // Unhandled lets the library go on to read the body and call the matching route.
                return httplib::Server::HandlerResponse::Unhandled;
            });

            const httplib::Server::Handler handler = [this] (const httplib::Request& request, httplib::Response& response)
            {
                respond (request, response);
            };

            // A "." would not match a line break, which a decoded path can contain.
            const auto anyPath = std::string ("[\\s\\S]*");
            // The library sends HEAD requests through the GET routes too, which is why
            // builtInReply() treats both alike.
            server.Get (anyPath, handler);
            server.Post (anyPath, handler);
            server.Put (anyPath, handler);
            server.Patch (anyPath, handler);
            server.Delete (anyPath, handler);
            server.Options (anyPath, handler);

            // Comes last, since requests can arrive as soon as the server listens and must find
            // all handlers in place.
            start (bindTimeoutMs);
        }

        ~Impl()
        {
            {
                // The flag is set under the lock so that a pause() that has just checked it and is
                // about to sleep cannot miss the notification.
                const std::lock_guard<std::mutex> guard (lock);
                stopping = true;
            }

            changed.notify_all();

            // The thread exists only if binding succeeded. Joining it before the members go away
            // is what lets handlers and body providers keep using this object.
            if (thread.joinable())
            {
                server.stop();
                thread.join();
            }
        }

        void start (int bindTimeoutMs)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (bindTimeoutMs);
            auto bound = false;
            auto bindError = 0;

            // The deadline is checked after each attempt, so a timeout of 0 still tries once.
            for (;;)
            {
                if (port == 0)
                {
                    // The port the system chose replaces the 0, so getPort() and baseUrl() report
                    // the real one.
                    port = server.bind_to_any_port (host);
                    bound = port > 0;
                }
                else
                {
                    bound = server.bind_to_port (host, port);
                }

                // Read at once, since later calls may overwrite errno before the message is built.
                bindError = errno;

                if (bound || std::chrono::steady_clock::now() >= deadline)
                    break;

                // Another copy may hold the port for a moment; try again until the deadline.
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            }

            if (! bound)
            {
                // The constructor does not throw on failure; callers learn of it from
                // isListening() and getError().
                error = "stand-in service: cannot listen on " + host + ":" + std::to_string (port) + " ("
                      + std::strerror (bindError) + ")";
                std::fprintf (stderr, "%s\n", error.c_str());
                return;
            }

            // listen_after_bind() blocks until the server is stopped, so it needs a thread of its
            // own.
            thread = std::thread ([this] { server.listen_after_bind(); });

            // stop() does nothing until the accept loop runs, so the destructor needs it running.
            const auto runningDeadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

            while (! server.is_running() && std::chrono::steady_clock::now() < runningDeadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            if (! server.is_running())
            {
                error = "stand-in service: the server on " + host + ":" + std::to_string (port) + " did not start";
                std::fprintf (stderr, "%s\n", error.c_str());
                return;
            }

            listening = true;
        }

        /** Waits unless the service stops first; says whether the whole time passed. */
        bool pause (int milliseconds)
        {
            // The lock is released during the wait, so other requests are still recorded and
            // answered. Each recorded request wakes this wait as well, but only stopping ends it
            // early. The caller must not hold the lock.
            std::unique_lock<std::mutex> guard (lock);
            return ! changed.wait_for (guard, std::chrono::milliseconds (milliseconds), [this] { return stopping; });
        }

        //==============================================================================
        RecordedRequest record (const httplib::Request& request) const
        {
            RecordedRequest recorded;
            recorded.receivedAt = std::chrono::steady_clock::now();
            recorded.method = request.method;
            recorded.target = request.target;

            // The target is split before decoding, so an escaped question mark stays part of the
            // path. "/a%20b?x=1" gives the raw path "/a%20b", the query "x=1" and the path "/a b";
            // a "+" in the path is kept.
            const auto question = recorded.target.find ('?');
            recorded.rawPath = recorded.target.substr (0, question);
            recorded.query = question == std::string::npos ? std::string() : recorded.target.substr (question + 1);
            recorded.path = parsing::percentDecode (recorded.rawPath, false);

            recorded.headers = headersAsReceived;
            recorded.body = request.body;

            // Looked up in the saved headers, because the library's own copy may have had its
            // multipart type replaced.
            const auto contentType = recorded.header ("Content-Type");

            if (parsing::startsWithIgnoringCase (contentType, "multipart/form-data"))
            {
                auto multipart = parsing::parseMultipart (recorded.body, parsing::headerParameter (contentType, "boundary"));
                recorded.isMultipart = true;
                recorded.parts = std::move (multipart.parts);
                recorded.multipartComplete = multipart.complete;
            }
            else if (parsing::startsWithIgnoringCase (contentType, "application/x-www-form-urlencoded"))
            {
                recorded.formFields = parsing::parseFormFields (recorded.body);
            }

            return recorded;
        }

        void respond (const httplib::Request& request, httplib::Response& response)
        {
            // The request is logged before it is answered, so a client that has its answer can
            // rely on finding the request in the log. The log gets a copy, so clearing it
            // meanwhile does not disturb the reply.
            const auto recorded = record (request);

            {
                const std::lock_guard<std::mutex> guard (lock);
                log.push_back (recorded);
            }

            changed.notify_all();
            send (replyFor (recorded), request, response);
        }

        Reply replyFor (const RecordedRequest& request)
        {
            Handler handler;

            {
                const std::lock_guard<std::mutex> guard (lock);

                // Searched from the newest to the oldest, so a later script overrides an earlier
                // one whose pattern also matches.
                for (auto it = scripts.rbegin(); it != scripts.rend(); ++it)
                {
                    if (! patternMatches (it->method, it->path, request))
                        continue;

                    if (it->handler)
                    {
                        // Only copied here and called after the lock is released, so a handler may
                        // itself call the service's methods, which take the same lock.
                        handler = it->handler;
                        break;
                    }

                    const auto& reply = it->replies[it->next];
                    // Stops at the last reply, which then repeats: with two replies the index goes
                    // 0, 1, 1, so the answers are the first, the second and the second again.
                    it->next = std::min (it->next + 1, it->replies.size() - 1);
                    return reply;
                }

                if (! handler)
                    return builtInReply (request);
            }

            return handler (request);
        }

        /** Called with the lock held. */
        Reply builtInReply (const RecordedRequest& request)
        {
            const auto isGet = request.method == "GET" || request.method == "HEAD";

            if (isGet && request.path == "/api/db/models")
            {
                const auto authorization = request.headerValues ("Authorization");

                // Exactly one Authorization header is accepted; none or two give 401. Trailing
                // spaces and tabs are ignored on both sides.
                if (authorization.size() == 1 && trimEnd (authorization.front()) == trimEnd ("Bearer " + token))
                    return Reply::json (catalogue);

                return Reply::json (R"({"error":"invalid token"})", 401);
            }

            if (request.method == "POST" && request.path == "/v1/upload-infer/")
            {
                const auto* upload = request.findPart ("upload");

                // A part named "upload" that came without a file name counts as a plain field and
                // is refused.
                if (upload == nullptr || ! upload->hasFileName)
                    return Reply::json (R"({"error":"no file uploaded"})", 400);

                return Reply::json ("{\"id\": " + std::to_string (uploadId) + ", \"infer_hash\": " + jsonQuote (uploadHash) + "}");
            }

            const std::string pollPrefix = "/api/infer/";

            if (request.method == "POST" && request.path.rfind (pollPrefix, 0) == 0)
            {
                const auto id = parseJobId (request.path.substr (pollPrefix.size()));
                // The end iterator stands for both an unreadable id and an unknown one, so
                // "/api/infer/42/" (whose rest is "42/") and an id that was never set both give
                // 404.
                const auto job = id ? jobs.find (*id) : jobs.end();

                if (job == jobs.end())
                    return Reply::json (R"({"error":"unknown job"})", 404);

                if (request.formField ("infer_hash") != job->second.inferHash)
                    return Reply::json (R"({"error":"invalid infer_hash"})", 403);

                // Only polls that passed the id and hash checks are counted. With two rendering
                // answers, polls one and two say "rendering" and the third gives the path.
                if (++job->second.polls <= job->second.renderingAnswers)
                    return Reply::json (R"({"status":"rendering"})");

                return Reply::json ("{\"audio_file_path\": " + jsonQuote (job->second.audioFilePath) + "}");
            }

            if (isGet)
                if (const auto file = files.find (request.path); file != files.end())
                    return Reply::bytes (file->second.bytes, file->second.contentType);

            // Also reached by a known path with the wrong method. The answer is an HTML page, not
            // the JSON of the API's own errors.
            return Reply::html (notFoundPage, 404);
        }

        void send (const Reply& reply, const httplib::Request& request, httplib::Response& response)
        {
            // A service that stops during the delay drops the connection instead of sending a late
            // answer.
            if (reply.dropConnection || (reply.delayBeforeHeadersMs > 0 && ! pause (reply.delayBeforeHeadersMs)))
            {
                shutDownConnection (request.local_port, request.remote_port);
                return;
            }

            response.status = reply.status;

            for (const auto& [name, value] : reply.headers)
                response.set_header (name, value);

            // Shared because the providers below run after this method has returned, when the
            // reply itself is gone.
            const auto body = std::make_shared<const std::string> (reply.body);
            const auto piece = reply.chunkSize;
            const auto gap = reply.delayBetweenChunksMs;

            // The offset must lie within the body, or the subtraction would wrap around; both
            // providers check that first. The room keeps the piece within the announced length.
            const auto nextPieceSize = [body, piece] (std::size_t offset, std::size_t room)
            {
                const auto size = std::min (room, body->size() - offset);
                return piece > 0 ? std::min (size, piece) : size;
            };

            if (reply.framing == Reply::Framing::contentLength)
            {
                const auto announced = reply.announcedLength.value_or (body->size());

                // The plain case needs no provider. An announced length of 0 belongs here too,
                // since it leaves a provider nothing to send; the body is then cut to nothing.
                if (announced == 0 || (announced == body->size() && piece == 0))
                {
                    response.set_content (body->substr (0, announced), reply.contentType);
                }
                else
                {
                    response.set_content_provider (announced, reply.contentType,
                                                   [this, body, gap, nextPieceSize] (std::size_t offset, std::size_t length, httplib::DataSink& sink)
                    {
                        // Past the end of a body shorter than announced: closing cuts it short.
                        if (offset >= body->size())
                            return false;

                        // The first piece goes out without a pause. Returning false when the
                        // service stops makes the library give up the rest of the body.
                        if (offset > 0 && gap > 0 && ! pause (gap))
                            return false;

                        return sink.write (body->data() + offset, nextPieceSize (offset, length));
                    });
                }
            }
            else
            {
                const auto provider = [this, body, gap, nextPieceSize] (std::size_t offset, httplib::DataSink& sink)
                {
                    // With no length announced, the end must be signalled explicitly. An empty
                    // body gets here on the first call.
                    if (offset >= body->size())
                    {
                        sink.done();
                        return true;
                    }

                    if (offset > 0 && gap > 0 && ! pause (gap))
                        return false;

                    return sink.write (body->data() + offset, nextPieceSize (offset, body->size()));
                };

                // Chunked framing marks its own end; in the other case the closing of the
                // connection is what tells the client that the body is complete.
                if (reply.framing == Reply::Framing::chunked)
                    response.set_chunked_content_provider (reply.contentType, provider);
                else
                    response.set_content_provider (reply.contentType, provider);
            }

            // Done last, because the calls above set Content-Type from the reply.
            if (reply.contentType.empty())
                response.headers.erase ("Content-Type");
        }

        //==============================================================================
        httplib::Server server;
        // The host, port, listening flag and error are written only during construction, so the
        // accessors read them without the lock.
        std::string host;
        int port;
        std::thread thread;
        bool listening = false;
        std::string error;

        // Guards all the members below except the condition variable. Waiters look for different
        // things, so changes are announced with notify_all.
        mutable std::mutex lock;
        mutable std::condition_variable changed;    // a request was recorded, or the service stops
        bool stopping = false;

        std::vector<RecordedRequest> log;
        std::vector<Script> scripts;

        // With these defaults an upload answers id 1, but no job exists yet, so polling it gives
        // 404 until setJob() is called.
        std::string catalogue = R"({"models":[]})";
        std::string token = "test-token";
        int uploadId = 1;
        std::string uploadHash = "stand-in-hash";
        std::map<int, Job> jobs;
        std::map<std::string, ServedFile> files;
    };

    //==============================================================================
    StandInService::StandInService (int port, int bindTimeoutMs, std::string host)
        : impl (std::make_unique<Impl> (port, bindTimeoutMs, std::move (host)))
    {
    }

    // Defined here, where Impl is complete, because the unique_ptr needs the full type to delete
    // it.
    StandInService::~StandInService() = default;

    bool StandInService::isListening() const    { return impl->listening; }
    std::string StandInService::getError() const { return impl->error; }
    int StandInService::getPort() const          { return impl->port; }

    // The result ends with a slash, so a path appended to it should not begin with one.
    std::string StandInService::baseUrl() const
    {
        return "http://" + impl->host + ":" + std::to_string (impl->port) + "/";
    }

    // The catalogue is sent as it stands, without a check that it is JSON. The token is given
    // without the "Bearer " prefix.
    void StandInService::setCatalogue (std::string json, std::string token)
    {
        const std::lock_guard<std::mutex> guard (impl->lock);
        impl->catalogue = std::move (json);
        impl->token = std::move (token);
    }

    // This creates no job; for polling to succeed, setJob() needs the same id and hash.
    void StandInService::setUploadAnswer (int id, std::string inferHash)
    {
        const std::lock_guard<std::mutex> guard (impl->lock);
        impl->uploadId = id;
        impl->uploadHash = std::move (inferHash);
    }

    // Setting an id again replaces the job and starts its poll count at 0. With no rendering
    // answers the first valid poll already gives the path.
    void StandInService::setJob (int id, std::string inferHash, int renderingAnswers, std::string audioFilePath)
    {
        const std::lock_guard<std::mutex> guard (impl->lock);
        impl->jobs[id] = { std::move (inferHash), renderingAnswers, std::move (audioFilePath), 0 };
    }

    // The path is matched whole against the decoded request path. Scripts and the built-in
    // catalogue address are tried before the files.
    void StandInService::addFile (std::string path, std::string bytes, std::string contentType)
    {
        const std::lock_guard<std::mutex> guard (impl->lock);
        impl->files[std::move (path)] = { std::move (bytes), std::move (contentType) };
    }

    void StandInService::script (std::string method, std::string path, Reply reply)
    {
        scriptSequence (std::move (method), std::move (path), { std::move (reply) });
    }

    void StandInService::scriptSequence (std::string method, std::string path, std::vector<Reply> replies)
    {
        // An empty list has no last reply to repeat, so it is ignored and an earlier script for
        // the same pattern stays in force.
        if (replies.empty())
            return;

        impl->replaceScript ({ std::move (method), std::move (path), std::move (replies), 0, {} });
    }

    // The handler runs on the library's threads, possibly for several requests at once, so
    // whatever it shares with the test needs its own protection.
    void StandInService::scriptHandler (std::string method, std::string path, Handler handler)
    {
        if (! handler)
            return;

        impl->replaceScript ({ std::move (method), std::move (path), {}, 0, std::move (handler) });
    }

    // The built-in answers apply again afterwards, but a request that has already copied its
    // handler still runs it.
    void StandInService::clearScripts()
    {
        const std::lock_guard<std::mutex> guard (impl->lock);
        impl->scripts.clear();
    }

    // Returns a copy, which later requests do not change.
    std::vector<RecordedRequest> StandInService::requests() const
    {
        const std::lock_guard<std::mutex> guard (impl->lock);
        return impl->log;
    }

    // Takes the same patterns as the scripts, so "*" and a trailing "*" work here too.
    std::vector<RecordedRequest> StandInService::requestsTo (const std::string& method, const std::string& path) const
    {
        const std::lock_guard<std::mutex> guard (impl->lock);
        std::vector<RecordedRequest> matching;

        for (const auto& request : impl->log)
            if (patternMatches (method, path, request))
                matching.push_back (request);

        return matching;
    }

    // Counts everything in the log, whatever its path, including requests that came before the
    // call. Taking or clearing the log starts the count again from zero. Returns false if the time
    // runs out first.
    bool StandInService::waitForRequests (std::size_t count, int timeoutMs) const
    {
        std::unique_lock<std::mutex> guard (impl->lock);
        return impl->changed.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                                       [this, count] { return impl->log.size() >= count; });
    }

    std::vector<RecordedRequest> StandInService::takeRequests()
    {
        const std::lock_guard<std::mutex> guard (impl->lock);
        // Reading and emptying happen under one lock, so a request that arrives in between cannot
        // be lost, as it could with requests() followed by clearRequests().
        return std::exchange (impl->log, {});
    }

    void StandInService::clearRequests()
    {
        const std::lock_guard<std::mutex> guard (impl->lock);
        impl->log.clear();
    }
}
