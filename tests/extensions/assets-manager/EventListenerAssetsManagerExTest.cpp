/*
 * Checks that an assets-manager listener is tied to one manager by a name made from the manager's
 * address. The first test registers two listeners on one dispatcher, sends an event under the
 * first manager's name and reads its fields back inside the delivered pointer. It then sends a
 * plain custom event under the same name and clones a listener. The second test covers listeners
 * that lack a callback or a manager. Both clear the autorelease pool at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kite/base/AutoreleasePool.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/extensions/assets-manager/EventAssetsManagerEx.h"
#include "kite/extensions/assets-manager/EventListenerAssetsManagerEx.h"

using kite::extension::AssetsManagerEx;
using kite::extension::EventAssetsManagerEx;
using kite::extension::EventListenerAssetsManagerEx;

namespace {

// Stand-ins for two managers: only their addresses are used.
int g_first;
int g_second;
// The pointers may be compared and turned into names, but dereferencing one would read an int as a
// manager.
AssetsManagerEx* first() { return reinterpret_cast<AssetsManagerEx*>(&g_first); }
AssetsManagerEx* second() { return reinterpret_cast<AssetsManagerEx*>(&g_second); }

} // namespace

TEST(EventListenerAssetsManagerExTest, ListenersHearOnlyTheirOwnManager)
{
    auto* dispatcher = new kite::EventDispatcher();
    dispatcher->setEnabled(true);
    std::vector<std::pair<int, EventAssetsManagerEx*>> heard;
    // The number tells which listener ran, so a delivery to the wrong one shows up as an
    // additional entry or as a 2.
    auto* a = EventListenerAssetsManagerEx::create(first(), [&heard](EventAssetsManagerEx* e) { heard.emplace_back(1, e); });
    auto* b = EventListenerAssetsManagerEx::create(second(), [&heard](EventAssetsManagerEx* e) { heard.emplace_back(2, e); });
    ASSERT_TRUE(a && b);
    dispatcher->addEventListenerWithFixedPriority(a, 1);
    dispatcher->addEventListenerWithFixedPriority(b, 1);

    const std::string name = EventListenerAssetsManagerEx::listenerIdFor(first());
    // Searching backwards from position 0 can match at index 0 alone, which makes this a prefix
    // test.
    EXPECT_EQ(name.rfind("__kt_assets_manager_0x", 0), 0u);
    EXPECT_NE(name, EventListenerAssetsManagerEx::listenerIdFor(second()));
    // The values all differ, so two swapped constructor arguments would fail a getter check below.
    EventAssetsManagerEx event(name, first(), EventAssetsManagerEx::EventCode::ERROR_UPDATING, 12.5f, 40.0f,
                               "img/a.png", "Unable to download file", 22, 3);
    dispatcher->dispatchEvent(&event);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, 1);
    const EventAssetsManagerEx* got = heard[0].second;
    EXPECT_EQ(got->getEventCode(), EventAssetsManagerEx::EventCode::ERROR_UPDATING);
    EXPECT_EQ(got->getAssetsManagerEx(), first());
    EXPECT_EQ(got->getAssetId(), "img/a.png");
    EXPECT_EQ(got->getMessage(), "Unable to download file");
    EXPECT_EQ(got->getCURLECode(), 22);
    EXPECT_EQ(got->getCURLMCode(), 3);
    EXPECT_FLOAT_EQ(got->getPercent(), 12.5f);
    EXPECT_FLOAT_EQ(got->getPercentByFile(), 40.0f);

    // A plain custom event under the same name reaches the callback as null.
    kite::EventCustom plain(name);
    dispatcher->dispatchEvent(&plain);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].second, nullptr);

    // A clone listens to the same manager.
    auto* copy = a->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->checkAvailable());
    dispatcher->release();
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(EventListenerAssetsManagerExTest, ListenerWithoutCallbackOrManagerIsNotAvailable)
{
    auto* noCallback = EventListenerAssetsManagerEx::create(first(), nullptr);
    auto* noManager = EventListenerAssetsManagerEx::create(nullptr, [](EventAssetsManagerEx*) {});
    ASSERT_TRUE(noCallback && noManager);
    // Creation succeeds even with a part missing; the lack is reported by checkAvailable instead
    // of a null result.
    EXPECT_FALSE(noCallback->checkAvailable());
    EXPECT_FALSE(noManager->checkAvailable());
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
}
