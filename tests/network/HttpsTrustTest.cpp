#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kite/platform/HttpAsynConnection.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestCertificates.h"

using kite::network::HttpAsynConnection;
using kite::test::LoopbackServer;
using kite::test::TestCertificates;

namespace {

// A test CA, a certificate from it for 127.0.0.1, one for another host and a
// self-signed one for 127.0.0.1, made by openssl in a fresh folder.
class HttpsTrustTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_certs.reset(new TestCertificates("tls", TestCertificates::Key::RSA_2048,
                                           {{"good", "IP:127.0.0.1"}, {"wrong", "DNS:other.example"}}));
    }
    static void TearDownTestSuite() { s_certs.reset(); }

    // The result of one GET to a TLS server with the given certificate.
    static bool fetch(const std::string& cert, const std::string& anchor, std::string* error)
    {
        LoopbackServer server("http_server.py", {s_certs->path(cert + ".pem"), s_certs->path(cert + ".key")});
        HttpAsynConnection connection;
        connection.setSrcURL(server.url("https", "/echo"));
        connection.setSslFile(s_certs->path(anchor));
        connection.setTimeouts(20, 20);
        const bool answered = connection.startRequest();
        *error = connection.getConnError();
        return answered && connection.getResponseCode() == 200;
    }

    static std::unique_ptr<TestCertificates> s_certs;
};

std::unique_ptr<TestCertificates> HttpsTrustTest::s_certs;

} // namespace

TEST_F(HttpsTrustTest, OnlyAVerifiedServerIsTrusted)
{
    ASSERT_TRUE(s_certs->ready()) << "openssl could not make the test certificates";
    struct Case
    {
        const char* cert;
        const char* anchor;
        bool trusted;
    };
    const Case cases[] = {
        {"good", "ca.pem", true},
        {"good", "ca.der", true},
        {"good", "", false}, // the test CA is not a system anchor
        {"good", "missing.der", false},
        {"wrong", "ca.pem", false},
        {"self", "ca.pem", false},
        {"self", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cert) + " anchored by " + (c.anchor[0] ? c.anchor : "the system"));
        std::string error;
        EXPECT_EQ(c.trusted, fetch(c.cert, c.anchor, &error)) << error;
        if (!c.trusted)
            EXPECT_FALSE(error.empty());
    }
}
