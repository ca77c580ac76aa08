// The filter factory and its armatures: a registry of its own, filter
// armatures with filtered image displays (rotated trimmed regions drawn
// upright), one filter set on every display of an armature and its child
// armatures and taken off again, drawn pixels, and a filter that stays
// alive as long as the armature hands it out.

#include "app/bones/engine/KiteArmatureNode.h"
#include "app/bones/engine/KiteFilterArmature.h"
#include "app/bones/engine/KiteFilterFactory.h"
#include "app/bones/engine/KiteSlot.h"
#include "app/bones/engine/KiteTextureAtlas.h"
#include "app/bones/data/TextureAtlasData.h"
#include "app/bones/data/TextureData.h"
#include "app/bones/parse/XMLDataParser.h"
#include "app/filters/FilteredSpriteWithOne.h"
#include "app/filters/GrayFilter.h"
#include "app/filters/SepiaFilter.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "tests/app/filters/FilterSupport.h"
#include "tests/support/LuaScriptFiles.h"

#include <memory>
#include <string>

namespace kite::extension {
namespace {

const std::string kFilterHero = KITE_TEST_DATA_DIR "/app/bones/hero/";

class KiteFilterFactoryTest : public FilterTestBase
{
protected:
    void TearDown() override
    {
        KiteFilterFactory::destroyInstance();
        bones::KiteFactory::destroyInstance();
        FilterTestBase::TearDown();
    }

    // The hero's skeleton with a second armature, "rider", whose slot
    // "mount" shows the hero as a child armature.
    void loadHeroAndRider(KiteFilterFactory& factory)
    {
        std::string xml = kite::test::LuaScriptFiles::readFile(kFilterHero + "skeleton.xml");
        const size_t end = xml.rfind("</bones>");
        ASSERT_NE(std::string::npos, end);
        xml.insert(end, "<armature name=\"rider\"><bone name=\"root\"><transform x=\"0\" y=\"0\" skX=\"0\" skY=\"0\" scX=\"1\" scY=\"1\"/></bone>"
                        "<skin name=\"\"><slot name=\"mount\" parent=\"root\" z=\"0\"><display name=\"hero\" type=\"armature\">"
                        "<transform x=\"0\" y=\"0\" skX=\"0\" skY=\"0\" scX=\"1\" scY=\"1\"/></display></slot></skin></armature>");
        bones::XMLDataParser parser;
        factory.addBonesData(parser.parseBonesDocument(xml.data(), xml.size(), 1.f));
        ASSERT_NE(nullptr, factory.loadTextureAtlas(kFilterHero + "texture.xml"));
    }

    static FilteredSpriteWithOne* display(bones::KiteArmature* armature, const char* slot)
    {
        bones::KiteSlot* s = armature->getKTSlot(slot);
        return s ? dynamic_cast<FilteredSpriteWithOne*>(s->getKTDisplay()) : nullptr;
    }

