/*
 * Tests how IMEDispatcher tracks its registered delegates and the single one attached to the
 * keyboard. Typed text and deletes go to the attached delegate, while keyboard notices go to all
 * registered ones, newest first. Delegates register when constructed and leave when destroyed, so
 * creating a recorder is enough to take part. Recorders share one log, and comparing it whole
 * checks both which calls came and their order across delegates. The dispatcher is shared by all
 * tests, so each must end with nothing attached. Several tests destroy or create delegates inside
 * a callback to check that the dispatcher copes with its list changing under it.
 */
#include "kite/base/IMEDispatcher.h"
#include "kite/base/Types.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace kite;

namespace {

typedef std::vector<std::string> Log;

// A text field stand-in that records every call it gets into a shared log as
// "<name>:<call>", and lets a test hook one handler.
class IMEDispatcherRecorder : public IMEDelegate
{
public:
    // The log is kept by reference and must outlive the recorder. The two flags are the answers
    // given when the dispatcher asks whether it may attach or detach.
    IMEDispatcherRecorder(Log& log, std::string name, bool canAttach = true, bool canDetach = true)
        : _log(log)
        , _name(std::move(name))
        , _canAttach(canAttach)
        , _canDetach(canDetach)
    {}

    std::string text;
    // Kept only to compare addresses. It points at the caller's own record, so it must not be read
    // once that record is gone.
    const IMEKeyboardNotificationInfo* lastInfo = nullptr;
    // Hooks run inside the dispatcher's call, which lets a test change the set of delegates in the
    // middle of a switch or a notice.
    std::function<void()> onDidDetach;
    std::function<void()> onWillShow;

