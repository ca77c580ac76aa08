#pragma once
// The TLS certificates of the network tests, made by openssl in a fresh
// folder /tmp/kite-<prefix>-XXXXXX that goes with the object: a test CA
// ("ca.pem", its key "ca.key", and "ca.der" in DER), a self-signed
// certificate for 127.0.0.1 ("self"), and the server certificates the CA
// signs. Every certificate NAME has NAME.pem and NAME.key.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kite {
namespace test {

class TestCertificates
{
public:
    enum class Key
    {
        RSA_2048,
        EC_P256,
    };

    // A certificate the CA signs: the name of its files (its common name
    // too) and its subjectAltName ("IP:127.0.0.1", "DNS:other.example").
    struct Signed
    {
        std::string name;
        std::string altName;
    };

    TestCertificates(const std::string& prefix, Key key, const std::vector<Signed>& signedByCA)
    {
        std::string pattern = "/tmp/kite-" + prefix + "-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            return;
        _folder = pattern;
        const std::string quiet = " >/dev/null 2>&1";
        const std::string newKey = key == Key::RSA_2048 ? " -newkey rsa:2048 -nodes"
                                                        : " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        std::string script = "cd " + _folder + " && openssl req -x509" + newKey
            + " -keyout ca.key -out ca.pem -days 2 -subj /CN=KiteTestCA" + quiet
            + " && openssl x509 -in ca.pem -outform DER -out ca.der" + quiet + " && openssl req -x509" + newKey
            + " -keyout self.key -out self.pem -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1" + quiet;
        for (const Signed& cert : signedByCA) {
            const std::string& n = cert.name;
            script += " && printf 'subjectAltName=" + cert.altName + "\\n' > " + n + ".ext && openssl req" + newKey
                + " -keyout " + n + ".key -out " + n + ".csr -subj /CN=" + n + quiet + " && openssl x509 -req -in " + n
                + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -out " + n + ".pem -days 2 -extfile " + n + ".ext"
                + quiet;
        }
        _ready = std::system(script.c_str()) == 0;
    }

    ~TestCertificates()
    {
        if (!_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(_folder, ignored);
        }
    }

    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // True when every certificate was made.
    bool ready() const { return _ready; }
    // The file of the folder; the empty name gives the empty path.
    std::string path(const std::string& name) const { return name.empty() ? std::string() : _folder + "/" + name; }

private:
    std::string _folder;
    bool _ready = false;
};

} // namespace test
} // namespace kite