    // The node drawn with its origin at (24, 4) of a cleared 48 x 48 target;
    // the pixel at x 16 half-way up the hero's body, left of its arm.
    FilterPixel bodyPixel(Node* node)
    {
        node->setPosition(Vec2(24.f, 4.f));
        RenderTexture* target = RenderTexture::create(48, 48);
        target->beginWithClear(0, 0, 0, 0);
        node->visit();
        target->end();
        renderer->render();
        Image* image = target->newImage(true);
        const uint8_t* p = image->getData() + (24 * 48 + 16) * 4;
        FilterPixel out {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
        image->release();
        return out;
    }
};

TEST_F(KiteFilterFactoryTest, BuildsFilterArmaturesFromARegistryOfItsOwn)
{
    KiteFilterFactory* factory = KiteFilterFactory::getInstance();
    EXPECT_EQ(factory, KiteFilterFactory::getInstance());
    EXPECT_NE(static_cast<bones::KiteFactory*>(factory), bones::KiteFactory::getInstance());

    // Data of the engine factory is not this factory's.
    ASSERT_TRUE(bones::KiteFactory::getInstance()->loadData(kFilterHero + "skeleton.xml", kFilterHero + "texture.xml"));
    EXPECT_EQ(nullptr, factory->buildArmatureNode("hero", "", "", "hero", "hero"));
    ASSERT_TRUE(factory->loadData(kFilterHero + "skeleton.xml", kFilterHero + "texture.xml"));

    bones::KiteArmatureNode* node = factory->buildArmatureNode("hero", "", "", "hero", "hero");
    ASSERT_NE(nullptr, node);
    auto* armature = dynamic_cast<KiteFilterArmature*>(node->getArmature());
    ASSERT_NE(nullptr, armature);
    EXPECT_EQ(nullptr, armature->getFilter());
    EXPECT_NE(nullptr, display(armature, "body"));
    EXPECT_NE(nullptr, display(armature, "arm"));
    // The one-name form of the engine factory builds the same kind.
    bones::KiteArmatureNode* plain = factory->buildArmatureNode("hero");
    ASSERT_NE(nullptr, plain);
    EXPECT_NE(nullptr, dynamic_cast<KiteFilterArmature*>(plain->getArmature()));

    KiteFilterFactory::destroyInstance();
    EXPECT_TRUE(KiteFilterFactory::getInstance()->bonesDataMap.empty());
    // The engine factory kept its own.
    EXPECT_TRUE(bones::KiteFactory::getInstance()->hasBones("hero"));
}

TEST_F(KiteFilterFactoryTest, AFilterReachesChildArmaturesAndComesOffAgain)
{
    KiteFilterFactory factory;
    loadHeroAndRider(factory);
    std::unique_ptr<bones::KiteArmature> rider(factory.buildArmature("rider"));
    ASSERT_NE(nullptr, rider);
    auto* riderFilter = dynamic_cast<KiteFilterArmature*>(rider.get());
    ASSERT_NE(nullptr, riderFilter);
    auto* child = dynamic_cast<KiteFilterArmature*>(rider->getSlot("mount")->getChildArmature());
    ASSERT_NE(nullptr, child);
    FilteredSpriteWithOne* body = display(child, "body");
    ASSERT_NE(nullptr, body);

    GrayFilter* gray = GrayFilter::create();
    riderFilter->setFilter(gray);
    EXPECT_EQ(gray, child->getFilter());
    EXPECT_EQ(gray, body->getFilter());
    EXPECT_EQ(gray->getGLProgramState(), body->getGLProgramState());
    EXPECT_EQ(gray, display(child, "arm")->getFilter());

    riderFilter->clearFilter();
    EXPECT_EQ(nullptr, body->getFilter());
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP), body->getGLProgram());
    EXPECT_EQ(gray, riderFilter->getFilter()); // the filter last set

