/*
 * Keeps the request alive as long as its response, so getHttpRequest stays valid inside the
 * callback.
 */
#include "kite/network/HttpResponse.h"

namespace kite {
namespace network {

HttpResponse::HttpResponse(HttpRequest* request)
    : _pHttpRequest(request)
    , _succeed(false)
    , _responseCode(0)
{
    if (_pHttpRequest)
        _pHttpRequest->retain();
}

HttpResponse::~HttpResponse()
{
    if (_pHttpRequest)
        _pHttpRequest->release();
}

} // namespace network
} // namespace kite
