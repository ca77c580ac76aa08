#include "kite/base/IMEDispatcher.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <list>
#include <vector>

#include "kite/base/Types.h"

namespace kite {

namespace {

// Set when the dispatcher is destroyed at exit, so delegates that die later
// (from other exit-time destructors) do not touch it. Constant-initialised and
// trivially destructible, so it is valid for the whole run.
std::atomic<bool> s_dispatcherGone {false};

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
    // A registration: the delegate (non-owning) and the serial it got when it
    // was added. A delegate born at a dead one's address gets a new serial, so
    // a pass that outlives a callback tells the two apart.
    struct Entry
    {
        IMEDelegate* delegate;
        uint64_t serial;
    };

    // The most recently added first.
    std::list<Entry> delegates;
    IMEDelegate* attached = nullptr;
    uint64_t nextSerial = 1;

    std::list<Entry>::iterator find(IMEDelegate* delegate)
    {
        return std::find_if(delegates.begin(), delegates.end(),
                            [delegate](const Entry& e) { return e.delegate == delegate; });
    }

    bool contains(IMEDelegate* delegate) { return find(delegate) != delegates.end(); }

    // 0 when the delegate is not registered.
    uint64_t serialOf(IMEDelegate* delegate)
    {
        auto it = find(delegate);
        return it == delegates.end() ? 0 : it->serial;
    }

    // Whether this very registration is still in the list.
    bool isRegistered(const Entry& entry)
    {
        return entry.serial != 0 && serialOf(entry.delegate) == entry.serial;
    }

    // Calls |notice| on every delegate, front to back. A delegate may create or
    // destroy delegates from its handler, so the pass walks a copy of the list and
    // skips registrations that ended meanwhile; delegates registered during the
    // pass are not told this time.
    template <typename Notice>
    void forEachDelegate(Notice notice)
    {
        const std::vector<Entry> snapshot(delegates.begin(), delegates.end());
        for (const Entry& entry : snapshot) {
            if (isRegistered(entry))
                notice(entry.delegate);
        }
    }
};

IMEDispatcher::IMEDispatcher()
    : _impl(new Impl)
{}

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
    _impl->delegates.push_front(Impl::Entry {delegate, _impl->nextSerial++});
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate)
{
    if (!delegate)
        return;
    auto it = _impl->find(delegate);
    if (it == _impl->delegates.end())
        return;
    if (_impl->attached == delegate)
        _impl->attached = nullptr;
    _impl->delegates.erase(it);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate)
{
    const Impl::Entry entry {delegate, _impl->serialOf(delegate)};
    if (!delegate || entry.serial == 0)
        return false;

    if (IMEDelegate* old = _impl->attached) {
        if (!old->canDetachWithIME() || !delegate->canAttachWithIME())
            return false;
        _impl->attached = nullptr;
        old->didDetachWithIME();
        // The old delegate's handler may have destroyed the new one (and another
        // may have been born at its address); never keep a pointer to one that is gone.
        if (!_impl->isRegistered(entry))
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
