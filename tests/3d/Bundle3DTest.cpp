// The model bundle front: the fixtures of both bundle forms and of the OBJ
// conversion read into the same records (meshes, boxes, materials, node
// trees, skins, animations) with their version branches, the load rules,
// texture names held to the model's folder, the box rule and the name
// tables; the fixtures are what tools/gen_model_fixtures.py writes, byte for
// byte.

#include "kite/3d/Bundle3D.h"

#include "tests/support/ScratchFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace kite;

namespace {

// Ends in a slash so that a fixture name can be appended directly. The texture checks depend on
// this too: they expect this same prefix in front of the stored file name.
const std::string kBundle3DTestData = std::string(KITE_TEST_DATA_DIR) + "/3d/";

// One scratch folder serves every test in the file, made on the first call and kept until the
// program exits. Tests therefore have to write under different names, and nothing may ever write
// missing.obj or missing.c3b, whose absence is tested.
const test::ScratchFolder& bundle3DTestFolder()
{
    static const test::ScratchFolder folder("/tmp/kite-bundle3d-test-XXXXXX");
    return folder;
}

// Everything a model file gives, read the way a 3D sprite reads it.
struct Bundle3DTestModel
{
    // The flags start false and stay so when the load fails, since no section is read then. A test
    // has to assert the flags it depends on before it looks into the data below.
    bool loaded = false;
    bool meshes = false;
    bool materials = false;
    bool skin = false;
    bool animation = false;
    std::string version;
    MeshDatas meshDatas;
    MaterialDatas materialDatas;
    NodeDatas nodeDatas;
    SkinData skinData;
    Animation3DData animationData;
};

// Loads one file and runs every section reader once, keeping the results as flags so that each
// test decides which sections its file must have. Only the node reader is checked here, because it
// is expected to succeed for every file passed in, even one that holds nothing but materials.
void bundle3DTestRead(const std::string& path, Bundle3DTestModel& model, const std::string& animation = "")
{
    Bundle3D* bundle = Bundle3D::createBundle();
    model.loaded = bundle->load(path);
    if (model.loaded) {
        model.version = bundle->getVersion();
        model.meshes = bundle->loadMeshDatas(model.meshDatas);
        model.materials = bundle->loadMaterials(model.materialDatas);
        EXPECT_TRUE(bundle->loadNodes(model.nodeDatas));
        // Kept as a flag rather than expected: the cube has no skin and its test wants false here,
        // while the old strips want true.
        model.skin = bundle->loadSkinData("", &model.skinData);
        model.animation = bundle->loadAnimationData(animation, &model.animationData);
    }
    // The bundle goes before any test looks at the model, so all that was read has to stay valid
    // without it.
    Bundle3D::destroyBundle(bundle);
}

::testing::AssertionResult bundle3DTestSameBox(const AABB& box, const Vec3& min, const Vec3& max)
{
    // Returning an assertion result instead of a bool lets a failing EXPECT_TRUE print the corners
    // that were really computed.
    if (box._min == min && box._max == max)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "box (" << box._min.x << ", " << box._min.y << ", " << box._min.z << ") - ("
                                         << box._max.x << ", " << box._max.y << ", " << box._max.z << ")";
}

bool bundle3DTestIsIdentity(const Mat4& m)
{
    // Compares all sixteen elements exactly, so a matrix that is only close to identity, say from
    // multiplying a transform by its inverse, would not pass.
    return std::equal(m.m, m.m + 16, Mat4::IDENTITY.m);
}

} // namespace

TEST(Bundle3DTest, FixturesAreWhatTheGeneratorWrites)
{
    const std::string out = bundle3DTestFolder().path() + "generated";
    const std::string command
        = std::string(KITE_PYTHON) + " " + KITE_TEST_DATA_DIR + "/../../tools/gen_model_fixtures.py " + out;
    // Stops the test when the script fails, as the comparisons below would then run against files
    // that were never written.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Only the names listed here are compared, so a fixture added to the generator needs an entry
    // here as well.
    for (const char* name : {"cube.obj", "cube.mtl", "cube.c3b", "cube.c3t", "strip.c3b", "strip.c3t",
                             "strip_old.c3b", "strip_old.c3t", "strip_stray.c3b", "strip_stray.c3t", "cube_floxt.c3b",
                             "cube_floxt.c3t"}) {
        SCOPED_TRACE(name);
        const std::string kept = test::readFile(kBundle3DTestData + name);
        // Without this check, two empty reads would compare equal and the test would pass with no
        // data at all.
        EXPECT_FALSE(kept.empty());
        EXPECT_EQ(kept, test::readFile(out + "/" + name));
    }
}

