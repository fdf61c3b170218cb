/*
 * Sends HTTP requests to a service run by the test and checks both sides: what arrived there, and
 * what ServiceRequest::send made of the reply. A test scripts the reply for a method and path
 * where it matters, sends, then reads the answer or the requests the service recorded. The answer
 * is a tree whose type is the name passed last to send, with a flag that tells whether anything
 * was received at all. The last test sends to a port without a listener, to see that flag false.
 */
#include "ServiceRequest.h"
#include "StandInService.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    using tonvale::test::Reply;

    class ServiceRequestService : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (service.isListening()) << service.getError();
        }

        // Paths go in without a leading slash, since baseUrl() ends with one; script() and
        // requestsTo() take the same path with it.
        juce::URL address (const juce::String& path) const
        {
            return juce::URL (juce::String (service.baseUrl()) + path);
        }

        tonvale::test::StandInService service { tonvale::test::standInPort() };
    };
}

TEST_F (ServiceRequestService, CarriesExactlyOneBearerHeader)
{
    struct Case
    {
        const char* token;
        const char* expectedValue;
    };

    // An empty token still sends the header, as a bare "Bearer" with no space after it. Line
    // breaks are taken out of a token and the rest is kept, so the third one stays a single value
    // and starts no header of its own.
    const Case cases[] = {
        { "abc123", "Bearer abc123" },
        { "", "Bearer" },
        { "with\r\nX-Injected: yes", "Bearer withX-Injected: yes" },
    };

    for (const auto& c : cases)
    {
        // Without this the requests of earlier cases would stay in the list: its size would grow
        // to 2 and 3, and requests[0] would still be the first case's.
        service.clearRequests();
        ServiceRequest::send (address ("api/echo"), juce::URL::ParameterHandling::inAddress, 2000, c.token, "resp");

        const auto requests = service.requests();
        ASSERT_EQ (requests.size(), (size_t) 1) << c.expectedValue;

        const auto values = requests[0].headerValues ("Authorization");
        ASSERT_EQ (values.size(), (size_t) 1) << c.expectedValue;
        EXPECT_EQ (values[0], c.expectedValue);
        EXPECT_TRUE (requests[0].headerValues ("X-Injected").empty());
    }
}

TEST_F (ServiceRequestService, SendsGetOrPostByTheParameterHandling)
{
    // The space and the & in the value test the escaping: a bare & would split "h 1&2" in two and
    // give three form fields, not two.
    const auto url = address ("api/form").withParameter ("infer_hash", "h 1&2").withParameter ("b", "2");

    ServiceRequest::send (url, juce::URL::ParameterHandling::inAddress, 2000, "t", "resp");
    ServiceRequest::send (url, juce::URL::ParameterHandling::inPostData, 2000, "t", "resp");

    const auto requests = service.requests();
    ASSERT_EQ (requests.size(), (size_t) 2);

    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_TRUE (requests[0].body.empty());
    EXPECT_NE (requests[0].query.find ("infer_hash="), std::string::npos);

    EXPECT_EQ (requests[1].method, "POST");
    EXPECT_TRUE (requests[1].query.empty());
    ASSERT_EQ (requests[1].formFields.size(), (size_t) 2);
    EXPECT_EQ (requests[1].formFields[0], (tonvale::test::HeaderField { "infer_hash", "h 1&2" }));
    EXPECT_EQ (requests[1].formFields[1], (tonvale::test::HeaderField { "b", "2" }));
}

