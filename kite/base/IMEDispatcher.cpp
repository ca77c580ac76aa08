#include "base/IMEDispatcher.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <vector>

#include "base/Types.h"

namespace kite {

namespace {

// Set when the dispatcher is destroyed at exit, so delegates that die later
// (from other exit-time destructors) do not touch it. Constant-initialised and
// trivially destructible, so it is valid for the whole run.
std::atomic<bool> s_dispatcherGone{false};

} // namespace

// ---------------------------------------------------------------------------
// IMEDelegate

IMEDelegate::IMEDelegate()
{
    IMEDispatcher::sharedDispatcher()->addDelegate(this);
}

IMEDelegate::~IMEDelegate()
{
    if (!s_dispatcherGone.load())
        IMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool IMEDelegate::attachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool IMEDelegate::detachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

const std::string& IMEDelegate::getContentText()
{
    return STD_STRING_EMPTY;
}

// ---------------------------------------------------------------------------
// IMEDispatcher

struct IMEDispatcher::Impl
{
    // Non-owning; the most recently added first.
    std::list<IMEDelegate*> delegates;
    IMEDelegate* attached = nullptr;

    bool contains(IMEDelegate* delegate) const
    {
        return std::find(delegates.begin(), delegates.end(), delegate) != delegates.end();
    }

    // The copies walked by the passes under way (a handler may start another).
    std::vector<std::vector<IMEDelegate*>*> passes;

    // Blanks a removed delegate in every pass under way. Checking the list by
    // address instead would tell a delegate born meanwhile at a dead one's address.
    void forget(IMEDelegate* delegate)
    {
        for (std::vector<IMEDelegate*>* pass : passes)
            std::replace(pass->begin(), pass->end(), delegate, static_cast<IMEDelegate*>(nullptr));
    }

    // Calls |notice| on every delegate, front to back. A delegate may create or
    // destroy delegates from its handler, so the pass walks a copy of the list and
    // skips entries removed meanwhile; delegates created during the pass are not
    // told this time.
    template <typename Notice>
    void forEachDelegate(Notice notice)
    {
        std::vector<IMEDelegate*> snapshot(delegates.begin(), delegates.end());
        passes.push_back(&snapshot);
        struct Pass
        {
            std::vector<std::vector<IMEDelegate*>*>& passes;
            ~Pass() { passes.pop_back(); }
        } pass{passes};
        for (size_t i = 0; i < snapshot.size(); ++i) {
            if (snapshot[i])
                notice(snapshot[i]);
        }
    }
};

IMEDispatcher::IMEDispatcher() : _impl(new Impl) {}

IMEDispatcher::~IMEDispatcher()
{
    s_dispatcherGone.store(true);
    delete _impl;
    _impl = nullptr;
}

IMEDispatcher* IMEDispatcher::sharedDispatcher()
{
    // Function-local static: thread-safe one-time creation, destroyed at exit
    // after every delegate of static storage (each one completed its
    // construction after the dispatcher's).
    static IMEDispatcher instance;
    return &instance;
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate)
{
    if (!delegate || _impl->contains(delegate))
        return;
    _impl->delegates.push_front(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate)
{
    if (!delegate)
        return;
    auto it = std::find(_impl->delegates.begin(), _impl->delegates.end(), delegate);
    if (it == _impl->delegates.end())
        return;
    if (_impl->attached == delegate)
        _impl->attached = nullptr;
    _impl->delegates.erase(it);
    _impl->forget(delegate);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate)
{
    if (!delegate || !_impl->contains(delegate))
        return false;

    if (IMEDelegate* old = _impl->attached) {
        if (!old->canDetachWithIME() || !delegate->canAttachWithIME())
            return false;
        _impl->attached = nullptr;
        old->didDetachWithIME();
        // The old delegate's handler may have destroyed the new one; never keep
        // a pointer to a delegate that is gone.
        if (!_impl->contains(delegate))
            return false;
    } else if (!delegate->canAttachWithIME()) {
        return false;
    }

    _impl->attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate)
{
    if (!delegate || _impl->attached != delegate || !delegate->canDetachWithIME())
        return false;
    _impl->attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

bool IMEDispatcher::isAnyDelegateAttachedWithIME() const
{
    return _impl->attached != nullptr;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t length)
{
    if (!text || length == 0 || !_impl->attached)
        return;
    _impl->attached->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward()
{
    if (_impl->attached)
        _impl->attached->deleteBackward();
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    _impl->forEachDelegate([&info](IMEDelegate* d) { d->keyboardWillShow(info); });
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info)
{
    _impl->forEachDelegate([&info](IMEDelegate* d) { d->keyboardDidShow(info); });
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    _impl->forEachDelegate([&info](IMEDelegate* d) { d->keyboardWillHide(info); });
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info)
{
    _impl->forEachDelegate([&info](IMEDelegate* d) { d->keyboardDidHide(info); });
}

} // namespace kite