TEST(Bundle3DTest, BothFormsOfTheCubeAndTheStripReadAlike)
{
    // The same expectations run on the binary form and then the text form, so a reader that
    // changes for one form only shows up here.
    for (const char* form : {".c3b", ".c3t"}) {
        SCOPED_TRACE(form);
        Bundle3DTestModel cube;
        bundle3DTestRead(kBundle3DTestData + "cube" + form, cube);
        ASSERT_TRUE(cube.loaded && cube.meshes && cube.materials);
        EXPECT_EQ(cube.version, "0.5");
        ASSERT_EQ(cube.meshDatas.meshDatas.size(), 1u);
        const MeshData& mesh = *cube.meshDatas.meshDatas[0];
        // 32 bytes are eight floats per vertex. The cube has 24 vertices rather than 8 because
        // each of its six faces keeps four of its own, with its own normal; two triangles a face
        // then give 6 * 2 * 3 = 36 indices.
        EXPECT_EQ(mesh.getPerVertexSize(), 32);
        EXPECT_EQ(mesh.getVertexCount(), 24u);
        EXPECT_EQ(mesh.attributeCount, 3);
        EXPECT_EQ(mesh.attributes[1].semantic, MODEL_ATTRIB_NORMAL);
        EXPECT_EQ(mesh.attributes[2].type, static_cast<uint32_t>(GL_FLOAT));
        ASSERT_EQ(mesh.partIndices.size(), 1u);
        EXPECT_EQ(mesh.partIds, std::vector<std::string>({"cube_part"}));
        EXPECT_EQ(mesh.partIndices[0].size(), 36u);
        EXPECT_TRUE(bundle3DTestSameBox(mesh.partBoxes[0], Vec3(-1, -1, -1), Vec3(1, 1, 1)));
        ASSERT_EQ(cube.materialDatas.materials.size(), 1u);
        const NTextureData& texture = cube.materialDatas.materials[0].textures.at(0);
        EXPECT_EQ(texture.filename, kBundle3DTestData + "cube.png");
        EXPECT_EQ(texture.usage, NTextureData::Diffuse);
        // The two wrap modes differ on purpose: a reader that swapped S and T, or used one for
        // both, would fail.
        EXPECT_EQ(texture.wrapS, static_cast<uint32_t>(GL_REPEAT));
        EXPECT_EQ(texture.wrapT, static_cast<uint32_t>(GL_CLAMP_TO_EDGE));
        // One top-level node in a version 0.5 file: a single sprite, drawn
        // without its stored transform.
        ASSERT_EQ(cube.nodeDatas.nodes.size(), 1u);
        EXPECT_EQ(cube.nodeDatas.nodes[0]->id, "cube");
        EXPECT_TRUE(bundle3DTestIsIdentity(cube.nodeDatas.nodes[0]->transform));
        EXPECT_EQ(cube.nodeDatas.nodes[0]->parts.at(0)->materialId, "cube_mat");
        EXPECT_FALSE(cube.skin);

        Bundle3DTestModel strip;
        bundle3DTestRead(kBundle3DTestData + "strip" + form, strip, "bend");
        ASSERT_TRUE(strip.loaded && strip.meshes && strip.materials);
        EXPECT_EQ(strip.version, "0.6");
        const MeshData& stripMesh = *strip.meshDatas.meshDatas.at(0);
        // 64 bytes are sixteen floats per vertex, twice the cube's.
        EXPECT_EQ(stripMesh.getPerVertexSize(), 64);
        EXPECT_EQ(stripMesh.attributes[4].semantic, MODEL_ATTRIB_BLEND_INDEX);
        // Four triangles over six vertices: the first two form the quad 0, 1, 3, 2 and the last
        // two the quad 2, 3, 5, 4, joined along the edge 2-3.
        EXPECT_EQ(stripMesh.partIndices.at(0), std::vector<uint16_t>({0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}));
        EXPECT_TRUE(bundle3DTestSameBox(stripMesh.partBoxes.at(0), Vec3(0, 0, 0), Vec3(1, 2, 0)));
        const NMaterialData& material = strip.materialDatas.materials.at(0);
        EXPECT_EQ(material.id, "strip_mat");
        // Has to be an ASSERT, as the next line dereferences the pointer.
        ASSERT_NE(material.getTextureData(NTextureData::Transparency), nullptr);
        EXPECT_EQ(material.getTextureData(NTextureData::Transparency)->filename, kBundle3DTestData + "strip_a.png");
        // Compares addresses, not contents: the lookup gives the entry inside the materials vector
        // itself. Such a pointer goes stale once the vector grows or is cleared.
        EXPECT_EQ(strip.materialDatas.getMaterialData("strip_mat"), &material);

        ASSERT_EQ(strip.nodeDatas.skeleton.size(), 1u);
        const NodeData& root = *strip.nodeDatas.skeleton[0];
        EXPECT_EQ(root.id, "root");
        ASSERT_EQ(root.children.size(), 1u);
        EXPECT_EQ(root.children[0]->id, "tip");
        // In a matrix stored column by column, element 13 is the y translation (3 * 4 + 1), which
        // puts the tip one unit above the root.
        EXPECT_EQ(root.children[0]->transform.m[13], 1.0f);
        ASSERT_EQ(strip.nodeDatas.nodes.size(), 1u);
        const NodeData& visible = *strip.nodeDatas.nodes[0];
        EXPECT_TRUE(bundle3DTestIsIdentity(visible.transform)); // skinned in 0.6
        const ModelData& part = *visible.parts.at(0);
        EXPECT_EQ(part.boneNames, std::vector<std::string>({"root", "tip"}));
        // Inverse bind poses run parallel to the bone names, so entry 1 belongs to the tip. It
        // undoes the tip's offset of 1, hence -1.
        EXPECT_EQ(part.invBindPoses.at(1).m[13], -1.0f);

        ASSERT_TRUE(strip.animation);
        EXPECT_EQ(strip.animationData.totalTime, 1.0f);
        EXPECT_EQ(strip.animationData.rotationKeys.at("tip").size(), 2u);
        EXPECT_FLOAT_EQ(strip.animationData.rotationKeys.at("tip")[1]._key.z, 0.5f);
        EXPECT_EQ(strip.animationData.translationKeys.at("root").size(), 1u);
    }
}

