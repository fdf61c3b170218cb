#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvale::test
{
    /** A header line: name and value as received. */
    using HeaderField = std::pair<std::string, std::string>;

    //==============================================================================
    /** One part of a multipart/form-data body, as it stood in the body. */
    struct RecordedPart
    {
        std::string name;                   // the "name" of its Content-Disposition
        std::string fileName;               // the "filename" of its Content-Disposition, empty when absent
        bool hasFileName = false;
        std::string contentType;            // its Content-Type line, empty when absent
        std::vector<HeaderField> headers;   // every header line of the part, in order
        std::string content;                // its bytes, without the CRLF before the next boundary

        std::size_t size() const            { return content.size(); }
    };

    /** One request as the stand-in received it. */
    struct RecordedRequest
    {
        std::string method;                 // "GET", "POST", ...
        std::string target;                 // the request target as sent: raw path and query
        std::string rawPath;                // the target before "?", percent escapes kept
        std::string path;                   // rawPath with its percent escapes decoded (UTF-8 bytes)
        std::string query;                  // the target after "?", raw; empty when there is none

        /** Every header line with its name as sent and duplicates kept. Lines of the same name
            (compared without case) keep their order; lines of different names come sorted by
            name, since the HTTP library underneath keeps no order between them. */
        std::vector<HeaderField> headers;

        std::string body;                   // the raw body, exactly as received

        /** The fields of an application/x-www-form-urlencoded body, decoded, in order. */
        std::vector<HeaderField> formFields;

        /** The parts of a multipart/form-data body, in order. */
        bool isMultipart = false;
        std::vector<RecordedPart> parts;
        bool multipartComplete = false;     // the body ended with its closing boundary

        std::chrono::steady_clock::time_point receivedAt;

        /** Values of every header line of that name, compared without case, in order. */
        std::vector<std::string> headerValues (const std::string& name) const;

        /** The value of the first header line of that name, or empty text. */
        std::string header (const std::string& name) const;

        /** The value of the first form field of that name, or empty text. */
        std::string formField (const std::string& name) const;

        /** The first part of that name, or nullptr. */
        const RecordedPart* findPart (const std::string& name) const;
    };

    //==============================================================================
    /** An answer that a test scripts for a request. The defaults give a plain 200 with an empty
        JSON body and a Content-Length. */
    struct Reply
    {
        enum class Framing
        {
            contentLength,      // a Content-Length header (see announcedLength)
            chunked,            // Transfer-Encoding: chunked
            closeDelimited      // no length at all: the body ends when the connection closes
        };

        int status = 200;
        std::string contentType = "application/json";
        std::string body;
        std::vector<HeaderField> headers;   // extra answer headers, e.g. Location

        Framing framing = Framing::contentLength;

        /** With contentLength framing: the length to announce. Above body.size(), the body is
            sent and the connection is closed short of the announced length. */
        std::optional<std::size_t> announcedLength;

        /** Close the connection without sending a byte of the answer (after the delay below). */
        bool dropConnection = false;

        /** Time between receiving the whole request and sending the answer's headers. */
        int delayBeforeHeadersMs = 0;

        /** A slow body: sent in pieces of chunkSize bytes with a pause before each piece after
            the first. 0 sends the body in one piece. */
        std::size_t chunkSize = 0;
        int delayBetweenChunksMs = 0;

        static Reply json (std::string body, int status = 200);
        static Reply text (std::string body, int status = 200);                         // text/plain
        static Reply html (std::string body, int status);                               // text/html
        static Reply bytes (std::string body, std::string contentType, int status = 200);
        static Reply redirect (std::string location, int status = 302);                 // Location, empty body
        static Reply dropped();
        static Reply truncated (std::string body, std::size_t announcedLength);

        Reply withHeader (std::string name, std::string value) const;
        Reply withDelayBeforeHeaders (int milliseconds) const;
        Reply withSlowBody (std::size_t piece, int millisecondsBetweenPieces) const;
        Reply withFraming (Framing newFraming) const;
    };

    //==============================================================================
    /**
        A local stand-in for the Tonvale service, for tests and for the demo launcher.

        It listens on 127.0.0.1 only (or the loopback address given), at the port given, serves on threads of its own from the
        constructor's return to the destructor, and records every request it receives in order.
        The destructor stops it and waits for its threads, so the next test can start another on
        the same port at once.

        Built-in answers (every one can be overridden with script()):
        - GET "/api/db/models": the catalogue of setCatalogue() when the request carries exactly
          one Authorization line and it reads "Bearer <token>"; otherwise 401 with
          {"error":"invalid token"}. Until set: {"models":[]} with the token "test-token".
        - POST "/v1/upload-infer/": {"id": <id>, "infer_hash": "<hash>"} from setUploadAnswer()
          (default 1 and "stand-in-hash") when the body holds a part "upload" with a file name;
          otherwise 400 with {"error":"no file uploaded"}.
        - POST "/api/infer/<id>": for a job of setJob() whose "infer_hash" form field matches,
          {"status":"rendering"} for the first renderingAnswers polls, then
          {"audio_file_path": "<address>"} for every poll after; a wrong hash gets 403 with
          {"error":"invalid infer_hash"}, an unknown job 404 with {"error":"unknown job"}.
        - GET of a path given to addFile(): its bytes, with a Content-Length.
        - Anything else: 404 with an HTML page.

        Paths are matched after percent-decoding. A script's path is exact, or a prefix when it
        ends in an asterisk (the path "/api/infer/" with one appended matches every poll); its
        method is exact ("GET", "POST") or "*" for any. The
        script added last among those that match answers; scripting the same method and path
        again replaces the earlier script.

        Threads: every member function may be called from any thread. Handlers given to
        scriptHandler() run on the service's own threads, without any lock held, so they may
        call the service's functions.

        Failing to bind (another process holding the port past the time-out) throws nothing:
        isListening() is false and getError() says why. Tests should ASSERT_TRUE (isListening()).
    */
    class StandInService
    {
    public:
        /** The host is an address of the loopback range: a second service on 127.0.0.2 stands
            for another host at the same port. */
        explicit StandInService (int port, int bindTimeoutMs = 5000, std::string host = "127.0.0.1");
        ~StandInService();

        bool isListening() const;
        std::string getError() const;
        int getPort() const;

        /** "http://<host>:<port>/" */
        std::string baseUrl() const;

        //==============================================================================
        void setCatalogue (std::string json, std::string token);
        void setUploadAnswer (int id, std::string inferHash);
        void setJob (int id, std::string inferHash, int renderingAnswers, std::string audioFilePath);

        /** Serves bytes at a decoded path, e.g. "/media/thumbs/Zoë Ray.png". */
        void addFile (std::string path, std::string bytes, std::string contentType);

        //==============================================================================
        using Handler = std::function<Reply (const RecordedRequest&)>;

        /** Answers every matching request with this reply. */
        void script (std::string method, std::string path, Reply reply);

        /** Answers matching requests with these replies in turn; the last one then repeats. */
        void scriptSequence (std::string method, std::string path, std::vector<Reply> replies);

        /** Answers matching requests with whatever the handler returns. */
        void scriptHandler (std::string method, std::string path, Handler handler);

        /** Back to the built-in answers. */
        void clearScripts();

        //==============================================================================
        /** A request is recorded once its whole body has arrived, before it is answered. */
        std::vector<RecordedRequest> requests() const;

        /** The recorded requests that a script of that method and path would match. */
        std::vector<RecordedRequest> requestsTo (const std::string& method, const std::string& path) const;

        /** Blocks the calling thread (without running any message loop) until at least count
            requests are recorded or the time is up; says which. */
        bool waitForRequests (std::size_t count, int timeoutMs) const;

        /** The recorded requests, which are then forgotten. */
        std::vector<RecordedRequest> takeRequests();

        void clearRequests();

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;

        StandInService (const StandInService&) = delete;
        StandInService& operator= (const StandInService&) = delete;
    };
}
