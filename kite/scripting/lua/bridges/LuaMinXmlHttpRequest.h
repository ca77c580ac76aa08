#pragma once
// The native side of the script class "kt.XMLHttpRequest": a small
// XMLHttpRequest on the engine's HTTP client. Ready states 0 (unsent),
// 1 (opened) and 4 (done); the script handler of type 30 is told once per
// reply, on the main thread.

#include <cstdint>
#include <map>
#include <string>

#include "kite/base/Ref.h"

namespace kite {
namespace network {
class HttpClient;
class HttpRequest;
class HttpResponse;
} // namespace network

class LuaMinXmlHttpRequest : public Ref
{
public:
    enum class ResponseType : int32_t
    {
        STRING = 0,
        ARRAY_BUFFER = 1,
        BLOB = 2,
        DOCUMENT = 3,
        JSON = 4,
    };

    static const int32_t UNSENT = 0;
    static const int32_t OPENED = 1;
    static const int32_t DONE = 4;

    LuaMinXmlHttpRequest();
    ~LuaMinXmlHttpRequest() override;

    void open(const std::string& method, const std::string& url, bool async);
    // Joins a repeated name's values with a comma.
    void setRequestHeader(const char* field, const char* value);
    // Takes the body (data non-null) only for the methods that carry one.
    // Before any open nothing is sent: the reply handling of a failed
    // exchange follows on a later frame.
    void send(const char* data, size_t length);
    // Drops the reply of every exchange sent so far.
    void abort();

    // Response headers in name order: "Name: value\n" each.
    std::string getAllResponseHeaders() const;
    // Null when there is no such header.
    const std::string* getResponseHeader(const std::string& name) const;
    std::map<std::string, std::string> getHttpHeader() const { return _httpHeader; }

    const std::string& getUrl() const { return _url; }
    const std::string& getMethod() const { return _meth; }
    const std::string& getResponseData() const { return _data; }
    size_t getDataSize() const { return _dataSize; }
    int32_t getReadyState() const { return _readyState; }
    int32_t getStatus() const { return _status; }
    const std::string& getStatusText() const { return _statusText; }
    int32_t getResponseType() const { return _responseType; }
    void setResponseType(int32_t type) { _responseType = type; }
    uint32_t getTimeout() const { return _timeout; }
    void setTimeout(uint32_t timeout) { _timeout = timeout; }
    bool getWithCredentialsValue() const { return _withCredentialsValue; }
    void setWithCredentialsValue(bool value) { _withCredentialsValue = value; }
    bool isErrorFlag() const { return _errorFlag; }
    bool isAborted() const { return _isAborted; }
    network::HttpRequest* getHttpRequest() const { return _httpRequest; }

    void _setHttpRequestHeader();
    void _sendRequest();
    void _gotHeader(std::string header);

private:
    void handleResponse(network::HttpClient* client, network::HttpResponse* response, uint64_t serial);
    void refuseSendBeforeOpen();
    bool isReplyDropped(uint64_t serial) const;
    void markExchangeFailed();
    // Calls the script handler of the ready-state change, if any.
    void tellHandler();

    std::string _url;
    std::string _meth;
    std::string _data;
    size_t _dataSize;
    int32_t _readyState;
    int32_t _status;
    std::string _statusText;
    int32_t _responseType;
    uint32_t _timeout;
    bool _isAsync;
    network::HttpRequest* _httpRequest;
    bool _withCredentialsValue;
    std::map<std::string, std::string> _httpHeader;
    std::map<std::string, std::string> _requestHeader;
    bool _errorFlag;
    bool _isAborted;
    bool _opened;
    // Exchanges are numbered as they are sent; abort drops the replies of
    // every one numbered up to the last sent, also after a later open.
    uint64_t _sentSerial;
    uint64_t _abortedSerial;
};

} // namespace kite
