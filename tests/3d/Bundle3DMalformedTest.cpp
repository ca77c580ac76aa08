// Model bundles that lie: counts larger than their data, offsets past the
// end, indices past the vertices, bone links that run in circles or name
// parents first, matrices too long, sections missing, nesting too deep,
// attributes of types no vertex has, every truncation of the fixtures. Each is refused or cut and never read
// or written past memory (this suite runs under AddressSanitizer).

#include "kite/3d/Bundle3D.h"
#include "kite/3d/BundleReader.h"

#include "tests/support/ScratchFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace kite;

namespace {

// Builds damaged model bundles in memory, loads them through Bundle3D and compares what was
// accepted with what should be. Binary bundles are put together by malformedBundle from sections
// filled with MalformedBytes; text ones are JSON strings with values swapped in. They are written
// to a shared scratch folder and read by malformedRead, which fills a MalformedModel and checks
// rules that hold for whatever was accepted. Cases reuse file names, so a file must be read before
// the next is written. Counts are given apart from the data, which is how a bundle can claim more
// than it holds.
const std::string kMalformedTestData = std::string(KITE_TEST_DATA_DIR) + "/3d/";

const test::ScratchFolder& malformedTestFolder()
{
    // Made on first use and shared by the tests. /dev/shm is held in memory on Linux, which suits
    // the many small files the truncation test writes.
    static const test::ScratchFolder folder("/dev/shm/kite-bundle3d-malformed-XXXXXX");
    return folder;
}

// Little-endian bytes of a binary bundle.
struct MalformedBytes
{
    std::string bytes;