TEST_F (ServiceRequestService, AnswersAreJudgedByTheirBodyAlone)
{
    struct Case
    {
        const char* description;
        Reply reply;
        const char* expectedProperty;   // empty: the tree stays empty
    };

    // JSON with status 500 still yields its id, while a body that is not JSON leaves the tree
    // empty yet counts as received.
    const Case cases[] = {
        { "plain answer", Reply::json (R"({"id": 7})"), "id" },
        { "error status with a body", Reply::json (R"({"id": 7})", 500), "id" },
        { "HTML error page", Reply::html ("<html><body>Bad Gateway</body></html>", 502), "" },
        { "not JSON", Reply::text ("hello"), "" },
        { "empty body", Reply::text (""), "" },
    };

    for (const auto& c : cases)
    {
        service.script ("GET", "/api/answer", c.reply);

        const auto answer = ServiceRequest::send (address ("api/answer"), juce::URL::ParameterHandling::inAddress, 2000, "t", "resp");

        EXPECT_TRUE (answer.received) << c.description;
        EXPECT_TRUE (answer.tree.hasType ("resp")) << c.description;

        // A scalar such as 7 becomes a property and an array becomes a child, so an empty tree
        // needs both counts at 0.
        if (juce::String (c.expectedProperty).isEmpty())
            EXPECT_EQ (answer.tree.getNumProperties() + answer.tree.getNumChildren(), 0) << c.description;
        else
            EXPECT_TRUE (answer.tree.hasProperty (c.expectedProperty)) << c.description;
    }
}

TEST_F (ServiceRequestService, FollowsARedirect)
{
    service.script ("GET", "/api/old", Reply::redirect ("/api/new"));
    service.script ("GET", "/api/new", Reply::json (R"({"models": []})"));

    const auto answer = ServiceRequest::send (address ("api/old"), juce::URL::ParameterHandling::inAddress, 2000, "t", "online_models");

    EXPECT_TRUE (answer.tree.getChildWithName ("models").isValid());
}

TEST_F (ServiceRequestService, TokenStaysWithTheServiceItsRedirectsLeave)
{
    // Another host at the same port: Linux answers on the whole loopback range.
    tonvale::test::StandInService otherHost (service.getPort(), 5000, "127.0.0.2");
    // Both services share one port number, so just the host address can decide whether the token
    // is kept or dropped.
    ASSERT_TRUE (otherHost.isListening()) << otherHost.getError();

    struct Case
    {
        const char* description;
        std::string location;
        bool tokenExpected;
    };

    const Case cases[] = {
        { "same host", service.baseUrl() + "api/same", true },
        { "another host", otherHost.baseUrl() + "api/elsewhere", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        service.clearRequests();
        otherHost.clearRequests();
        service.script ("GET", "/api/moved", Reply::redirect (c.location));
        service.script ("GET", "/api/same", Reply::json (R"({"models": []})"));
        otherHost.script ("GET", "/api/elsewhere", Reply::json (R"({"models": []})"));

        const auto answer = ServiceRequest::send (address ("api/moved"), juce::URL::ParameterHandling::inAddress, 2000,
                                                  "secret-token", "online_models");
        EXPECT_TRUE (answer.tree.getChildWithName ("models").isValid()) << "the redirect was followed";

        // The hits on both hosts are joined so that one check serves both cases: exactly one
        // request must have arrived at the two targets together.
        auto followed = service.requestsTo ("GET", "/api/same");
        const auto elsewhere = otherHost.requestsTo ("GET", "/api/elsewhere");
        followed.insert (followed.end(), elsewhere.begin(), elsewhere.end());
        ASSERT_EQ (followed.size(), 1u);

        const auto authorization = followed.front().headerValues ("Authorization");

        // GoogleTest evaluates a streamed message just on failure, so front() below is not called
        // on an empty vector.
        if (c.tokenExpected)
            EXPECT_EQ (authorization, std::vector<std::string> { "Bearer secret-token" });
        else
            EXPECT_TRUE (authorization.empty()) << authorization.front();
    }
}

TEST (ServiceRequestWithoutService, NoListenerMeansNoAnswer)
{
    // A port that was free a moment ago, so that nothing listens on it now.
    const auto port = tonvale::test::StandInService (0).getPort();
    const auto url = juce::URL ("http://127.0.0.1:" + juce::String (port) + "/api/db/models");
    const auto answer = ServiceRequest::send (url, juce::URL::ParameterHandling::inAddress, 2000, "t", "online_models");

    // An empty body also gives an empty tree; the received flag is what tells the two apart.
    EXPECT_FALSE (answer.received);
    EXPECT_EQ (answer.tree.getNumChildren(), 0);
}