    void setCanAttach(bool value) { _canAttach = value; }
    void setCanDetach(bool value) { _canDetach = value; }
    const std::string& baseContentText() { return IMEDelegate::getContentText(); }

protected:
    bool canAttachWithIME() override { return _canAttach; }
    bool canDetachWithIME() override { return _canDetach; }
    void didAttachWithIME() override { record("didAttach"); }
    void didDetachWithIME() override
    {
        // Logged before the hook runs, so the entry precedes anything the hook causes.
        record("didDetach");
        if (onDidDetach)
            onDidDetach();
    }
    void insertText(const char* t, size_t length) override
    {
        record("insert");
        // Appending by length keeps zero bytes and needs no terminator.
        text.append(t, length);
    }
    void deleteBackward() override { record("delete"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override
    {
        notice("willShow", info);
        if (onWillShow)
            onWillShow();
    }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { notice("didShow", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { notice("willHide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { notice("didHide", info); }

private:
    void record(const char* what) { _log.push_back(_name + ":" + what); }
    void notice(const char* what, IMEKeyboardNotificationInfo& info)
    {
        record(what);
        lastInfo = &info;
    }

    Log& _log;
    std::string _name;
    bool _canAttach;
    bool _canDetach;
};

// A delegate with every base behaviour.
class PlainDelegate : public IMEDelegate
{
public:
    // Returns the reference unchanged, so a test can compare its address with that of the shared
    // empty string.
    const std::string& contentText() { return getContentText(); }
};

// Storage for one Recorder that a test can destroy and refill in place, so the
// newborn delegate has exactly the dead one's address in every build.
class RecorderSlot
{
public:
    // The byte array does not destroy the object built in it. Without this, a recorder still alive
    // would stay registered after its storage is gone.
    ~RecorderSlot() { destroy(); }

    IMEDispatcherRecorder* make(Log& log, const std::string& name)
    {
        // The old recorder must end, and so leave the dispatcher, before a new one registers at
        // the same address.
        destroy();
        _live = new (&_storage) IMEDispatcherRecorder(log, name);
        return _live;
    }

    void destroy()
    {
        if (_live)
            _live->~IMEDispatcherRecorder();
        // Cleared so that a later make() or the slot's destructor does not destroy the same
        // recorder twice.
        _live = nullptr;
    }

private:
    // A plain byte array may be aligned for single bytes only, so the recorder's alignment is
    // asked for explicitly.
    alignas(IMEDispatcherRecorder) unsigned char _storage[sizeof(IMEDispatcherRecorder)];
    IMEDispatcherRecorder* _live = nullptr;
};

class IMEDispatcherTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body.
    void SetUp() override
    {
        // Each test starts with the keyboard free; a delegate left attached by
        // another test would change every attach result here.
        ASSERT_FALSE(ime()->isAnyDelegateAttachedWithIME());
    }

    // Checked here as well, so that a leftover is reported against the test that caused it. The
    // body's local recorders are already destroyed by now.
    void TearDown() override { EXPECT_FALSE(ime()->isAnyDelegateAttachedWithIME()); }

    static IMEDispatcher* ime() { return IMEDispatcher::sharedDispatcher(); }

    // As a fixture member it outlives the recorders local to a test body, and it starts empty
    // because googletest builds a new fixture for each test.
    Log log;
};

TEST_F(IMEDispatcherTest, SharedDispatcherIsOneInstance)
{
    EXPECT_NE(ime(), nullptr);
    EXPECT_EQ(ime(), IMEDispatcher::sharedDispatcher());
}

TEST_F(IMEDispatcherTest, BaseDelegateNeverAttachesAndHasEmptyText)
{
    PlainDelegate plain;
    EXPECT_FALSE(plain.attachWithIME());
    EXPECT_FALSE(ime()->isAnyDelegateAttachedWithIME());
    EXPECT_FALSE(plain.detachWithIME());
    // The address is compared because the base class returns a reference to the shared empty
    // string itself.
    EXPECT_EQ(&plain.contentText(), &STD_STRING_EMPTY);
}

TEST_F(IMEDispatcherTest, SwitchingFieldsDetachesTheOldOneFirst)
{
    IMEDispatcherRecorder first(log, "A");
    IMEDispatcherRecorder second(log, "B");

    ASSERT_TRUE(first.attachWithIME());
    ASSERT_TRUE(second.attachWithIME());
    EXPECT_EQ(log, (Log {"A:didAttach", "A:didDetach", "B:didAttach"}));

    // Text now goes to the second field only.
    ime()->dispatchInsertText("x", 1);
    EXPECT_EQ(first.text, "");
    EXPECT_EQ(second.text, "x");

    EXPECT_TRUE(second.detachWithIME());
}

TEST_F(IMEDispatcherTest, ReattachingTheAttachedDelegateDetachesThenAttaches)
{
    IMEDispatcherRecorder field(log, "A");
    ASSERT_TRUE(field.attachWithIME());
    // The same delegate is both the old and the new one here, and still goes through the full
    // detach and attach.
    ASSERT_TRUE(field.attachWithIME());
    EXPECT_EQ(log, (Log {"A:didAttach", "A:didDetach", "A:didAttach"}));
    EXPECT_TRUE(field.detachWithIME());
}

TEST_F(IMEDispatcherTest, RefusedAttachKeepsTheCurrentDelegate)
{
    struct Case
    {
        bool oldCanDetach;
        bool newCanAttach;
        bool attached;
    };
    // The switch needs consent from both sides. In the third row the current delegate would let
    // go, yet it logs no didDetach, so the new one's refusal counts before the old one is told
    // anything.
    const Case cases[] = {
        {true, true, true},
        {false, true, false},
        {true, false, false},
        {false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "old can detach " << c.oldCanDetach << ", new can attach "
                                        << c.newCanAttach);
        log.clear();
        IMEDispatcherRecorder current(log, "A", true, c.oldCanDetach);
        IMEDispatcherRecorder next(log, "B", c.newCanAttach, true);
        ASSERT_TRUE(current.attachWithIME());

        EXPECT_EQ(next.attachWithIME(), c.attached);
        // The delete key acts as a probe: whichever delegate logs it is the attached one.
        ime()->dispatchDeleteBackward();
        if (c.attached) {
            EXPECT_EQ(log, (Log {"A:didAttach", "A:didDetach", "B:didAttach", "B:delete"}));
            EXPECT_TRUE(next.detachWithIME());
        } else {
            // Nothing changed: the current one still gets the keys.
            EXPECT_EQ(log, (Log {"A:didAttach", "A:delete"}));
            // Consent is given back so that the delegate can be detached before the next row.
            current.setCanDetach(true);
            EXPECT_TRUE(current.detachWithIME());
        }
    }
}

TEST_F(IMEDispatcherTest, AttachWithoutCurrentDelegateNeedsCanAttach)
{
    IMEDispatcherRecorder shy(log, "A", false, true);
    EXPECT_FALSE(shy.attachWithIME());
    EXPECT_FALSE(ime()->isAnyDelegateAttachedWithIME());

    shy.setCanAttach(true);
    EXPECT_TRUE(shy.attachWithIME());
    EXPECT_TRUE(ime()->isAnyDelegateAttachedWithIME());
    EXPECT_TRUE(shy.detachWithIME());
    EXPECT_EQ(log, (Log {"A:didAttach", "A:didDetach"}));
}

TEST_F(IMEDispatcherTest, AttachRefusesNullAndUnregisteredDelegates)
{
    EXPECT_FALSE(ime()->attachDelegateWithIME(nullptr));

    IMEDispatcherRecorder field(log, "A");
    // The recorder registered itself on construction, so it has to be removed by hand to test an
    // unregistered one.
    ime()->removeDelegate(&field);
    EXPECT_FALSE(field.attachWithIME());
    EXPECT_TRUE(log.empty());

    // Registering again makes it attachable; a second registration is ignored.
    ime()->addDelegate(&field);
    ime()->addDelegate(&field);
    ime()->addDelegate(nullptr);
    IMEKeyboardNotificationInfo info;
    // Notices go to each registration, so a second entry for the same delegate would log didHide
    // twice.
    ime()->dispatchKeyboardDidHide(info);
    EXPECT_EQ(log, (Log {"A:didHide"}));
    EXPECT_TRUE(field.attachWithIME());
    EXPECT_TRUE(field.detachWithIME());
}

TEST_F(IMEDispatcherTest, DetachRules)
{
    IMEDispatcherRecorder attached(log, "A", true, false);
    IMEDispatcherRecorder other(log, "B");
    ASSERT_TRUE(attached.attachWithIME());
    log.clear();

    // Null, a delegate that is not attached and one that refuses are all turned down, and the
    // empty log shows that no didDetach was sent.
    EXPECT_FALSE(ime()->detachDelegateWithIME(nullptr));
    EXPECT_FALSE(other.detachWithIME()); // not the attached one
    EXPECT_FALSE(attached.detachWithIME()); // refuses
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(ime()->isAnyDelegateAttachedWithIME());

    attached.setCanDetach(true);
    EXPECT_TRUE(attached.detachWithIME());
    EXPECT_EQ(log, (Log {"A:didDetach"}));
    EXPECT_FALSE(ime()->isAnyDelegateAttachedWithIME());
    EXPECT_FALSE(attached.detachWithIME()); // no longer attached
}

TEST_F(IMEDispatcherTest, DestroyedAttachedDelegateLeavesNoneAttached)
{
    IMEDispatcherRecorder survivor(log, "B");
    {
        // The scope ends while this one is attached. When the base class is being destroyed the
        // recorder's overrides are already gone, so a didDetach sent then could not reach them.
        IMEDispatcherRecorder doomed(log, "A");
        ASSERT_TRUE(doomed.attachWithIME());
    }
    EXPECT_EQ(log, (Log {"A:didAttach"})); // no didDetach on destruction
    EXPECT_FALSE(ime()->isAnyDelegateAttachedWithIME());

    // Keys go nowhere, and the next field attaches without a detach step.
    ime()->dispatchInsertText("a", 1);
    ime()->dispatchDeleteBackward();
    ASSERT_TRUE(survivor.attachWithIME());
    EXPECT_EQ(log, (Log {"A:didAttach", "B:didAttach"}));
    EXPECT_TRUE(survivor.detachWithIME());
}

TEST_F(IMEDispatcherTest, InsertTextPassesExactBytesAndDropsEmptyText)
{
    IMEDispatcherRecorder field(log, "A");
    ASSERT_TRUE(field.attachWithIME());
    log.clear();

    ime()->dispatchInsertText(nullptr, 3);
    ime()->dispatchInsertText("ignored", 0);
    EXPECT_TRUE(log.empty());

    // Only |length| bytes count: no terminator needed, embedded bytes kept.
    const char bytes[] = {'\xe4', '\xbd', '\xa0', 'Z', 'Z'};
    // Three of the five bytes are passed, so the two Z's must not arrive. With the next three,
    // "a", zero and "b", the field holds 6 bytes.
    ime()->dispatchInsertText(bytes, 3);
    ime()->dispatchInsertText("a\0b", 3);
    // The literal is split because a hex escape takes in all hex digits that follow, so "\xa0a"
    // would be read as one oversized escape.
    EXPECT_EQ(field.text, std::string("\xe4\xbd\xa0"
                                      "a\0b",
                                      6));
    EXPECT_EQ(log, (Log {"A:insert", "A:insert"}));

    EXPECT_TRUE(field.detachWithIME());
}

TEST_F(IMEDispatcherTest, KeyboardNoticesReachEveryDelegateNewestFirst)
{
    IMEDispatcherRecorder oldest(log, "A");
    IMEDispatcherRecorder attached(log, "B");
    IMEDispatcherRecorder newest(log, "C");
    // The middle one is attached, so the order C, B, A shows that attachment does not affect the
    // order of notices.
    ASSERT_TRUE(attached.attachWithIME());
    log.clear();

    IMEKeyboardNotificationInfo info;
    info.begin = Rect(0, -216, 320, 216);
    info.end = Rect(0, 0, 320, 216);
    info.duration = 0.25f;

    typedef void (IMEDispatcher::*Dispatch)(IMEKeyboardNotificationInfo&);
    const struct
    {
        Dispatch dispatch;
        const char* call;
    } notices[] = {
        {&IMEDispatcher::dispatchKeyboardWillShow, "willShow"},
        {&IMEDispatcher::dispatchKeyboardDidShow, "didShow"},
        {&IMEDispatcher::dispatchKeyboardWillHide, "willHide"},
        {&IMEDispatcher::dispatchKeyboardDidHide, "didHide"},
    };
    for (const auto& n : notices) {
        SCOPED_TRACE(n.call);
        log.clear();
        (ime()->*n.dispatch)(info);
        const std::string call = n.call;
        EXPECT_EQ(log, (Log {"C:" + call, "B:" + call, "A:" + call}));
        // Each delegate sees the caller's record itself.
        EXPECT_EQ(oldest.lastInfo, &info);
        EXPECT_EQ(newest.lastInfo, &info);
    }
    EXPECT_TRUE(attached.detachWithIME());
}

TEST_F(IMEDispatcherTest, DelegatesMayDieOrBeBornDuringANotice)
{
    // The victim is registered before the killer, so with newest first the killer is called while
    // the victim is still waiting for its turn.
    IMEDispatcherRecorder* victim = new IMEDispatcherRecorder(log, "A");
    std::unique_ptr<IMEDispatcherRecorder> late;
    IMEDispatcherRecorder killer(log, "B");
    killer.onWillShow = [&] {
        delete victim;
        victim = nullptr;
        late.reset(new IMEDispatcherRecorder(log, "C"));
    };

    IMEKeyboardNotificationInfo info;
    ime()->dispatchKeyboardWillShow(info);
    // The destroyed one is skipped, the newborn one waits for the next notice.
    EXPECT_EQ(log, (Log {"B:willShow"}));

    log.clear();
    killer.onWillShow = nullptr;
    ime()->dispatchKeyboardWillShow(info);
    // C registered last, so it now comes before B.
    EXPECT_EQ(log, (Log {"C:willShow", "B:willShow"}));
}

TEST_F(IMEDispatcherTest, ADelegateBornAtADeadOnesAddressWaitsForTheNextNotice)
{
    // The newborn is built in the dead one's storage, so it has its address
    // in every build (an allocator may or may not hand the address out again).
    alignas(IMEDispatcherRecorder) unsigned char storage[sizeof(IMEDispatcherRecorder)];
    IMEDispatcherRecorder* victim = new (storage) IMEDispatcherRecorder(log, "A");
    IMEDispatcherRecorder killer(log, "B");
    killer.onWillShow = [&] {
        victim->~IMEDispatcherRecorder();
        victim = new (storage) IMEDispatcherRecorder(log, "C");
    };

    IMEKeyboardNotificationInfo info;
    ime()->dispatchKeyboardWillShow(info);
    EXPECT_EQ(log, (Log {"B:willShow"}));

    log.clear();
    killer.onWillShow = nullptr;
    ime()->dispatchKeyboardWillShow(info);
    EXPECT_EQ(log, (Log {"C:willShow", "B:willShow"}));
    // The array will not run the destructor, so this call takes the recorder off the dispatcher
    // before its storage disappears.
    victim->~IMEDispatcherRecorder();
}

TEST_F(IMEDispatcherTest, AttachFailsWhenTheNewDelegateDiesDuringTheSwitch)
{
    IMEDispatcherRecorder current(log, "A");
    IMEDispatcherRecorder* next = new IMEDispatcherRecorder(log, "B");
    // By the time this runs the old delegate has been detached but the new one is not yet
    // attached, so the switch must notice that its target has gone.
    current.onDidDetach = [&] { delete next; };
    ASSERT_TRUE(current.attachWithIME());

    // The object is deleted before its own member call returns, so attachWithIME must not touch
    // members after the switch.
    EXPECT_FALSE(next->attachWithIME());
    EXPECT_EQ(log, (Log {"A:didAttach", "A:didDetach"}));
    // The old delegate is not attached again when the switch fails.
    EXPECT_FALSE(ime()->isAnyDelegateAttachedWithIME());
    ime()->dispatchInsertText("x", 1); // must not reach the freed one
}

} // namespace

namespace {

TEST_F(IMEDispatcherTest, DelegateBornAtADeadOnesAddressDuringANoticeWaitsForTheNext)
{
    RecorderSlot slot;
    IMEDispatcherRecorder* victim = slot.make(log, "A");
    IMEDispatcherRecorder killer(log, "B");
    IMEDispatcherRecorder* late = nullptr;
    // The replacement takes the victim's exact address, so a dispatcher that recognised delegates
    // by pointer alone would pass this notice on to C.
    killer.onWillShow = [&] {
        slot.destroy();
        late = slot.make(log, "C");
    };

    IMEKeyboardNotificationInfo info;
    ime()->dispatchKeyboardWillShow(info);
    // The test means something only if both share one address, so this is asserted first. Casting
    // to void pointers compares addresses without reading the dead object.
    ASSERT_EQ(static_cast<void*>(late), static_cast<void*>(victim));
    EXPECT_EQ(log, (Log {"B:willShow"}));

    log.clear();
    killer.onWillShow = nullptr;
    ime()->dispatchKeyboardWillShow(info);
    EXPECT_EQ(log, (Log {"C:willShow", "B:willShow"}));
}

TEST_F(IMEDispatcherTest, AttachFailsWhenTheNewDelegateIsReplacedAtItsAddressDuringTheSwitch)
{
    IMEDispatcherRecorder current(log, "A");
    RecorderSlot slot;
    IMEDispatcherRecorder* next = slot.make(log, "B");
    IMEDispatcherRecorder* replacement = nullptr;
    // Destroys the delegate being attached and registers another at its address, so finding the
    // pointer in the list again is no proof that it is the same delegate.
    current.onDidDetach = [&] {
        slot.destroy();
        replacement = slot.make(log, "C");
    };
    ASSERT_TRUE(current.attachWithIME());

    // Called on the dispatcher and not through next, so no member function is running on the
    // recorder while its storage is reused.
    EXPECT_FALSE(ime()->attachDelegateWithIME(next));
    ASSERT_EQ(static_cast<void*>(replacement), static_cast<void*>(next));
    EXPECT_EQ(log, (Log {"A:didAttach", "A:didDetach"}));
    EXPECT_FALSE(ime()->isAnyDelegateAttachedWithIME());

    // The newborn one is an ordinary registered delegate.
    current.onDidDetach = nullptr;
    ASSERT_TRUE(replacement->attachWithIME());
    ime()->dispatchDeleteBackward();
    // C attaches without a second didDetach for A, which confirms that nothing was attached after
    // the failed switch.
    EXPECT_EQ(log, (Log {"A:didAttach", "A:didDetach", "C:didAttach", "C:delete"}));
    EXPECT_TRUE(replacement->detachWithIME());
}

} // namespace