    // The value's bytes are copied as they lie in memory, so the little-endian form needs a
    // little-endian host. The builders return the object itself, so that calls chain in file
    // order.
    MalformedBytes& u8(uint8_t v) { return raw(&v, 1); }
    MalformedBytes& u16(uint16_t v) { return raw(&v, 2); }
    MalformedBytes& u32(uint32_t v) { return raw(&v, 4); }
    MalformedBytes& f32(float v) { return raw(&v, 4); }
    // A 32-bit length and then the characters without a terminator: "ok" becomes 2, 0, 0, 0, 'o',
    // 'k'.
    MalformedBytes& str(const std::string& s) { return u32(static_cast<uint32_t>(s.size())).raw(s.data(), s.size()); }
    MalformedBytes& matrix(float translateY = 0)
    {
        // The diagonal is at 0, 5, 10 and 15, the indices divisible by 5; index 13 is the y
        // translation. Different translations let a test tell afterwards which matrix was used.
        for (int i = 0; i < 16; ++i)
            f32(i == 13 ? translateY : (i % 5 == 0 ? 1.0f : 0.0f));
        return *this;
    }
    MalformedBytes& raw(const void* data, size_t size)
    {
        bytes.append(static_cast<const char*>(data), size);
        return *this;
    }
};

// One entry of the reference table with the bytes it points to. The cases use type 34 for meshes,
// 36 for skins, 2 for nodes, 3 for animations and 16 for materials.
struct MalformedSection
{
    std::string id;
    uint32_t type;
    std::string bytes;
};

// Joins the header, the reference table and the section bodies in that order. The major version is
// written as 0; a test that wants another patches byte 4 of the result.
std::string malformedBundle(uint8_t minor, const std::vector<MalformedSection>& sections)
{
    // Offsets count from the start of the file, so the table's size must be known before its first
    // entry is written. The header takes 4 + 1 + 1 + 4 = 10 bytes and an entry 4 + id + 8, so with
    // the single section "m" the body starts at 10 + 13 = 23.
    size_t offset = 10;
    for (const MalformedSection& section : sections)
        offset += 4 + section.id.size() + 8;
    MalformedBytes out;
    // Four bytes of "C3B" take the literal's closing zero along as the fourth byte of the
    // signature.
    out.raw("C3B", 4).u8(0).u8(minor).u32(static_cast<uint32_t>(sections.size()));
    std::string body;
    for (const MalformedSection& section : sections) {
        // The body still lacks this section here, so its size is the section's distance from the
        // end of the table. Appending first would give the offset of the section's end.
        out.str(section.id).u32(section.type).u32(static_cast<uint32_t>(offset + body.size()));
        body += section.bytes;
    }
    return out.bytes + body;
}

// A later-form mesh section of one mesh: positions only.
std::string malformedMesh(uint32_t floatCount, const std::vector<float>& floats, uint32_t indexCount,
                          const std::vector<uint16_t>& indices, uint32_t attributeSize = 3,
                          const std::string& attributeType = "GL_FLOAT")
{
    // floatCount and indexCount are written as given, whatever the length of the vectors. With 9
    // and a nine-float triangle they agree; with 100000000 the count claims far more than follows.
    MalformedBytes mesh;
    // In order: one mesh, one attribute, its component count, type name and use, then the float
    // count.
    mesh.u32(1).u32(1).u32(attributeSize).str(attributeType).str("VERTEX_ATTRIB_POSITION").u32(floatCount);
    for (float f : floats)
        mesh.f32(f);
    mesh.u32(1).str("part").u32(indexCount);
    for (uint16_t i : indices)
        mesh.u16(i);
    // Six zeros are the part's stored box, two corners of three floats.
    for (int i = 0; i < 6; ++i)
        mesh.f32(0);
    return mesh.bytes;
}

// What one bundle gave. The flags start false and stay so when load fails, as the other readers
// are then not called.
struct MalformedModel
{
    bool loaded = false, meshes = false, materials = false, skin = false, animation = false;
    MeshDatas meshDatas;
    MaterialDatas materialDatas;
    NodeDatas nodeDatas;
    SkinData skinData;
    Animation3DData animationData;
};

// Reads everything a file offers and checks what every accepted mesh and
// skin must hold.
void malformedRead(const std::string& path, MalformedModel& model)
{
    Bundle3D* bundle = Bundle3D::createBundle();
    model.loaded = bundle->load(path);
    if (model.loaded) {
        model.meshes = bundle->loadMeshDatas(model.meshDatas);
        model.materials = bundle->loadMaterials(model.materialDatas);
        bundle->loadNodes(model.nodeDatas);
        model.skin = bundle->loadSkinData("", &model.skinData);
        model.animation = bundle->loadAnimationData("", &model.animationData);
        // A second lookup by another id on the same bundle. Its result is dropped, so
        // model.animation tells of the first read alone.
        bundle->loadAnimationData("bend", &model.animationData);
    }
    // Destroyed before the checks, because a fatal one returns at once and would skip this. The
    // data in the model must therefore outlive the bundle.
    Bundle3D::destroyBundle(bundle);
    for (const MeshData* mesh : model.meshDatas.meshDatas) {
        EXPECT_EQ(mesh->partIndices.size(), mesh->partBoxes.size());
        for (const std::vector<uint16_t>& indices : mesh->partIndices) {
            // A failure here is fatal for this function but not for its caller: the test goes on
            // unless it asks for HasFatalFailure itself.
            for (uint16_t index : indices)
                ASSERT_LT(index, mesh->getVertexCount());
        }
    }
    // Names and matrices are matched by position, so the lists must be of one length even after a
    // refused skin.
    EXPECT_EQ(model.skinData.nodeBoneNames.size(), model.skinData.nodeBoneOriginMatrices.size());
}

} // namespace

TEST(Bundle3DMalformedTest, ReaderCursorStaysInsideItsBuffer)
{
    char buffer[70] = {};
    for (int i = 0; i < 70; ++i)
        buffer[i] = static_cast<char>(i);
    BundleReader reader;
    reader.init(buffer, 63);
    float matrix[16];
    // 63 bytes hold 15 whole floats: all bytes are copied, 15 reported.
    EXPECT_EQ(reader.read(matrix, 4, 16), 15);
    EXPECT_TRUE(reader.eof());
    EXPECT_EQ(reader.read(matrix, 4, 1), 0);
    // A matrix is 16 floats, 64 bytes; with 63 bytes it is refused as a whole, unlike the plain
    // read above, which reports the whole floats it got.
    reader.init(buffer, 63);
    EXPECT_FALSE(reader.readMatrix(matrix));

    // Valid positions run from 0 to 64, the end included. Origin 0 counts from the start, 1 from
    // the current position and 2 from the end, so (1, 2) is one past the end, and 3 is no origin.
    // The last two calls go to the end and back to the start.
    reader.init(buffer, 64);
    EXPECT_FALSE(reader.seek(-1, 0));
    EXPECT_FALSE(reader.seek(65, 0));
    EXPECT_FALSE(reader.seek(1, 2));
    EXPECT_FALSE(reader.seek(0, 3));
    EXPECT_TRUE(reader.seek(64, 0));
    EXPECT_TRUE(reader.seek(-64, 1));
    EXPECT_EQ(reader.tell(), 0);

    // A string whose count exceeds what is left reads as empty, and the next
    // field starts right after the count.
    const char text[] = {9, 0, 0, 0, 'a', 'b', 'c'};
    // The count says 9 but 3 bytes are left. Position 4 shows that the count was consumed and none
    // of the characters.
    reader.init(text, sizeof(text));
    EXPECT_EQ(reader.readString(), "");
    EXPECT_EQ(reader.tell(), 4);
    const char good[] = {2, 0, 0, 0, 'o', 'k'};
    reader.init(good, sizeof(good));
    EXPECT_EQ(reader.readString(), "ok");
}

