#pragma once
// The answer to one HttpRequest, which it retains: status, header text, body,
// or the error text of a failed exchange (code -1).

#include <cstdint>
#include <string>
#include <vector>

#include "kite/base/Ref.h"
#include "kite/network/HttpRequest.h"

namespace kite {
namespace network {

class HttpResponse : public Ref
{
public:
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return _pHttpRequest; }
    bool isSucceed() const { return _succeed; }
    std::vector<char>* getResponseData() { return &_responseData; }
    // "HTTP/1.1 <code> <reason>" then one "Name: value" line a field,
    // joined by newlines, without a final one.
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    int64_t getResponseCode() const { return _responseCode; }
    const char* getErrorBuffer() const { return _errorBuffer.c_str(); }
    const std::string& getResponseDataString() const { return _responseDataString; }

    void setSucceed(bool value) { _succeed = value; }
    void setResponseData(const std::vector<char>& data) { _responseData = data; }
    void setResponseHeader(const std::vector<char>& header) { _responseHeader = header; }
    void setResponseCode(int64_t value) { _responseCode = value; }
    void setErrorBuffer(const char* value) { _errorBuffer = value ? value : ""; }

private:
    HttpRequest* _pHttpRequest;
    bool _succeed;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    int64_t _responseCode;
    std::string _errorBuffer;
    std::string _responseDataString;
};

} // namespace network
} // namespace kite