    // An image display of another class, put there by the game, is skipped.
    auto* own = Sprite::createWithTexture(texture);
    GLProgramState* ownState = own->getGLProgramState();
    child->getKTSlot("arm")->setDisplayImage(own, true);
    riderFilter->setFilter(gray);
    EXPECT_EQ(ownState, own->getGLProgramState());
    EXPECT_EQ(gray, body->getFilter());
}

TEST_F(KiteFilterFactoryTest, AFilteredArmatureDrawsThroughItsFilter)
{
    KiteFilterFactory factory;
    ASSERT_TRUE(factory.loadData(kFilterHero + "skeleton.xml", kFilterHero + "texture.xml"));
    bones::KiteArmatureNode* node = factory.buildArmatureNode("hero", "", "", "hero", "hero");
    ASSERT_NE(nullptr, node);
    auto* armature = static_cast<KiteFilterArmature*>(node->getArmature());
    const FilterPixel green {40 / 255.f, 200 / 255.f, 90 / 255.f, 1.f}; // the hero's body
    const FilterPixel before = bodyPixel(node);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(green[c], before[c], 0.01f) << c;

    armature->setFilter(GrayFilter::create());
    const float g = green[0] * 0.299f + green[1] * 0.587f + green[2] * 0.114f;
    const FilterPixel grey = bodyPixel(node);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(g, grey[c], 0.01f) << c;

    armature->clearFilter();
    const FilterPixel after = bodyPixel(node);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(green[c], after[c], 0.01f) << c;
}

TEST_F(KiteFilterFactoryTest, GetFilterNeverHandsOutAReleasedFilter)
{
    KiteFilterFactory factory;
    ASSERT_TRUE(factory.loadData(kFilterHero + "skeleton.xml", kFilterHero + "texture.xml"));
    auto armature = std::unique_ptr<bones::KiteArmature>(factory.buildArmature("hero"));
    auto* filtered = static_cast<KiteFilterArmature*>(armature.get());

    // The displays let their references go on clearFilter and the creator's
    // autorelease ran out: the armature still holds the filter it gives.
    GrayFilter* first = GrayFilter::create(0.2f, 0.3f, 0.4f, 0.1f);
    filtered->setFilter(first);
    PoolManager::getInstance()->getCurrentPool()->clear();
    filtered->clearFilter();
    ASSERT_EQ(first, filtered->getFilter());
    EXPECT_EQ(1u, first->getReferenceCount());
    EXPECT_FLOAT_EQ(0.3f, static_cast<GrayFilter*>(filtered->getFilter())->getWeights().g);

    // A new filter lets the old one go; the armature's end lets the last go.
    first->retain();
    SepiaFilter* second = SepiaFilter::create();
    filtered->setFilter(second);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(1u, first->getReferenceCount());
    first->release();
    second->retain();
    const unsigned int held = second->getReferenceCount();
    armature.reset();
    EXPECT_EQ(held - 3u, second->getReferenceCount()); // the armature's and its two displays'
    second->release();

    // An armature without displays holds its filter too.
    std::unique_ptr<bones::KiteArmature> bare(factory.buildArmature("hero", "no such skin", "", "hero", ""));
    ASSERT_NE(nullptr, bare);
    static_cast<KiteFilterArmature*>(bare.get())->setFilter(GrayFilter::create());
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(1u, static_cast<KiteFilterArmature*>(bare.get())->getFilter()->getReferenceCount());
}

TEST_F(KiteFilterFactoryTest, RotatedTrimmedRegionsAreDrawnUpright)
{
    KiteFilterFactory factory;
    auto* atlasData = new bones::TextureAtlasData();
    atlasData->name = "cuts";
    atlasData->imagePath = kFilterHero + "texture.png";
    auto addTexture = [atlasData](const char* name, bool rotated, bool trimmed) {
        auto* data = new bones::TextureData();
        data->name = name;
        data->region.width = 40.f;
        data->region.height = 24.f;
        data->rotated = rotated;
        if (trimmed) {
            data->frame = new bones::Rectangle();
            data->frame->width = 24.f;
            data->frame->height = 40.f;
        }
        atlasData->textureDataList.push_back(data);
    };
    addTexture("turned-trimmed", true, true);
    addTexture("turned", true, false);
    auto* atlas = new bones::KiteTextureAtlas(atlasData);
    factory.addTextureAtlas(atlas);

    auto* upright = static_cast<FilteredSpriteWithOne*>(static_cast<Node*>(factory.getTextureDisplay("turned-trimmed", "cuts")));
    ASSERT_NE(nullptr, upright);
    EXPECT_NE(atlas->getTexture(), upright->getTexture()); // its own upright copy
    EXPECT_FLOAT_EQ(24.f, upright->getContentSize().width);
    EXPECT_FLOAT_EQ(40.f, upright->getContentSize().height);
    EXPECT_FALSE(upright->isTextureRectRotated());
    upright->release();

    auto* stored = static_cast<FilteredSpriteWithOne*>(static_cast<Node*>(factory.getTextureDisplay("turned", "cuts")));
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(atlas->getTexture(), stored->getTexture());
    EXPECT_TRUE(stored->getTextureRect().equals(Rect(0.f, 0.f, 24.f, 40.f)));
    EXPECT_FALSE(stored->isTextureRectRotated());
    stored->release();
}

} // namespace
} // namespace kite::extension
