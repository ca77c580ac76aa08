#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kite/platform/HttpAsynConnection.h"
#include "tests/support/LoopbackServer.h"

using kite::network::HttpAsynConnection;
using kite::test::LoopbackServer;

namespace {

// A test CA, a certificate from it for 127.0.0.1, one for another host and a
// self-signed one for 127.0.0.1, made by openssl in a fresh folder.
class HttpsTrustTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        char folder[] = "/tmp/kite-tls-XXXXXX";
        s_dir = mkdtemp(folder);
        const std::string d = s_dir;
        const std::string q = " 2>/dev/null >/dev/null";
        const std::string script = "cd " + d + " && "
                                               "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=KiteTestCA"
            + q + " && "
                  "printf 'subjectAltName=IP:127.0.0.1\\n' > good.ext && "
                  "printf 'subjectAltName=DNS:other.example\\n' > wrong.ext && "
                  "for n in good wrong; do "
                  "openssl req -newkey rsa:2048 -nodes -keyout $n.key -out $n.csr -subj /CN=$n"
            + q + " && "
                  "openssl x509 -req -in $n.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out $n.pem -days 2 -extfile $n.ext"
            + q + " || exit 1; done && "
                  "openssl req -x509 -newkey rsa:2048 -nodes -keyout self.key -out self.pem -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1"
            + q + " && "
                  "openssl x509 -in ca.pem -outform DER -out ca.der"
            + q;
        s_ready = std::system(script.c_str()) == 0;
    }
    static void TearDownTestSuite() { std::system(("rm -rf " + s_dir).c_str()); }

    // The result of one GET to a TLS server with the given certificate.
    static bool fetch(const std::string& cert, const std::string& anchor, std::string* error)
    {
        LoopbackServer server("http_server.py", {s_dir + "/" + cert + ".pem", s_dir + "/" + cert + ".key"});
        HttpAsynConnection connection;
        connection.setSrcURL(server.url("https", "/echo"));
        connection.setSslFile(anchor.empty() ? "" : s_dir + "/" + anchor);
        connection.setTimeouts(20, 20);
        const bool answered = connection.startRequest();
        *error = connection.getConnError();
        return answered && connection.getResponseCode() == 200;
    }

    static std::string s_dir;
    static bool s_ready;
};

std::string HttpsTrustTest::s_dir;
bool HttpsTrustTest::s_ready = false;

} // namespace

TEST_F(HttpsTrustTest, OnlyAVerifiedServerIsTrusted)
{
    ASSERT_TRUE(s_ready) << "openssl could not make the test certificates";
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