TEST(Bundle3DMalformedTest, BinaryBundlesThatLie)
{
    // Nine floats make three vertices of three components, so 0 to 2 are the indices that fit.
    const std::vector<float> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    MalformedBytes hugeChildren;
    // One node that closes with a child count of 2^32 - 1 and no child after it.
    hugeChildren.u32(1).str("n").u8(0).matrix().u32(0).u32(0xFFFFFFFF);
    MalformedBytes deepNodes;
    deepNodes.u32(1);
    // Each node announces one child, so they nest 400 levels, deeper than the reader follows.
    for (int i = 0; i < 400; ++i)
        deepNodes.str("n").u8(0).matrix().u32(0).u32(1);
    MalformedBytes hugeLinks;
    // A complete skin of one bone up to its link count, which claims 2^28 links where the data
    // ends.
    hugeLinks.str("skin").matrix().u32(1).str("a").matrix().str("a").matrix().u32(0x10000000);
    MalformedBytes hugeKeys;
    // The key count is 2^30. Times 4 bytes that is 2^32, which wraps to 0 in 32-bit arithmetic, so
    // a size check done that way would let it through. The attribute of 0x40000000 components
    // below has the same property.
    hugeKeys.str("anim").f32(1).u32(1).str("bone").u32(0x40000000);
    MalformedBytes hugeMaterials;
    hugeMaterials.u32(0x7FFFFFFF);

    struct Case
    {
        const char* name;
        std::string bytes;
        // load fails where the signature or the reference table is wrong. A fault inside a
        // section, or an offset past the end, shows when that section is read, so those rows have
        // loaded true and meshes false. The good mesh proves that the helpers write a valid
        // bundle, so the refusals come from the altered values.
        bool loaded, meshes;
    } cases[] = {
        {"signature with a non-zero fourth byte", "C3B\1" + malformedBundle(5, {}).substr(4), false, false},
        {"reference count past the data", std::string("C3B\0\0\5", 6) + std::string("\xFF\xFF\xFF\x0F", 4), false,
         false},
        {"empty reference id", malformedBundle(5, {{"", 34, malformedMesh(9, triangle, 3, {0, 1, 2})}}), false, false},
        {"section offset past the end",
         malformedBundle(5, {{"m", 34, ""}}).substr(0, 10) + MalformedBytes().str("m").u32(34).u32(1000000).bytes,
         true, false},
        {"float count past the data", malformedBundle(6, {{"m", 34, malformedMesh(100000000, triangle, 3, {0, 1, 2})}}),
         true, false},
        {"index count past the data", malformedBundle(6, {{"m", 34, malformedMesh(9, triangle, 60000, {0, 1, 2})}}),
         true, false},
        {"index past the vertices", malformedBundle(6, {{"m", 34, malformedMesh(9, triangle, 3, {0, 1, 3})}}), true,
         false},
        {"attribute of no component", malformedBundle(6, {{"m", 34, malformedMesh(9, triangle, 3, {0, 1, 2}, 0)}}),
         true, false},
        {"attribute of 2^30 components",
         malformedBundle(6, {{"m", 34, malformedMesh(9, triangle, 3, {0, 1, 2}, 0x40000000)}}), true, false},
        {"good mesh", malformedBundle(6, {{"m", 34, malformedMesh(9, triangle, 3, {0, 1, 2})}}), true, true},
        {"mesh count past the data", malformedBundle(6, {{"m", 34, MalformedBytes().u32(0xFFFFFFFF).bytes}}), true,
         false},
        {"child count past the data", malformedBundle(7, {{"n", 2, hugeChildren.bytes}}), true, false},
        {"nodes nested 400 deep", malformedBundle(7, {{"n", 2, deepNodes.bytes}}), true, false},
        {"link count past the data", malformedBundle(7, {{"s", 36, hugeLinks.bytes}}), true, false},
        {"key count past the data", malformedBundle(7, {{"a", 3, hugeKeys.bytes}}), true, false},
        {"material count past the data", malformedBundle(7, {{"t", 16, hugeMaterials.bytes}}), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MalformedModel model;
        malformedRead(malformedTestFolder().write("case.c3b", c.bytes), model);
        EXPECT_EQ(model.loaded, c.loaded);
        EXPECT_EQ(model.meshes, c.meshes);
        // A refused mesh leaves no half-read entry in the list.
        EXPECT_EQ(model.meshDatas.meshDatas.size(), c.meshes ? 1u : 0u);
        EXPECT_FALSE(model.skin);
        EXPECT_FALSE(model.animation);
        // The material section may be refused or read as an empty list; either passes, as long as
        // no material comes out.
        EXPECT_FALSE(model.materials && !model.materialDatas.materials.empty());
    }
    // The node readers keep what was read before the node that lies.
    MalformedModel model;
    malformedRead(malformedTestFolder().write("deep.c3b", malformedBundle(7, {{"n", 2, deepNodes.bytes}})), model);
    int depth = 0;
    // Follows the first child down and counts the nodes. With the root as level 0,
    // kMaxHierarchyDepth + 1 of the 400 are left.
    for (const NodeData* node = model.nodeDatas.nodes.empty() ? nullptr : model.nodeDatas.nodes[0]; node;
         node = node->children.empty() ? nullptr : node->children[0])
        ++depth;
    EXPECT_EQ(depth, Bundle3D::kMaxHierarchyDepth + 1);
    // The model still holds the deep nodes, so an empty list also shows that reading nodes clears
    // what was there. Here the root itself is the node that lies, so nothing is kept.
    malformedRead(malformedTestFolder().write("children.c3b", malformedBundle(7, {{"n", 2, hugeChildren.bytes}})), model);
    EXPECT_TRUE(model.nodeDatas.nodes.empty());
}

TEST(Bundle3DMalformedTest, VersionBranchesOfTheBinaryForm)
{
    // The same later-form mesh (its stored box all zeros) in three versions:
    // 0.5 computes the box, 0.6 and 1.2 read it; 1.2 builds its nodes from
    // the skin.
    const std::string mesh = malformedMesh(9, {0, 0, 0, 1, 0, 0, 0, 2, 0}, 3, {0, 1, 2});
    MalformedBytes skin;
    // One bone that is also the root, moved 4 along y so that the skeleton built from it can be
    // recognised, and no links.
    skin.str("skin").matrix().u32(1).str("bone").matrix().str("bone").matrix(4).u32(0);
    struct Case
    {
        uint8_t major, minor;
        // The third vertex has y = 2, so 2 means the box was worked out from the vertices and 0
        // that the stored zeros were read.
        float boxMaxY;
        size_t skeletons;
    } cases[] = {{0, 5, 2, 0}, {0, 6, 0, 0}, {1, 2, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minor);
        std::string bytes = malformedBundle(c.minor, {{"m", 34, mesh}, {"s", 36, skin.bytes}});
        // Bytes 0 to 3 are the signature, so byte 4 is the major version, which malformedBundle
        // leaves at 0.
        bytes[4] = static_cast<char>(c.major);
        MalformedModel model;
        malformedRead(malformedTestFolder().write("version.c3b", bytes), model);
        ASSERT_TRUE(model.meshes);
        EXPECT_EQ(model.meshDatas.meshDatas[0]->partBoxes.at(0)._max.y, c.boxMaxY);
        EXPECT_EQ(model.meshDatas.meshDatas[0]->partIds.at(0), "part");
        ASSERT_EQ(model.nodeDatas.skeleton.size(), c.skeletons);
        if (c.skeletons) {
            EXPECT_EQ(model.nodeDatas.skeleton[0]->transform.m[13], 4.0f);
        }
    }
}

TEST(Bundle3DMalformedTest, BoneLinksOfAnyOrderBuildATree)
{
    // Node bones named as parents before they are children, a link back to
    // the root and a bone that is its own child.
    MalformedBytes skin;
    // Two skin bones, root and leaf. Names that turn up just in the links below become node bones.
    skin.str("skin").matrix().u32(2).str("root").matrix().str("leaf").matrix();
    // The root bone with its matrix, then the number of links. A link is a child, its parent and
    // the child's matrix.
    skin.str("root").matrix(0.5f).u32(5);
    // joint is met as a parent before its own matrix is known; the next link supplies it, with a y
    // translation of 2.
    skin.str("leaf").str("joint").matrix(3);
    skin.str("joint").str("root").matrix(2);
    // root under leaf would close the circle root, joint, leaf, root, and the next link makes leaf
    // its own parent. Both must stay out of the tree, or a walk down it would not end.
    skin.str("root").str("leaf").matrix(1);
    skin.str("leaf").str("leaf").matrix(3);
    // A pair with no tie to the root: both are listed as node bones, but neither appears in the
    // skeleton.
    skin.str("extra").str("loose").matrix(4);
    MalformedModel model;
    malformedRead(malformedTestFolder().write("links.c3b", malformedBundle(2, {{"s", 36, skin.bytes}})), model);
    ASSERT_TRUE(model.skin);
    // The order is that of first mention in the links, with the skin bones left out.
    EXPECT_EQ(model.skinData.nodeBoneNames, std::vector<std::string>({"joint", "extra", "loose"}));
    EXPECT_EQ(model.skinData.nodeBoneOriginMatrices.at(0).m[13], 2.0f);
    EXPECT_EQ(model.skinData.nodeBoneOriginMatrices.at(2).m[13], 0.0f); // met only as a parent
    ASSERT_EQ(model.nodeDatas.skeleton.size(), 1u);
    const NodeData& root = *model.nodeDatas.skeleton[0];
    EXPECT_EQ(root.id, "root");
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0]->id, "joint");
    EXPECT_EQ(root.children[0]->transform.m[13], 2.0f);
    ASSERT_EQ(root.children[0]->children.size(), 1u);
    EXPECT_EQ(root.children[0]->children[0]->id, "leaf");
    EXPECT_TRUE(root.children[0]->children[0]->children.empty());
    // The version is 0.2 and the bundle has no node section, so one node comes from the skin. Its
    // part names the two skin bones, not the three node bones.
    ASSERT_EQ(model.nodeDatas.nodes.size(), 1u);
    EXPECT_EQ(model.nodeDatas.nodes[0]->parts.at(0)->boneNames.size(), 2u);
}