TEST(Bundle3DTest, OldVersionsBuildTheirNodesFromTheSkin)
{
    for (const char* form : {".c3b", ".c3t"}) {
        SCOPED_TRACE(form);
        Bundle3DTestModel strip;
        bundle3DTestRead(kBundle3DTestData + "strip_old" + form, strip);
        ASSERT_TRUE(strip.loaded && strip.meshes && strip.materials && strip.skin);
        // The two forms carry different old version numbers, so each takes its own branch, yet
        // everything checked below must come out the same.
        EXPECT_EQ(strip.version, std::string(form) == ".c3b" ? "0.2" : "1.2");
        const MeshData& mesh = *strip.meshDatas.meshDatas.at(0);
        EXPECT_EQ(mesh.getVertexCount(), 6u);
        // Counts floats, not bytes or vertices: 6 vertices * 16 floats = 96.
        EXPECT_EQ(mesh.vertexFloatCount, 96);
        // The part has indices and a box but no name in these versions, which is why the node's
        // part further down refers to an empty mesh part id.
        EXPECT_TRUE(mesh.partIds.empty());
        EXPECT_EQ(mesh.attributes.at(1).semantic, MODEL_ATTRIB_NORMAL);
        EXPECT_TRUE(bundle3DTestSameBox(mesh.partBoxes.at(0), Vec3(0, 0, 0), Vec3(1, 2, 0)));
        ASSERT_EQ(strip.materialDatas.materials.size(), 1u);
        EXPECT_EQ(strip.materialDatas.materials[0].textures.at(0).filename, kBundle3DTestData + "strip.png");

        EXPECT_EQ(strip.skinData.skinBoneNames, std::vector<std::string>({"root", "tip"}));
        EXPECT_EQ(strip.skinData.rootBoneIndex, 0);
        // Bones are linked by their index in the name list: bone 0, the root, has bone 1, the tip,
        // as its child. The skeleton nodes checked next must show the same tree.
        EXPECT_EQ(strip.skinData.boneChildren.at(0), std::vector<int>({1}));
        ASSERT_EQ(strip.nodeDatas.skeleton.size(), 1u);
        EXPECT_EQ(strip.nodeDatas.skeleton[0]->id, "root");
        ASSERT_EQ(strip.nodeDatas.skeleton[0]->children.size(), 1u);
        EXPECT_EQ(strip.nodeDatas.skeleton[0]->children[0]->transform.m[13], 1.0f);
        ASSERT_EQ(strip.nodeDatas.nodes.size(), 1u);
        const ModelData& part = *strip.nodeDatas.nodes[0]->parts.at(0);
        EXPECT_EQ(part.meshPartId, "");
        EXPECT_EQ(part.boneNames, std::vector<std::string>({"root", "tip"}));
        EXPECT_EQ(part.invBindPoses.size(), 2u);
    }
}

