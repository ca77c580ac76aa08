// The models scenario's program: kite-app's own start-up (its options, the
// one application object, the launch of app/startup and the run loop) with
// a delegate that, once the bundle's start script has set up the view, shows
// the models of res/models/ by their bundle-relative names: a box read from
// its binary and its text bundle, an OBJ crate, and an arm skinned to three
// bones that plays its animation, the bones posed from the animation's keys
// each frame, and a model that is not there. No script reaches the 3D sprites, so the steps and checks are
// native; they are written to results.txt in the writable folder, one line
// a check, and screenshots are saved there as scenario.lua does: "rest"
// (frame 2) and "bent" (frame 31, the animation half way). Once "bent" is
// saved the text box goes, and the box whose positions are of a type no
// reader knows is asked for in its place, in both forms, and two more
// frames are drawn.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/AppPlatform.h"
#include "app/startup/AppDelegate.h"
#include "app/startup/AppOptions.h"
#include "app/startup/AppRunner.h"
#include "app/startup/LifecycleSignals.h"
#include "kite/2d/Scene.h"
#include "kite/3d/Bone3D.h"
#include "kite/3d/Bundle3D.h"
#include "kite/3d/Light.h"
#include "kite/3d/Mesh.h"
#include "kite/3d/MeshSkin.h"
#include "kite/3d/Skeleton3D.h"
#include "kite/3d/Sprite3D.h"
#include "kite/base/Log.h"
#include "kite/base/Scheduler.h"
#include "kite/director/Director.h"
#include "kite/director/ktUtilsScene.h"
#include "kite/platform/FileUtils.h"

namespace {

using namespace kite;

// The check lines of the run, appended to results.txt as they are seen.
class Results
{
public:
    void check(const std::string& name, const std::string& value)
    {
        if (!_file.is_open())
            _file.open(FileUtils::getInstance()->getWritablePath() + "results.txt", std::ios::app);
        _file << name << ": " << value << "\n";
        _file.flush();
        log("scenario: %s: %s", name.c_str(), value.c_str());
    }

private:
    std::ofstream _file;
};

// A number with two decimals ("-0.00" shown as "0.00").
std::string fixed(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", value);
    return std::string(text) == "-0.00" ? "0.00" : text;
}

// What a developer asks of a model first: whether it loaded, its meshes
// and materials (the records the sprite is made from), and its skin.
std::string describe(const std::string& path, Sprite3D* sprite)
{
    if (!sprite)
        return "not loaded";
    NodeDatas nodes;
    MeshDatas meshes;
    MaterialDatas materials;
    Sprite3D::loadFromFile(path, &nodes, &meshes, &materials);
    std::string text = "loaded, meshes " + std::to_string(sprite->getMeshCount()) + ", materials "
        + std::to_string(materials.materials.size());
    for (Mesh* mesh : sprite->getMeshes()) {
        if (MeshSkin* skin = mesh->getSkin())
            text += ", skin bones " + std::to_string(skin->getBoneCount());
    }
    return text;
}

// Plays a model's animation on its sprite's bones: at a time, each
// animated bone takes the keys around it, translations and scales mixed
// linearly and rotations normalised after mixing.
class AnimationPlayer
{
public:
    bool load(const std::string& path)
    {
        Bundle3D* bundle = Bundle3D::createBundle();
        const bool loaded = bundle->load(FileUtils::getInstance()->fullPathForFilename(path))
            && bundle->loadAnimationData("", &_data);
        Bundle3D::destroyBundle(bundle);
        return loaded;
    }

    const Animation3DData& data() const { return _data; }

    void pose(Sprite3D* sprite, float time)
    {
        for (const auto& [name, rotations] : _data.rotationKeys) {
            Bone3D* bone = sprite->getSkeleton()->getBoneByName(name);
            if (!bone)
                continue;
            Bone3D::BoneBlendState state;
            state.localTranslate = at(_data.translationKeys[name], time, Vec3(0, 0, 0));
            state.localScale = at(_data.scaleKeys[name], time, Vec3(1, 1, 1));
            state.localRot = at(rotations, time);
            bone->addBoneBlendState(state);
        }
        sprite->getSkeleton()->updateBoneMatrix();
    }

private:
    template <typename Key>
    static std::pair<const Key*, float> around(const std::vector<Key>& keys, float time, const Key** next)
    {
        *next = &keys.back();
        for (size_t i = 0; i + 1 < keys.size(); ++i) {
            if (time < keys[i + 1]._time) {
                *next = &keys[i + 1];
                const float span = keys[i + 1]._time - keys[i]._time;
                return {&keys[i], span > 0 ? (time - keys[i]._time) / span : 0.0f};
            }
        }
        return {&keys.back(), 0.0f};
    }

    static Vec3 at(const std::vector<Animation3DData::Vec3Key>& keys, float time, const Vec3& none)
    {
        if (keys.empty())
            return none;
        const Animation3DData::Vec3Key* next = nullptr;
        const auto [key, t] = around(keys, time, &next);
        return key->_key + (next->_key - key->_key) * t;
    }

    static Quaternion at(const std::vector<Animation3DData::QuatKey>& keys, float time)
    {
        if (keys.empty())
            return Quaternion(0, 0, 0, 1);
        const Animation3DData::QuatKey* next = nullptr;
        const auto [key, t] = around(keys, time, &next);
        Quaternion mixed;
        Quaternion::lerp(key->_key, next->_key, t, &mixed);
        mixed.normalize();
        return mixed;
    }

