/*
 * Runs the client end of TLS over two memory buffers and leaves the network itself to the caller.
 * start comes first: it sets up trust and the host check and takes the first handshake step, which
 * leaves bytes to send. After that receive feeds network bytes in and send takes plain bytes;
 * since both can produce output, the caller drains takeOutgoing after them as well as after start.
 * _state goes from HANDSHAKE to OPEN and ends in CLOSED or FAILED, where receive does nothing
 * more.
 */
#include "kite/platform/linux/TlsClientSession.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <unistd.h>

namespace kite {

namespace {

// Loaded in addition to OpenSSL's default locations when it is readable; not consulted when an
// anchor file is given.
const char* const kSystemCABundle = "/etc/ssl/certs/ca-certificates.crt";

} // namespace

TlsClientSession::~TlsClientSession()
{
    // The session frees its buffers with it.
    if (_ssl)
        SSL_free(_ssl);
    if (_context)
        SSL_CTX_free(_context);
}

bool TlsClientSession::start(const std::string& host, const std::string& anchorFile)
{
    // OpenSSL's error queue belongs to the thread, and failWith reports its last entry, so
    // leftovers of other calls must go first.
    ERR_clear_error();
    _context = SSL_CTX_new(TLS_client_method());
    if (!_context) {
        failWith("no TLS context could be made", 0);
        return false;
    }
    SSL_CTX_set_options(_context, SSL_OP_NO_COMPRESSION);
    if (!anchorFile.empty()) {
        if (SSL_CTX_load_verify_locations(_context, anchorFile.c_str(), nullptr) != 1) {
            failWith(("the certificate file \"" + anchorFile + "\" holds no certificate").c_str(), 0);
            return false;
        }
    } else {
        SSL_CTX_set_default_verify_paths(_context);
        if (access(kSystemCABundle, R_OK) == 0)
            SSL_CTX_load_verify_locations(_context, kSystemCABundle, nullptr);
    }
    // With this mode a client handshake fails when the chain or the host check does, so OPEN is
    // reached after both passed.
    SSL_CTX_set_verify(_context, SSL_VERIFY_PEER, nullptr);

    _ssl = SSL_new(_context);
    _in = BIO_new(BIO_s_mem());
    _out = BIO_new(BIO_s_mem());
    if (!_ssl || !_in || !_out) {
        // Until SSL_set_bio the buffers belong to this object. BIO_free accepts null, and the
        // pointers are reset because hasOutgoing and takeOutgoing test _out.
        BIO_free(_in);
        BIO_free(_out);
        _in = _out = nullptr;
        failWith("no TLS session could be made", 0);
        return false;
    }
    // _ssl owns both buffers from here on; _in and _out stay as plain pointers into it and must
    // not be freed.
    SSL_set_bio(_ssl, _in, _out);

    // The certificate names the host connected to: its address, or its name
    // (a wildcard stands for a whole label only). Only a name goes as the
    // server name asked for.
    X509_VERIFY_PARAM* check = SSL_get0_param(_ssl);
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // This call parses host as an address, so its refusal is what sends a name to the branch
    // below.
    if (X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str()) != 1) {
        if (X509_VERIFY_PARAM_set1_host(check, host.c_str(), host.size()) != 1
            || SSL_set_tlsext_host_name(_ssl, host.c_str()) != 1) {
            failWith(("the host \"" + host + "\" cannot be checked").c_str(), 0);
            return false;
        }
    }
    SSL_set_connect_state(_ssl);
    // With nothing received yet, this step writes the client's first message and stops wanting
    // input, so start returns true while the state is still HANDSHAKE.
    advanceHandshake();
    return _state != State::FAILED;
}

// Picks the most telling detail: a refused certificate, else the last queued OpenSSL error, else
// the end of the session. code is an SSL_get_error result, or 0 when the failure came from
// elsewhere; it has to be fetched before this call, which empties the queue.
void TlsClientSession::failWith(const char* what, int code)
{
    _state = State::FAILED;
    _error = what;
    if (_ssl && code == SSL_ERROR_SSL && SSL_get_verify_result(_ssl) != X509_V_OK) {
        _error += ": the server's certificate is refused (";
        _error += X509_verify_cert_error_string(SSL_get_verify_result(_ssl));
        _error += ")";
    } else if (const unsigned long queued = ERR_peek_last_error()) {
        char text[256];
        ERR_error_string_n(queued, text, sizeof(text));
        _error += ": ";
        _error += text;
    } else if (code == SSL_ERROR_SYSCALL || code == SSL_ERROR_ZERO_RETURN) {
        _error += ": the server ended the session";
    }
    ERR_clear_error();
}

void TlsClientSession::advanceHandshake()
{
    ERR_clear_error();
    const int done = SSL_do_handshake(_ssl);
    if (done == 1) {
        _state = State::OPEN;
        return;
    }
    // Wanting to read or write is the normal pause between flights: the state stays HANDSHAKE and
    // the next receive carries on.
    const int code = SSL_get_error(_ssl, done);
    if (code != SSL_ERROR_WANT_READ && code != SSL_ERROR_WANT_WRITE)
        failWith("the TLS handshake failed", code);
}

TlsClientSession::State TlsClientSession::receive(const unsigned char* bytes, size_t length, std::string& plain)
{
    if (_state == State::FAILED || _state == State::CLOSED || !_ssl)
        return _state;
    if (length > 0 && BIO_write(_in, bytes, static_cast<int>(length)) != static_cast<int>(length)) {
        failWith("the TLS bytes received cannot be kept", 0);
        return _state;
    }
    if (_state == State::HANDSHAKE)
        advanceHandshake();
    // What follows the handshake in the same bytes is read too.
    while (_state == State::OPEN) {
        unsigned char piece[16384];
        // SSL_get_error also looks at the error queue, so a stale entry could turn a plain wait
        // for input into a failure.
        ERR_clear_error();
        const int got = SSL_read(_ssl, piece, sizeof(piece));
        if (got > 0) {
            plain.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(got));
            continue;
        }
        const int code = SSL_get_error(_ssl, got);
        // No complete record is left; the bytes of a partial one stay buffered until the next
        // receive completes it.
        if (code == SSL_ERROR_WANT_READ)
            break;
        if (code == SSL_ERROR_ZERO_RETURN)
            _state = State::CLOSED;
        else
            failWith("a TLS record from the server cannot be read", code);
    }
    return _state;
}

bool TlsClientSession::send(const unsigned char* bytes, size_t length)
{
    // Nothing is kept for later: bytes offered before OPEN are refused, and the caller has to
    // offer them again.
    if (_state != State::OPEN)
        return false;
    if (length == 0)
        return true;
    ERR_clear_error();
    // Written to memory, the whole record goes at once.
    const int written = SSL_write(_ssl, bytes, static_cast<int>(length));
    if (written != static_cast<int>(length)) {
        failWith("the TLS session cannot send", SSL_get_error(_ssl, written));
        return false;
    }
    return true;
}

bool TlsClientSession::hasOutgoing() const
{
    return _out && BIO_ctrl_pending(_out) > 0;
}

// Replaces out, unlike receive, which appends to plain. The state is not looked at, so an alert
// written by a failed handshake can still be fetched and sent.
bool TlsClientSession::takeOutgoing(std::string& out)
{
    out.clear();
    if (!_out)
        return false;
    const size_t waiting = BIO_ctrl_pending(_out);
    if (waiting == 0)
        return false;
    out.resize(waiting);
    const int read = BIO_read(_out, &out[0], static_cast<int>(waiting));
    out.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return !out.empty();
}

} // namespace kite