TEST(Bundle3DTest, ObjFilesConvertToOneMeshWithAPartPerShape)
{
    // These three containers are reused by every load in this test. The sizes checked after each
    // call show that a load replaces what was there instead of adding to it.
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    ASSERT_TRUE(Bundle3D::loadObj(meshes, materials, nodes, kBundle3DTestData + "cube.obj"));
    ASSERT_EQ(meshes.meshDatas.size(), 1u);
    const MeshData& mesh = *meshes.meshDatas[0];
    EXPECT_EQ(mesh.getPerVertexSize(), 32);
    EXPECT_EQ(mesh.getVertexCount(), 24u);
    // Part ids are the part's index written as text, and the nodes below use them to find their
    // part.
    EXPECT_EQ(mesh.partIds, std::vector<std::string>({"0", "1"}));
    // Three of the six cube faces: 3 * 2 triangles * 3 indices = 18, half of the 36 in the bundle
    // form.
    EXPECT_EQ(mesh.partIndices.at(1).size(), 18u);
    EXPECT_TRUE(bundle3DTestSameBox(mesh.partBoxes.at(0), Vec3(-1, -1, -1), Vec3(1, 1, 1)));
    ASSERT_EQ(materials.materials.size(), 2u);
    EXPECT_EQ(materials.materials[0].id, "0");
    EXPECT_EQ(materials.materials[0].textures.at(0).filename, kBundle3DTestData + "cube.png");
    // A material without a texture still gets one entry, with an empty name; at(0) would throw if
    // the entry were left out.
    EXPECT_EQ(materials.materials[1].textures.at(0).filename, "");
    ASSERT_EQ(nodes.nodes.size(), 2u);
    EXPECT_EQ(nodes.nodes[1]->id, "side1");
    EXPECT_EQ(nodes.nodes[1]->parts.at(0)->meshPartId, "1");

    // The library is looked for beside the file, under either separator;
    // textures only beside a forward slash. Names outside the folder stay empty.
    bundle3DTestFolder().write("models.mtl", "newmtl a\nmap_Kd a.png\nnewmtl b\nmap_Kd ../b.png\nnewmtl c\nmap_Kd /c.png\n");
    bundle3DTestFolder().write("models.obj", "mtllib models.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                             "usemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\nusemtl c\nf 1 2 3\n");
    ASSERT_TRUE(Bundle3D::loadObj(meshes, materials, nodes, bundle3DTestFolder().path() + "models.obj"));
    ASSERT_EQ(materials.materials.size(), 3u);
    EXPECT_EQ(materials.materials[0].textures[0].filename, bundle3DTestFolder().path() + "a.png");
    EXPECT_EQ(materials.materials[1].textures[0].filename, "");
    EXPECT_EQ(materials.materials[2].textures[0].filename, "");
    // The faces name positions only, so a vertex is three floats, 12 bytes, against 32 for the
    // cube with its normals and texture coordinates.
    EXPECT_EQ(meshes.meshDatas[0]->getPerVertexSize(), 12);

    EXPECT_FALSE(Bundle3D::loadObj(meshes, materials, nodes, bundle3DTestFolder().path() + "missing.obj"));
    // A failed load must also empty the containers, which still held the three materials of the
    // load before.
    EXPECT_TRUE(meshes.meshDatas.empty() && materials.materials.empty() && nodes.nodes.empty());
}

TEST(Bundle3DTest, LoadRules)
{
    // The bytes are those of cube.c3b; only the name is in capitals, so the load below passes only
    // if the extension is matched regardless of case.
    const std::string upper = bundle3DTestFolder().write("CUBE.C3B", test::readFile(kBundle3DTestData + "cube.c3b"));
    Bundle3D* bundle = Bundle3D::createBundle();
    // Four refusals in turn: an empty path, a path shorter than an extension such as .c3b, an
    // existing file of another type, and a missing file. The same bundle must still load properly
    // afterwards.
    EXPECT_FALSE(bundle->load(""));
    EXPECT_FALSE(bundle->load("a.b"));
    EXPECT_FALSE(bundle->load(kBundle3DTestData + "cube.obj"));
    EXPECT_FALSE(bundle->load(bundle3DTestFolder().path() + "missing.c3b"));
    ASSERT_TRUE(bundle->load(upper));
    EXPECT_TRUE(bundle->isBinaryLoaded());
    // The same path again keeps the file: the copy on disk is gone.
    std::remove(upper.c_str());
    EXPECT_TRUE(bundle->load(upper));
    // A different path does replace the loaded file, and with it the form and version that the
    // bundle reports.
    ASSERT_TRUE(bundle->load(kBundle3DTestData + "strip.c3t"));
    EXPECT_FALSE(bundle->isBinaryLoaded());
    EXPECT_EQ(bundle->getVersion(), "0.6");
    MeshDatas meshes;
    EXPECT_TRUE(bundle->loadMeshDatas(meshes));
    EXPECT_TRUE(bundle->loadMeshDatas(meshes)); // section readers may run again
    // Still one mesh after two reads into the same container: the second read replaced the first.
    EXPECT_EQ(meshes.meshDatas.size(), 1u);
    Bundle3D::destroyBundle(bundle);
    Bundle3D::destroyBundle(nullptr);

    // Texture names of a bundle stay inside the model's folder.
    const std::string path = bundle3DTestFolder().write(
        "textures.c3t", R"({"version": "0.5", "materials": [{"id": "m", "textures": [
            {"filename": "sub/ok.png", "type": "DIFFUSE"}, {"filename": "../up.png"}, {"filename": "/etc/abs.png"},
            {"filename": "sub\\..\\..\\up.png"}, {"filename": "C:\\abs.png"}, {"filename": ""}]}]})");
    Bundle3DTestModel model;
    bundle3DTestRead(path, model);
    ASSERT_TRUE(model.materials);
    const std::vector<NTextureData>& textures = model.materialDatas.materials.at(0).textures;
    // A refused name keeps its entry and loses only its text, so the indices still match the order
    // in the file. The fourth name steps into sub and then up twice, ending one level above the
    // folder, and does so with backslashes.
    ASSERT_EQ(textures.size(), 6u);
    EXPECT_EQ(textures[0].filename, bundle3DTestFolder().path() + "sub/ok.png");
    for (size_t i = 1; i < textures.size(); ++i)
        EXPECT_EQ(textures[i].filename, "") << i;
}