TEST(Bundle3DMalformedTest, TextBundlesThatLie)
{
    const std::string oldMesh = R"({"version": [1, 2], "mesh": [{"attributes": [{"size": 3, "type": "GL_FLOAT",
        "attribute": "VERTEX_ATTRIB_POSITION"}], "body": [{"vertexsize": %V, "vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0],
        "indexnum": %N, "indices": %I}]}]})";
    // The values go in as raw JSON text, so a case can also pass one of the wrong kind, such as a
    // quoted "3" for a number. The marks are replaced in a copy, which leaves the template whole.
    auto old = [&](const char* vertexsize, const char* indexnum, const char* indices) {
        std::string text = oldMesh;
        text.replace(text.find("%V"), 2, vertexsize);
        text.replace(text.find("%N"), 2, indexnum);
        text.replace(text.find("%I"), 2, indices);
        return text;
    };
    // This form has no separate counts, so the cases vary the parts and their indices.
    auto current = [](const char* parts) {
        return std::string(R"({"version": "0.7", "meshes": [{"attributes": [{"size": 3, "type": "GL_FLOAT",
            "attribute": "VERTEX_ATTRIB_POSITION"}], "vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0], "parts": )")
            + parts + "}]}";
    };
    struct Case
    {
        const char* name;
        std::string text;
        bool loaded, meshes;
        // The number of floats kept. With vertexsize 6 the last three of the nine are dropped,
        // which leaves two vertices, so that row uses indices up to 1. Index 65536 cut to 16 bits
        // would be 0, a vertex that exists, so the range has to be checked before the value is
        // narrowed.
        size_t vertices;
    } cases[] = {
        {"not JSON", "{\"version\": \"0.5\", ", false, false, 0},
        {"empty file", "", false, false, 0},
        {"no version", R"({"meshes": []})", false, false, 0},
        {"numeric version", R"({"version": 5})", false, false, 0},
        {"not an object", R"(["version"])", false, false, 0},
        {"no mesh", R"({"version": [1, 2]})", true, false, 0},
        {"empty mesh", R"({"version": [1, 2], "mesh": []})", true, false, 0},
        {"mesh without body", R"({"version": [1, 2], "mesh": [{"attributes": []}]})", true, false, 0},
        {"empty body", R"({"version": "0.2", "mesh": [{"body": []}]})", true, false, 0},
        {"good old mesh", old("9", "3", "[0, 1, 2]"), true, true, 9},
        {"vertices past vertexsize", old("6", "3", "[0, 1, 1]"), true, true, 6},
        {"vertexsize past the vertices", old("1000000000", "3", "[0, 1, 2]"), true, false, 0},
        {"negative vertexsize", old("-1", "3", "[0, 1, 2]"), true, false, 0},
        {"indexnum past the indices", old("9", "4", "[0, 1, 2]"), true, false, 0},
        {"missing indexnum", old("9", "\"3\"", "[0, 1, 2]"), true, false, 0},
        {"index past the vertices", old("9", "3", "[0, 1, 3]"), true, false, 0},
        {"index past 16 bits", old("9", "3", "[0, 1, 65536]"), true, false, 0},
        {"negative index", current(R"([{"id": "p", "indices": [0, -1, 2]}])"), true, false, 0},
        {"fractional index", current(R"([{"id": "p", "indices": [0, 1.5, 2]}])"), true, false, 0},
        {"text index", current(R"([{"id": "p", "indices": [0, "1", 2]}])"), true, false, 0},
        {"good current mesh", current(R"([{"id": 7, "indices": [0, 1, 2]}])"), true, true, 9},
        {"current index past the vertices", current(R"([{"id": "p", "indices": [0, 1, 3]}])"), true, false, 0},
        {"attribute size as text", R"({"version": "0.5", "meshes": [{"attributes": [{"size": "3"}]}]})", true,
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MalformedModel model;
        malformedRead(malformedTestFolder().write("case.c3t", c.text), model);
        EXPECT_EQ(model.loaded, c.loaded);
        if (!c.loaded)
            continue;
        EXPECT_EQ(model.meshes, c.meshes);
        // Fatal, because the first mesh is read by index below.
        ASSERT_EQ(model.meshDatas.meshDatas.size(), c.meshes ? 1u : 0u);
        if (c.meshes) {
            EXPECT_EQ(model.meshDatas.meshDatas[0]->vertices.size(), c.vertices);
            // The old meshes give no id and the good current one gives the number 7, so an
            // accepted part has no readable id in either form.
            for (const std::string& id : model.meshDatas.meshDatas[0]->partIds)
                EXPECT_EQ(id, ""); // a number where a text belongs reads as empty
        }
    }
}

