// The particle emitter: loading particle lists (and refusing bad ones,
// hostile embedded images and texture names that leave the resource
// folders), emission timing, duration, the two motion modes, the three
// position types, reset and removal when finished.

#include "kite/2d/particles/ParticleSystem.h"

#include "kite/2d/particles/ParticleSystemQuad.h"
#include "tests/2d/particles/ParticleTestSupport.h"
#include "kite/base/Scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace kite;

namespace {

// Builds particle systems from small dictionaries, steps them by hand with chosen frame times and
// compares the resulting counters, particle data and quads with values worked out beforehand.
// Tests typically take the fixture's plain gravity list, override a few keys, load it and then
// call update directly; the removal test goes through the scheduler instead. Settings such as the
// position type are applied before the first update, because particles are born inside it. The
// texture tests also share the fixture's temporary folder and the global texture cache, so the
// file names and cache keys they use matter.
class ParticleSystemTest : public ParticleFixture
{
protected:
    ParticleSystemQuad* load(const ValueMap& list)
    {
        return ParticleSystemQuad::create(list);
    }

    // The centre of particle i's quad in world coordinates.
    static Vec2 worldCentre(ParticleSystemQuad* system, int i)
    {
        // The bottom-left and top-right corners are opposite ends of a diagonal, so their mean is
        // the centre even when the quad is rotated. Corners at -5 and 5 give 0.
        const V3F_C4B_T2F_Quad& q = system->getQuads()[i];
        // Quad vertices are in the system's own space, so the transforms of the node and its
        // parents are applied here. A moved node therefore changes the result even before its
        // quads are rebuilt.
        return system->convertToWorldSpace(
            Vec2((q.bl.vertices.x + q.tr.vertices.x) / 2, (q.bl.vertices.y + q.tr.vertices.y) / 2));
    }
};

TEST_F(ParticleSystemTest, BadListsFailToLoad)
{
    // 17 MiB of zeros deflate to a few kilobytes, so the list itself stays small and only the
    // inflated size can trip the cap.
    std::vector<unsigned char> zeros(17 * 1024 * 1024, 0);
    const std::vector<unsigned char> notAnImage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    // Each row spoils one key of a list that otherwise loads, so a null result can be put down to
    // that key alone.
    const struct
    {
        const char* what;
        const char* key;
        Value value;
    } cases[] = {
        {"emitter type 2", "emitterType", Value(2)},
        {"emitter type -1", "emitterType", Value(-1)},
        {"negative particle count", "maxParticles", Value(-5)},
        {"more particles than quads can address", "maxParticles", Value(ParticleSystem::MAX_PARTICLES + 1)},
        {"image data that is not Base64", "textureImageData", Value("!!!!")},
        {"image data that does not inflate", "textureImageData", Value(base64("plain bytes, no zlib"))},
        {"inflated data that is not an image", "textureImageData", Value(base64(zlibCompress(notAnImage)))},
        {"image data inflating past the cap", "textureImageData", Value(base64(zlibCompress(zeros)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row; a bad value left from the row before would hide whether the
        // current one is refused.
        ValueMap list = gravityList();
        list[c.key] = c.value;
        EXPECT_EQ(nullptr, load(list));
    }
    EXPECT_EQ(nullptr, ParticleSystem::create("no-such-list.plist"));
    // The direct factory must refuse a negative total just as a list does.
    EXPECT_EQ(nullptr, ParticleSystemQuad::createWithTotalParticles(-1));
}

TEST_F(ParticleSystemTest, ListSettingsAreRead)
{
    ValueMap list = gravityList();
    list["sourcePositionx"] = Value(30.0f);
    list["sourcePositiony"] = Value(40.0f);
    list["gravityx"] = Value(1.5f);
    list["rotationIsDir"] = Value(true);
    ParticleSystemQuad* system = load(list);
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(100, system->getTotalParticles());
    // The rate is derived, not read: 100 particles over a life of 2 s give 50 a second.
    EXPECT_FLOAT_EQ(50.0f, system->getEmissionRate());
    // The source position of a list places the node.
    EXPECT_EQ(Vec2(30, 40), system->getPosition());
    // The offset has gone into the node's position, so it must not remain here as well, or
    // particles would be displaced twice.
    EXPECT_EQ(Vec2::ZERO, system->getSourcePosition());
    EXPECT_EQ(Vec2(1.5f, 0), system->getGravity());
    EXPECT_TRUE(system->getRotationIsDir());
    EXPECT_EQ(1, system->getYCoordFlipped());
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, system->getBlendFunc());

    // Radius mode; a configuration name reads three keys as whole numbers.
    const struct
    {
        const char* configName;
        float startRadius, rotatePerSecond;
        // Expected values per row. With no configuration name 12.7 and 45.5 come through
        // unchanged; with one they become 12 and 45, and the blend source 770.9 becomes 770, which
        // shows truncation and not rounding.
        uint32_t blendSource;
    } radius[] = {{"", 12.7f, 45.5f, 1}, {"made-by-an-editor", 12.0f, 45.0f, 770}};
    for (const auto& r : radius) {
        SCOPED_TRACE(r.configName);
        ValueMap l = gravityList();
        l["emitterType"] = Value(1);
        l["configName"] = Value(r.configName);
        l["maxRadius"] = Value(12.7f);
        l["minRadius"] = Value(3.0f);
        l["rotatePerSecond"] = Value(45.5f);
        l["blendFuncSource"] = Value(r.blendSource == 1 ? 1.0f : 770.9f);
        l["yCoordFlipped"] = Value(-1);
        ParticleSystemQuad* s = load(l);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(ParticleSystem::Mode::RADIUS, s->getEmitterMode());
        EXPECT_FLOAT_EQ(r.startRadius, s->getStartRadius());
        EXPECT_FLOAT_EQ(3.0f, s->getEndRadius());
        EXPECT_FLOAT_EQ(0.0f, s->getEndRadiusVar()) << "absent variance reads as 0";
        EXPECT_FLOAT_EQ(r.rotatePerSecond, s->getRotatePerSecond());
        EXPECT_EQ(r.blendSource, s->getBlendFunc().src);
        EXPECT_EQ(-1, s->getYCoordFlipped());
    }
}

TEST_F(ParticleSystemTest, EmissionCountsWholeIntervalsStrictly)
{
    ParticleSystemQuad* system = load(gravityList());
    ASSERT_NE(nullptr, system);
    // 50 a second: 0.1 s holds the 0.02 s interval four times, not five
    // (the counter must exceed it).
    system->update(0.1f);
    EXPECT_EQ(4, system->getParticleCount());
    // Ten more frames make 1.1 s in all, or 55 intervals, of which the strict comparison yields
    // 54. The tolerance of one allows for float rounding in the counter. Nothing has died yet, as
    // a life lasts 2 s.
    for (int frame = 0; frame < 10; ++frame)
        system->update(0.1f);
    EXPECT_NEAR(54, system->getParticleCount(), 1);
    // Full: the counter stops growing, nothing is added past the total.
    run(system, 60, 0.1f);
    // After a further 6 s births and deaths overlap, so the exact count depends on the frame; only
    // the upper limit is fixed.
    EXPECT_LE(system->getParticleCount(), 100);
    // The list's duration of -1 means no end, so the system is still active after about 7 s.
    EXPECT_TRUE(system->isActive());
}

TEST_F(ParticleSystemTest, DurationStopsEmissionButNotLife)
{
    ValueMap list = gravityList();
    list["duration"] = Value(0.5f);
    ParticleSystemQuad* system = load(list);
    ASSERT_NE(nullptr, system);
    // Six frames reach 0.6 s, one past the duration, so the stop does not hang on whether five
    // float steps of 0.1 add up to exactly 0.5.
    run(system, 6, 0.1f);
    EXPECT_FALSE(system->isActive());
    // Elapsed time reads as the duration once emission has stopped, not as the 0.6 s that were
    // stepped.
    EXPECT_FLOAT_EQ(0.5f, system->getElapsed());
    const int alive = system->getParticleCount();
    // Half a second at 50 a second gives about 25 births; the bound leaves room for the strict
    // interval and rounding.
    EXPECT_GT(alive, 20);
    system->update(0.1f);
    EXPECT_EQ(alive, system->getParticleCount()) << "nothing new, nothing dead yet";
    // This brings the total to 2.7 s. The last birth came no later than 0.6 s, so every 2 s life
    // is over by then.
    run(system, 20, 0.1f);
    EXPECT_EQ(0, system->getParticleCount());
}

TEST_F(ParticleSystemTest, ParticlesMoveInEitherMode)
{
    // Gravity: straight up at 60 points a second; a flipped list moves down.
    for (int flip : {1, -1}) {
        SCOPED_TRACE(flip);
        ValueMap list = gravityList();
        list["yCoordFlipped"] = Value(flip);
        ParticleSystemQuad* system = load(list);
        ASSERT_NE(nullptr, system);
        system->setPositionType(ParticleSystem::PositionType::GROUPED);
        // Just over one 0.02 s interval, so exactly one particle is born.
        system->update(0.021f);
        ASSERT_EQ(1, system->getParticleCount());
        // Completes one second for the first particle, which already moved during the update it
        // was born in. More particles are born here, but none dies, so the first one keeps index
        // 0.
        system->update(1.0f - 0.021f);
        const sParticle& p = system->getParticles()[0];
        EXPECT_NEAR(0.0f, p.pos.x, 1e-3f);
        EXPECT_NEAR(60.0f * flip, p.pos.y, 1e-3f);
    }

    // Radius: the angle turns at the rotation speed around the emitter and
    // the radius shrinks from the start toward the end radius over the life.
    ValueMap list = gravityList();
    list["emitterType"] = Value(1);
    list["maxRadius"] = Value(100.0f);
    list["minRadius"] = Value(0.0f);
    list["rotatePerSecond"] = Value(90.0f);
    list["angle"] = Value(0.0f);
    ParticleSystemQuad* system = load(list);
    ASSERT_NE(nullptr, system);
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    // Born and stepped in the first update: one second of life in all.
    system->update(0.021f);
    ASSERT_EQ(1, system->getParticleCount());
    system->update(1.0f - 0.021f);
    const sParticle& p = system->getParticles()[0];
    // Halfway through a 2 s life the radius is halfway from 100 to 0.
    EXPECT_NEAR(50.0f, p.modeB.radius, 1e-3f);
    // A quarter turn from angle 0: (-cos, -sin) of it.
    EXPECT_NEAR(0.0f, p.pos.x, 1e-3f);
    EXPECT_NEAR(-50.0f, p.pos.y, 1e-3f);
}

TEST_F(ParticleSystemTest, EndSizeMinusOneKeepsTheStartSize)
{
    ValueMap list = gravityList();
    // Spreads the start sizes, so that each particle has to keep its own size and not merely the
    // common 10.
    list["startParticleSizeVariance"] = Value(5.0f);
    list["finishParticleSize"] = Value(-1.0f);
    ParticleSystemQuad* system = load(list);
    ASSERT_NE(nullptr, system);
    system->update(0.5f);
    std::vector<float> sizes;
    for (int i = 0; i < system->getParticleCount(); ++i)
        sizes.push_back(system->getParticles()[i].size);
    // Without new births, and with only 1 s of the 2 s life used by the end, the count and order
    // stay fixed and sizes can be compared index by index.
    system->setEmissionRate(0);
    run(system, 5, 0.1f);
    ASSERT_EQ(sizes.size(), static_cast<size_t>(system->getParticleCount()));
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], system->getParticles()[i].size);
}

TEST_F(ParticleSystemTest, PositionTypeDecidesWhatLiveParticlesFollow)
{
    // One still particle born at the emitter (100, 100), then the parent or
    // the emitter itself moves 50 points right.
    const struct
    {
        ParticleSystem::PositionType type;
        bool moveParent;
        float worldX;
    } cases[] = {
        {ParticleSystem::PositionType::FREE, true, 100},
        {ParticleSystem::PositionType::FREE, false, 100},
        {ParticleSystem::PositionType::RELATIVE, true, 150},
        {ParticleSystem::PositionType::RELATIVE, false, 100},
        {ParticleSystem::PositionType::GROUPED, true, 150},
        {ParticleSystem::PositionType::GROUPED, false, 150},
    };
    for (const auto& c : cases) {
        // Type times two plus the flag gives each row its own number in a failure message.
        SCOPED_TRACE(static_cast<int>(c.type) * 2 + c.moveParent);
        ValueMap list = gravityList();
        // With no speed and no gravity, any shift on screen comes from moving a node.
        list["speed"] = Value(0.0f);
        ParticleSystemQuad* system = load(list);
        ASSERT_NE(nullptr, system);
        Node* parent = Node::create();
        parent->addChild(system);
        system->setPosition(100, 100);
        system->setPositionType(c.type);
        system->update(0.021f);
        ASSERT_EQ(1, system->getParticleCount());
        EXPECT_NEAR(100.0f, worldCentre(system, 0).x, 1e-3f);

        if (c.moveParent)
            parent->setPosition(50, 0);
        else
            system->setPosition(150, 100);
        // Stops births while the next update rebuilds the quads. In the FREE rows the node's
        // origin is now at world x 150, so the quad centre has to become -50 in local space to
        // stay at 100; a GROUPED quad keeps 0 and ends up at 150.
        system->setEmissionRate(0);
        system->update(0.01f);
        EXPECT_NEAR(c.worldX, worldCentre(system, 0).x, 1e-3f);
        EXPECT_NEAR(100.0f, worldCentre(system, 0).y, 1e-3f);
    }
}

TEST_F(ParticleSystemTest, ResetEndsEveryLiveParticleAtTheNextUpdate)
{
    ParticleSystemQuad* system = load(gravityList());
    ASSERT_NE(nullptr, system);
    system->update(0.5f);
    ASSERT_GT(system->getParticleCount(), 0);
    // Stopping first proves that the reset switches emission back on.
    system->stopSystem();
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(0.0f, system->getElapsed());
    // A zero step ages nothing and emits nothing, so the particles vanish because of the reset and
    // not because time ran out.
    system->update(0.0f);
    EXPECT_EQ(0, system->getParticleCount());
}

TEST_F(ParticleSystemTest, AFinishedSystemLeavesItsParent)
{
    ValueMap list = gravityList();
    list["duration"] = Value(0.1f);
    list["particleLifespan"] = Value(0.3f);
    ParticleSystemQuad* system = load(list);
    ASSERT_NE(nullptr, system);
    system->setAutoRemoveOnFinish(true);

    // Through the scheduler, in a running parent: the system removes (and,
    // held by its parent alone, destroys) itself inside its own update.
    Node* parent = Node::create();
    // Keeps the parent alive when the pool is cleared below; paired with the release at the end.
    parent->retain();
    parent->addChild(system);
    parent->onEnter();
    // Drops the creation references, leaving the parent as the system's only owner. From here the
    // system pointer may dangle after any scheduler step, so the loop looks only at the parent's
    // children.
    PoolManager::getInstance()->getCurrentPool()->clear();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    int frames = 0;
    // The frame limit turns a system that never leaves into a failed check rather than an endless
    // loop.
    while (!parent->getChildren().empty() && frames < 100) {
        scheduler->update(0.05f);
        ++frames;
    }
    EXPECT_TRUE(parent->getChildren().empty()) << frames;
    // A life of 0.3 s spans six frames of 0.05 s counting the birth frame, and births go on in the
    // second frame, so the seventh is the earliest possible end.
    EXPECT_GT(frames, 6) << "not before the last particle died";
    parent->onExit();
    parent->release();
}

TEST_F(ParticleSystemTest, TextureNamesResolveInsideTheListsFolder)
{
    const struct
    {
        const char* name;
        const char* folder;
        const char* resolved;
    } cases[] = {
        {"fire.png", "effects/", "effects/fire.png"},
        {"other/fire.png", "effects/", "effects/fire.png"},
        {"effects/fire.png", "effects/", "effects/fire.png"},
        {"fire.png", "", "fire.png"},
        {"other/fire.png", "", "other/fire.png"},
        {"", "effects/", ""},
        // Names that would leave the resource folders are refused.
        {"/etc/passwd", "", ""},
        {"/etc/passwd", "effects/", ""},
        {"../secret.png", "", ""},
        {"a/../../secret.png", "effects/", ""},
        {"..", "effects/", ""},
    };
    // With a folder, only the last part of the name is kept: "other/fire.png" becomes
    // "effects/fire.png". Refusal looks at the whole name first, since "a/../../secret.png" gives
    // an empty result although its last part alone would stay inside the folder.
    for (const auto& c : cases)
        EXPECT_EQ(c.resolved, ParticleSystem::resolveTextureName(c.name, c.folder)) << c.name << " in " << c.folder;

    // Loaded from a list in a sub-folder, the texture is found beside it.
    writeWhitePng("effects/fire.png", 8, 4);
    ValueMap list = gravityList();
    list["textureFileName"] = Value("fire.png");
    writeList("effects/boom.plist", list);
    ParticleSystemQuad* system = ParticleSystemQuad::create("effects/boom.plist");
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(dir + "effects/boom.plist", system->getPlistFile());
    ASSERT_NE(nullptr, system->getTexture());
    // Comparing with the cache entry for the full path proves which file was used, not just that
    // some texture was loaded.
    EXPECT_EQ(system->getTexture(), Director::getInstance()->getTextureCache()->getTextureForKey(dir + "effects/fire.png"));

    // An absolute name of a real image outside the lists' reach loads nothing.
    list["textureFileName"] = Value(dir + "effects/fire.png");
    // The file exists and its texture was cached under this very name just above, yet neither may
    // be used. The list still loads; the system merely has no texture.
    ParticleSystemQuad* absolute = load(list);
    ASSERT_NE(nullptr, absolute);
    EXPECT_EQ(nullptr, absolute->getTexture());
}

TEST_F(ParticleSystemTest, EmbeddedImageIsUsedWhenNoFileLoads)
{
    const std::vector<unsigned char> png = writeWhitePng("embedded-source.png", 16, 8);
    const std::string pngText(png.begin(), png.end());
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "zlib");
        std::string packed;
        if (gzip) {
            z_stream stream {};
            // Window bits 15 plus 16 ask zlib for a gzip wrapper instead of its own; the
            // zero-initialised stream selects the default allocators.
            ASSERT_EQ(Z_OK, deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY));
            // Room for the worst case lets a single deflate call finish the stream. The bound is
            // asked for after initialisation because it depends on the stream's settings.
            packed.resize(deflateBound(&stream, png.size()) + 32);
            stream.next_in = const_cast<Bytef*>(png.data());
            stream.avail_in = static_cast<uInt>(png.size());
            stream.next_out = reinterpret_cast<Bytef*>(&packed[0]);
            stream.avail_out = static_cast<uInt>(packed.size());
            ASSERT_EQ(Z_STREAM_END, deflate(&stream, Z_FINISH));
            // Cuts the unused tail, which would otherwise be encoded along with the data.
            packed.resize(stream.total_out);
            deflateEnd(&stream);
        } else {
            packed = zlibCompress(png);
        }
        // No file has either name, so loading falls through to the embedded data. Separate keys
        // keep the second pass from finding the first pass's texture in the cache.
        const std::string key = gzip ? "embedded-gzip.png" : "embedded-zlib.png";
        ValueMap list = gravityList();
        list["textureFileName"] = Value(key);
        list["textureImageData"] = Value(base64(packed));
        ParticleSystemQuad* system = load(list);
        ASSERT_NE(nullptr, system);
        ASSERT_NE(nullptr, system->getTexture());
        EXPECT_EQ(16, system->getTexture()->getPixelsWide());
        EXPECT_EQ(system->getTexture(), Director::getInstance()->getTextureCache()->getTextureForKey(key));
    }

    // A file that loads wins: broken embedded data is then never looked at.
    ValueMap list = gravityList();
    list["textureFileName"] = Value("embedded-source.png");
    // The same text makes a load fail in BadListsFailToLoad, so success here shows that the data
    // was not decoded.
    list["textureImageData"] = Value("!!!!");
    ParticleSystemQuad* system = load(list);
    ASSERT_NE(nullptr, system);
    EXPECT_NE(nullptr, system->getTexture());
}

} // namespace
