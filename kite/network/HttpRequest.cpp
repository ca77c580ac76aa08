/*
 * Keeps the callback target alive for as long as the request names it.
 */
#include "kite/network/HttpRequest.h"

namespace kite {
namespace network {

HttpRequest::HttpRequest()
    : _requestType(Type::UNKNOWN)
    , _pTarget(nullptr)
    , _pSelector(nullptr)
    , _userData(nullptr)
{
}

HttpRequest::~HttpRequest()
{
    if (_pTarget)
        _pTarget->release();
}

void HttpRequest::setResponseCallback(Ref* target, SEL_HttpResponse selector)
{
    // Retained before the old target is released, so setting the same target again cannot drop its
    // last reference in between.
    if (target)
        target->retain();
    if (_pTarget)
        _pTarget->release();
    _pTarget = target;
    _pSelector = selector;
}

} // namespace network
} // namespace kite