    Animation3DData _data;
};

class ModelsScenario
{
public:
    void start()
    {
        Director* director = Director::getInstance();
        Scene* scene = Scene::create();
        scene->addChild(AmbientLight::create(Color3B(90, 90, 90)));
        scene->addChild(DirectionLight::create(Vec3(-1, -1, -2), Color3B(200, 200, 200)));

        const struct
        {
            const char* path;
            Vec3 position;
            float scale;
        } shown[] = {
            {"res/models/box.c3b", Vec3(80, 220, 0), 28},
            {"res/models/box.c3t", Vec3(190, 220, 0), 28},
            {"res/models/crate.obj", Vec3(300, 220, 0), 24},
        };
        for (const auto& model : shown) {
            Sprite3D* sprite = Sprite3D::create(model.path);
            _results.check(model.path, describe(model.path, sprite));
            if (!sprite)
                continue;
            sprite->setPosition3D(model.position);
            sprite->setScale(model.scale);
            sprite->setRotation3D(Vec3(25, 35, 0));
            scene->addChild(sprite);
            if (std::string(model.path) == "res/models/box.c3t")
                _textBox = sprite;
        }

        const std::string arm = "res/models/arm.c3b";
        _arm = Sprite3D::create(arm);
        _results.check(arm, describe(arm, _arm));
        if (_arm) {
            _arm->setPosition3D(Vec3(400, 60, 0));
            _arm->setScale(60);
            scene->addChild(_arm);
            if (_player.load(arm)) {
                const Animation3DData& data = _player.data();
                _results.check("arm animation", fixed(data.totalTime) + " s, " + std::to_string(data.rotationKeys.size()) + " bones animated");
            } else {
                _results.check("arm animation", "not loaded");
            }
        }

        // A model that is not there makes no sprite, and says nothing.
        const std::string missing = "res/models/missing.c3b";
        _results.check(missing, describe(missing, Sprite3D::create(missing)));

        director->runWithScene(scene);
        director->getScheduler()->schedulePerFrame([this](float) { tick(); }, this, 0, false);
    }

private:
    void tick()
    {
        const unsigned int frame = Director::getInstance()->getTotalFrames();
        if (_arm && frame <= 31) {
            // The animation plays from the first frame drawn, 60 frames a second.
            _player.pose(_arm, (frame - 1) / 60.0f);
        }
        if (frame == 2)
            screenshot("rest");
        if (frame == 31) {
            for (const char* name : {"tip", "end"}) {
                Bone3D* bone = _arm ? _arm->getSkeleton()->getBoneByName(name) : nullptr;
                const float* m = bone ? bone->getWorldMat().m : nullptr;
                _results.check(std::string("bone ") + name + " at frame 31",
                               m ? fixed(m[12]) + "," + fixed(m[13]) + "," + fixed(m[14]) : "no bone");
            }
            screenshot("bent");
            _finishing = true;
        }
        if (_finishing && _captures == 0) {
            _finishing = false;
            showUnknownTypes();
            _exitFrame = frame + 2;
        }
        if (_exitFrame && frame == _exitFrame)
            LifecycleSignals::requestExit(0);
    }

    // The text box goes (its sprite and buffers released) and the box whose
    // positions are of a type GL has not comes in its place: it must not
    // load, or its draw would read the positions through whatever pointer
    // the attribute kept.
    void showUnknownTypes()
    {
        Node* scene = _textBox ? _textBox->getParent() : nullptr;
        if (!scene)
            return;
        const Vec3 position = _textBox->getPosition3D();
        _textBox->removeFromParent();
        _textBox = nullptr;
        for (const std::string path : {"res/models/floxt.c3b", "res/models/floxt.c3t"}) {
            Sprite3D* sprite = Sprite3D::create(path);
            _results.check(path, describe(path, sprite));
            if (!sprite)
                continue;
            sprite->setPosition3D(position);
            sprite->setScale(28);
            scene->addChild(sprite);
        }
    }

    void screenshot(const std::string& name)
    {
        ++_captures;
        utils::captureScreen(
            [this, name](bool saved, const std::string& path) {
                --_captures;
                if (!saved)
                    _results.check("screenshot " + name, "not saved to " + path);
            },
            name + ".png");
    }

    Results _results;
    Sprite3D* _arm = nullptr;
    Sprite3D* _textBox = nullptr;
    unsigned int _exitFrame = 0;
    AnimationPlayer _player;
    int _captures = 0;
    bool _finishing = false;
};

// The app's delegate; after its start script, the scenario.
class ModelsDelegate : public AppDelegate
{
public:
    bool applicationDidFinishLaunching() override
    {
        if (!AppDelegate::applicationDidFinishLaunching())
            return false;
        _scenario.start();
        return true;
    }

private:
    ModelsScenario _scenario;
};

} // namespace

// The one application object, made before main runs, as in kite-app.
static const std::unique_ptr<kite::ApplicationProtocol> s_sharedApplication
    = kite::AppPlatform::getInstance()->makeApplication(std::make_unique<ModelsDelegate>());

int main(int argc, char** argv)
{
    kite::LifecycleSignals::holdNotificationsForTheFrameLoop();
    kite::AppOptions options;
    std::string error;
    if (!kite::AppOptions::parse(argc, argv, &options, &error)) {
        std::fprintf(stderr, "kite-scenario-models: %s\n", error.c_str());
        return 2;
    }
    return kite::AppRunner::run(options);
}