TEST(Bundle3DTest, BoxesAndNameTables)
{
    // Each float holds its own index, so a corner of the box tells directly which floats were
    // read. At eight floats a vertex, 24 floats make three vertices, 0 to 2.
    std::vector<float> vertices(24);
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = static_cast<float>(i);
    // A stride of 32 bytes takes floats 8k to 8k + 2; an index past the
    // vertices is passed over.
    AABB box = Bundle3D::calculateAABB(vertices, 32, {1, 2, 7});
    // Vertex 1 gives 8, 9, 10 and vertex 2 gives 16, 17, 18. Vertex 0 is not in the index list and
    // must not pull the minimum down to 0, 1, 2.
    EXPECT_TRUE(bundle3DTestSameBox(box, Vec3(8, 9, 10), Vec3(16, 17, 18)));
    // With no indices the box comes back inside out, its minimum above its maximum, so a caller
    // can't treat it as a real extent.
    box = Bundle3D::calculateAABB(vertices, 32, {});
    EXPECT_TRUE(bundle3DTestSameBox(box, Vec3(99999, 99999, 99999), Vec3(-99999, -99999, -99999)));

    // The expected values are written as plain numbers, so the tables are checked against fixed
    // values and not against the constants they may be built from.
    EXPECT_EQ(Bundle3D::parseGLType("GL_UNSIGNED_SHORT"), 0x1403u);
    EXPECT_EQ(Bundle3D::parseGLType("REPEAT"), 0x2901u);
    EXPECT_EQ(Bundle3D::parseGLType("CLAMP"), 0x812Fu);
    // Names are case sensitive, and an unknown one gives 0 here. The attribute table answers -1
    // instead, and the texture table 0, so callers need a different test for each.
    EXPECT_EQ(Bundle3D::parseGLType("gl_float"), 0u);
    EXPECT_EQ(Bundle3D::parseGLProgramAttribute("VERTEX_ATTRIB_TEX_COORD3"), 5);
    EXPECT_EQ(Bundle3D::parseGLProgramAttribute("VERTEX_ATTRIB_BLEND_INDEX"), 8);
    EXPECT_EQ(Bundle3D::parseGLProgramAttribute("POSITION"), -1);
    EXPECT_EQ(Bundle3D::parseGLTextureType("BUMP"), 8);
    EXPECT_EQ(Bundle3D::parseGLTextureType("REFLECTION"), 10);
    EXPECT_EQ(Bundle3D::parseGLTextureType("diffuse"), 0);
}