TEST(Bundle3DMalformedTest, TextNodesSkinsAndAnimations)
{
    // Closes all 2000 levels, so the text is well-formed JSON and the nesting alone is at stake.
    std::string closing;
    for (int i = 0; i < 2000; ++i)
        closing += "]}";
    std::string deep = R"({"version": "0.7", "nodes": [)";
    for (int i = 0; i < 2000; ++i)
        deep += R"({"id": "n", "children": [)";
    deep += closing + "]}";
    MalformedModel model;
    malformedRead(malformedTestFolder().write("deep.c3t", deep), model);
    ASSERT_TRUE(model.loaded);
    // Levels past the limit are left out.
    int depth = 0;
    for (const NodeData* node = model.nodeDatas.nodes.empty() ? nullptr : model.nodeDatas.nodes[0]; node;
         node = node->children.empty() ? nullptr : node->children[0])
        ++depth;
    EXPECT_EQ(depth, Bundle3D::kMaxHierarchyDepth + 1);

    // The top-level nodes are one with 20 matrix numbers, one with 12, one whose bone names no
    // node, one with an empty mesh part id, and a skeleton whose first child has a part without a
    // material. The animation id "a" comes twice, with different lengths.
    const std::string text = R"({"version": "0.7", "nodes": [
        {"id": "long", "transform": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1, 99, 99, 99, 99]},
        {"id": "short", "transform": [2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0]},
        {"id": 12, "skeleton": "yes", "parts": [{"meshpartid": "p", "materialid": "m", "bones": [{"transform": []}]}]},
        {"id": "bad", "parts": [{"meshpartid": "", "materialid": "m"}]},
        {"id": "keep", "skeleton": true, "children": [{"id": "c", "parts": [{"meshpartid": "p"}]}, {"id": "d"}]}],
      "animations": [{"id": "a", "length": 1, "bones": [{"boneId": "b", "keyframes": [{"keytime": 0}]}]},
                     {"id": "a", "length": 2, "bones": [{"boneId": "b", "keyframes": [
                        {"keytime": 0.5, "rotation": [0, 0, 0, 1]}, {"keytime": 1, "translation": [1, 2]}]}]}],
      "skin": [{"bones": []}]})";
    MalformedModel nodes;
    malformedRead(malformedTestFolder().write("nodes.c3t", text), nodes);
    ASSERT_TRUE(nodes.loaded);
    // Nodes with incomplete parts are left out whole and "keep" goes to the skeleton list, so
    // "long" and "short" remain.
    ASSERT_EQ(nodes.nodeDatas.nodes.size(), 2u);
    EXPECT_EQ(nodes.nodeDatas.nodes[0]->transform.m[14], 7.0f); // surplus numbers left out
    EXPECT_EQ(nodes.nodeDatas.nodes[0]->transform.m[15], 1.0f);
    EXPECT_EQ(nodes.nodeDatas.nodes[1]->transform.m[0], 2.0f);
    EXPECT_EQ(nodes.nodeDatas.nodes[1]->transform.m[15], 1.0f); // identity's
    ASSERT_EQ(nodes.nodeDatas.skeleton.size(), 1u);
    EXPECT_EQ(nodes.nodeDatas.skeleton[0]->id, "keep");
    // The rule holds below the top level too: "c" is left out, and its sibling "d" moves up to
    // position 0.
    ASSERT_EQ(nodes.nodeDatas.skeleton[0]->children.size(), 1u);
    EXPECT_EQ(nodes.nodeDatas.skeleton[0]->children[0]->id, "d");
    // Skins need their bone hierarchy; the animation of a repeated id is the
    // later one.
    EXPECT_FALSE(nodes.skin);
    // malformedRead does not ask for animation "a", so the file is opened again; it is still in
    // the folder, as nothing has been written over it.
    Bundle3D* bundle = Bundle3D::createBundle();
    ASSERT_TRUE(bundle->load(malformedTestFolder().path() + "nodes.c3t"));
    Animation3DData animation;
    ASSERT_TRUE(bundle->loadAnimationData("a", &animation));
    EXPECT_EQ(animation.totalTime, 2.0f);
    // The earlier entry with this id has no rotation, so the key comes from the later one.
    EXPECT_EQ(animation.rotationKeys.at("b").size(), 1u);
    // Two numbers are too few for a translation, so no key is made. The bone must still have its
    // entry, as at() would throw without one.
    EXPECT_TRUE(animation.translationKeys.at("b").empty());
    EXPECT_TRUE(animation.scaleKeys.at("b").empty());
    EXPECT_FALSE(bundle->loadAnimationData("missing", &animation));
    Bundle3D::destroyBundle(bundle);

    // Old versions without a usable skin get one plain node.
    for (const char* skin : {"", R"(, "skin": [])", R"(, "skin": [{"bones": [{"node": "a"}]}])",
                             R"(, "skin": [{"bones": [{"node": "a"}]}, {"id": "a", "children": [{"id": "a"}]}])"}) {
        // The endings are: no skin, an empty list, bones without a hierarchy, and a hierarchy in
        // which "a" is its own child. A skeleton may come out or not, so the check below asks for
        // at most one.
        SCOPED_TRACE(skin);
        MalformedModel old;
        malformedRead(malformedTestFolder().write("old.c3t", std::string(R"({"version": "0.2", "material": [])") + skin + "}"),
                      old);
        ASSERT_TRUE(old.loaded);
        EXPECT_TRUE(old.materials);
        ASSERT_EQ(old.nodeDatas.nodes.size(), 1u);
        EXPECT_LE(old.nodeDatas.skeleton.size(), 1u);
    }
}

