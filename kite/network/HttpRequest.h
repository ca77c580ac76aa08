/*
 * Holds what the caller fills in before HttpClient::sendImmediate. The request thread then reads
 * the URL, headers and body without a lock, so the request must stay unchanged until its callback
 * has run. If both a callback function and a target with selector are set, the client calls only
 * the function.
 */
#pragma once
// One request of the HTTP client: method, URL, body, headers and where the
// response goes. The request holds one reference to a non-null callback target.

#include <functional>
#include <string>
#include <vector>

#include "kite/base/Ref.h"

namespace kite {
namespace network {

class HttpClient;
class HttpResponse;

typedef void (Ref::*SEL_HttpResponse)(HttpClient* client, HttpResponse* response);
// Takes Class::method of a class derived from Ref; the cast turns its member pointer into one that
// can be called through a Ref pointer.
#define httpresponse_selector(_SELECTOR) (kite::network::SEL_HttpResponse)(&_SELECTOR)

class HttpRequest : public Ref
{
public:
    enum class Type
    {
        GET,
        POST,
        PUT,
        DELETE,
        // The type at construction; the client sends it with an empty method text.
        UNKNOWN,
    };

    typedef std::function<void(HttpClient*, HttpResponse*)> ktHttpRequestCallback;

    HttpRequest();
    ~HttpRequest() override;

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    void setUrl(const std::string& url) { _url = url; }
    // Points into the request's own string, so it holds only until the next setUrl or the
    // request's end.
    const char* getUrl() const { return _url.c_str(); }

    // Copies the bytes, so the caller's buffer may go afterwards; a length of 0 clears the body.
    void setRequestData(const char* buffer, size_t length) { _requestData.assign(buffer, buffer + length); }
    char* getRequestData() { return _requestData.empty() ? nullptr : _requestData.data(); }
    ssize_t getRequestDataSize() const { return static_cast<ssize_t>(_requestData.size()); }

    void setTag(const std::string& tag) { _tag = tag; }
    const char* getTag() const { return _tag.c_str(); }

    // Kept as a bare pointer: the request neither retains nor frees it.
    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

    // Keeps one reference to target (released when replaced or destroyed).
    void setResponseCallback(Ref* target, SEL_HttpResponse selector);
    void setResponseCallback(const ktHttpRequestCallback& callback) { _callback = callback; }
    Ref* getTarget() const { return _pTarget; }
    SEL_HttpResponse getSelector() const { return _pSelector; }
    const ktHttpRequestCallback& getCallback() const { return _callback; }

    // Lines "Name: value".
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

private:
    Type _requestType;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    Ref* _pTarget;
    SEL_HttpResponse _pSelector;
    ktHttpRequestCallback _callback;
    void* _userData;
    std::vector<std::string> _headers;
};

} // namespace network
} // namespace kite