TEST(Bundle3DMalformedTest, EveryTruncationOfTheFixtures)
{
    for (const char* name : {"strip.c3b", "strip_old.c3b", "cube.c3b", "strip.c3t", "strip_old.c3t"}) {
        SCOPED_TRACE(name);
        const std::string bytes = test::readFile(kMalformedTestData + name);
        // With an empty string the loop below would not run once, and the test would pass without
        // having tried anything.
        ASSERT_FALSE(bytes.empty());
        const std::string extension = std::string(name).substr(std::strlen(name) - 4);
        // Binary files are cut at every byte, text at every seventh length.
        const size_t step = extension == ".c3t" ? 7 : 1;
        for (size_t length = 0; length < bytes.size(); length += step) {
            MalformedModel model;
            malformedRead(malformedTestFolder().write("cut" + extension, bytes.substr(0, length)), model);
            // JSON is incomplete until its last bracket, so a cut text must not load. A cut of one
            // byte may take just a final newline, so that length is left open. A binary prefix can
            // still hold whole sections, so for it the checks in malformedRead are what counts.
            if (extension == ".c3t" && length + 1 < bytes.size()) {
                EXPECT_FALSE(model.loaded) << length;
            }
            // A fatal failure in malformedRead returns from that function alone, so the test stops
            // here itself instead of repeating it for the lengths that follow.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(Bundle3DMalformedTest, AttributesOfATypeNoVertexHas)
{
    // A mesh is refused when an attribute's type is no component type of a
    // GL ES 2.0 vertex: glVertexAttribPointer would refuse it and leave the
    // attribute with the pointer it had.
    const std::vector<float> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // A good triangle but for the type name, so the answer turns on that name alone.
    auto binary = [&](const std::string& type) {
        return malformedBundle(6, {{"m", 34, malformedMesh(9, triangle, 3, {0, 1, 2}, 3, type)}});
    };
    // The whole member comes in with its trailing comma, so an empty argument leaves the member
    // out and the JSON stays valid.
    auto text = [](const std::string& typeMember) {
        return R"({"version": "0.7", "meshes": [{"attributes": [{"size": 3, )" + typeMember
            + R"("attribute": "VERTEX_ATTRIB_POSITION"}], "vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0],
            "parts": [{"id": "p", "indices": [0, 1, 2]}]}]})";
    };
    const struct
    {
        const char* name;
        std::string file, bytes;
        // Floats, unsigned bytes and shorts are accepted here. Among the refused are names that
        // are real but do not fit: 32-bit integers, which ES 2.0 vertices lack, and texture wrap
        // modes.
        bool meshes;
    } cases[] = {
        {"binary floats", "case.c3b", binary("GL_FLOAT"), true},
        {"binary bytes", "case.c3b", binary("GL_UNSIGNED_BYTE"), true},
        {"binary GL_FLOXT", "case.c3b", binary("GL_FLOXT"), false},
        {"binary empty type", "case.c3b", binary(""), false},
        {"binary wrap mode", "case.c3b", binary("REPEAT"), false},
        {"binary 32-bit integers", "case.c3b", binary("GL_INT"), false},
        {"text floats", "case.c3t", text(R"("type": "GL_FLOAT", )"), true},
        {"text shorts", "case.c3t", text(R"("type": "GL_SHORT", )"), true},
        {"text GL_FLOXT", "case.c3t", text(R"("type": "GL_FLOXT", )"), false},
        {"text without a type", "case.c3t", text(""), false},
        {"text number type", "case.c3t", text(R"("type": 5126, )"), false},
        {"text wrap mode", "case.c3t", text(R"("type": "CLAMP", )"), false},
        {"text unsigned 32-bit integers", "case.c3t", text(R"("type": "GL_UNSIGNED_INT", )"), false},
        {"fixture cube_floxt.c3b", "cube_floxt.c3b", test::readFile(kMalformedTestData + "cube_floxt.c3b"), false},
        {"fixture cube_floxt.c3t", "cube_floxt.c3t", test::readFile(kMalformedTestData + "cube_floxt.c3t"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Matters for the two fixtures read from disk: an empty one would fail to load, which says
        // nothing about types.
        ASSERT_FALSE(c.bytes.empty());
        MalformedModel model;
        malformedRead(malformedTestFolder().write(c.file, c.bytes), model);
        // The type is looked at when the meshes are read, so load succeeds for the refused rows
        // too.
        EXPECT_TRUE(model.loaded);
        EXPECT_EQ(model.meshes, c.meshes);
        EXPECT_EQ(model.meshDatas.meshDatas.size(), c.meshes ? 1u : 0u);
    }
}
