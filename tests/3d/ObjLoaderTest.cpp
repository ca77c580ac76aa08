// The OBJ and MTL reader: fans, reference forms and the vertex cache shared
// by the shapes, group names, material libraries and their keywords, and the
// bounds it holds outside files to: long names and lines, references to data
// not read, more vertices than 16-bit indices reach, libraries outside the
// model's folder.

#include "kite/3d/ObjLoader.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace kite;

namespace {

// The folder is made on first use and shared by the tests in this process, so files written by one
// test are still there for the next.
const test::ScratchFolder& objLoaderTestFolder()
{
    static const test::ScratchFolder folder("/tmp/kite-objloader-test-XXXXXX");
    return folder;
}

// Reads `text` as an OBJ file; the error text goes to *error.
ObjLoader::shapes_t objLoaderTestRead(const std::string& text, std::string* error = nullptr)
{
    // The OBJ text always goes to the same file name, and the folder is passed as the base path,
    // so an mtllib line finds libraries written there earlier.
    ObjLoader::shapes_t shapes;
    const std::string path = objLoaderTestFolder().write("model.obj", text);
    const std::string result = ObjLoader::LoadObj(shapes, path.c_str(), objLoaderTestFolder().path().c_str());
    if (error)
        *error = result;
    return shapes;
}

// Three positions and no face, so a test can put lines before its own faces. References 1 to 3, or
// -3 to -1, are valid after it.
const char* const kObjLoaderTestTriangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";

} // namespace

TEST(ObjLoaderTest, FacesBecomeFansOfSharedVertices)
{
    struct Case
    {
        const char* text;
        std::vector<uint16_t> indices;
        // Numbers of floats, not of vertices. In the fourth case the references 1/1, 2/2 and 3/1
        // make three vertices, so 9 and 6, and the repeated 1/1 takes index 0 again. The fan
        // around the first corner is then 0 1 2, 0 2 0.
        size_t positions, normals, texcoords;
    } cases[] = {
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", {0, 1, 2, 0, 2, 3}, 12, 0, 0},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf -3 -2 -1\n", {0, 1, 2}, 9, 0, 0},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n", {0, 1, 2}, 9, 9, 0},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 1\nf 1/1 2/2 3/1 1/1\n", {0, 1, 2, 0, 2, 0}, 9, 0, 6},
        {"v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nvt 0.5 0.25\r\nvn 0 0 1\r\nf 1/1/1 2/1/1 3/1/1\r\n", {0, 1, 2}, 9, 9, 6},
        // Faces of fewer than three references give no triangle.
        {"v 0 0 0\nv 1 0 0\nf 1 2\nf 1\n", {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with a text the reader does not give, so an error string left unwritten would be
        // noticed.
        std::string error = "unset";
        ObjLoader::shapes_t shapes = objLoaderTestRead(c.text, &error);
        EXPECT_EQ(error, "");
        // Holds for the last case too: faces that are too short still make a shape, just one
        // without indices. Its positions are never used by a triangle and so are not output.
        ASSERT_EQ(shapes.shapes.size(), 1u);
        EXPECT_EQ(shapes.shapes[0].mesh.indices, c.indices);
        EXPECT_EQ(shapes.positions.size(), c.positions);
        EXPECT_EQ(shapes.normals.size(), c.normals);
        EXPECT_EQ(shapes.texcoords.size(), c.texcoords);
    }
    ObjLoader::shapes_t shapes = objLoaderTestRead("v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n");
    // The file has a single normal, but the output arrays run in parallel by vertex, so it is
    // repeated for each of the three.
    EXPECT_EQ(shapes.normals, std::vector<float>({0, 0, 1, 0, 0, 1, 0, 0, 1}));
    shapes = objLoaderTestRead("v 0.12345678912 -2.5 3e2\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    // Digits after the seventh decimal are dropped. The full number would lie about 12 float steps
    // away, and EXPECT_FLOAT_EQ accepts only 4.
    EXPECT_FLOAT_EQ(shapes.positions[0], 0.1234567f);
    EXPECT_FLOAT_EQ(shapes.positions[1], -2.5f);
    EXPECT_FLOAT_EQ(shapes.positions[2], 300.0f);
}

TEST(ObjLoaderTest, ShapesFollowGroupsAndShareVertices)
{
    // A name line closes the shape collected so far, and the end of the file closes the last.
    // Faces before the first name form an unnamed shape, "g second third" keeps only the first
    // word, and a bare "g" goes back to no name.
    ObjLoader::shapes_t shapes = objLoaderTestRead(std::string(kObjLoaderTestTriangle)
                                                   + "f 1 2 3\no first\nf 3 2 1\ng second third\nf 1 2 3\ng \nf 2 3 1\n");
    ASSERT_EQ(shapes.shapes.size(), 4u);
    EXPECT_EQ(shapes.shapes[0].name, "");
    EXPECT_EQ(shapes.shapes[1].name, "first");
    EXPECT_EQ(shapes.shapes[2].name, "second");
    EXPECT_EQ(shapes.shapes[3].name, "");
    // Four faces in four shapes, but the vertex cache outlives a shape: the three vertices are
    // stored once, and "f 3 2 1" merely lists them as 2, 1, 0.
    EXPECT_EQ(shapes.positions.size(), 9u);
    EXPECT_EQ(shapes.shapes[1].mesh.indices, std::vector<uint16_t>({2, 1, 0}));
    // The first shape has the reset material.
    EXPECT_EQ(shapes.shapes[0].material.name, "");
    EXPECT_EQ(shapes.shapes[0].material.dissolve, 1.0f);
    EXPECT_EQ(shapes.shapes[0].material.shininess, 1.0f);

    std::string error;
    shapes = objLoaderTestRead("# nothing\n\n", &error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(shapes.shapes.empty());

    const std::string missing = objLoaderTestFolder().path() + "missing.obj";
    EXPECT_EQ(ObjLoader::LoadObj(shapes, missing.c_str()), "Cannot open file [" + missing + "]\n");
    EXPECT_TRUE(shapes.shapes.empty());
}

TEST(ObjLoaderTest, MaterialLibraries)
{
    objLoaderTestFolder().write("first.mtl", "newmtl red\nKd 1 0 0\nTr 0.3\nNs 12\nillum 2\nKa 0.1 0.2 0.3\nKe 1 1 1\n"
                                             "map_Kd  spaced.png\nmap_Ks tex.png\r\nbump_opt -bm 2 b.png\nnewmtl red\nKd 0 1 0\n");
    objLoaderTestFolder().write("second.mtl", "newmtl blue\nKd 0 0 1\nd 0.3\nmap_Kd2 x.png\nNi 1.5\n");
    // A usemtl line closes the current shape, so each of the four faces gets its own. "none" is in
    // no library and gives the reset material.
    ObjLoader::shapes_t shapes = objLoaderTestRead(std::string("mtllib first.mtl\n") + kObjLoaderTestTriangle
                                                   + "usemtl red\nf 1 2 3\nusemtl none\nf 1 2 3\n"
                                                     "mtllib second.mtl\nusemtl red\nf 1 2 3\nusemtl blue\nf 1 2 3\n");
    ASSERT_EQ(shapes.shapes.size(), 4u);
    const ObjLoader::material_t& red = shapes.shapes[0].material;
    EXPECT_EQ(red.name, "red");
    EXPECT_EQ(red.diffuse[0], 1.0f); // the first "red" stays
    // Tr is taken as the dissolve value itself, like d, and is not turned into 1 - 0.3.
    EXPECT_FLOAT_EQ(red.dissolve, 0.3f);
    EXPECT_EQ(red.shininess, 12.0f);
    EXPECT_EQ(red.illum, 2);
    EXPECT_FLOAT_EQ(red.ambient[2], 0.3f);
    EXPECT_EQ(red.emission[1], 1.0f);
    // Exactly one character after the keyword is skipped, so the second space stays part of the
    // name.
    EXPECT_EQ(red.diffuseTexture, " spaced.png");
    EXPECT_EQ(red.specularTexture, "tex.png");
    // An unrecognised keyword is kept with the rest of its line as one string, options included.
    EXPECT_EQ(red.extraParameters.at("bump_opt"), "-bm 2 b.png");
    EXPECT_EQ(shapes.shapes[1].material.name, "");
    // Only the second library's materials remain.
    EXPECT_EQ(shapes.shapes[2].material.name, "");
    const ObjLoader::material_t& blue = shapes.shapes[3].material;
    EXPECT_EQ(blue.name, "blue");
    EXPECT_FLOAT_EQ(blue.dissolve, 0.3f);
    // Keywords match as whole words: map_Kd2 must not be read as map_Kd, so the diffuse texture
    // stays unset.
    EXPECT_EQ(blue.extraParameters.at("map_Kd2"), "x.png");
    EXPECT_EQ(blue.diffuseTexture, "");

    std::map<std::string, ObjLoader::material_t> materials;
    EXPECT_EQ(LoadMtl(materials, "second.mtl", objLoaderTestFolder().path().c_str()), "");
    // Besides "blue" there is an entry for the state before the first newmtl, stored under an
    // empty name.
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials.count(""), 1u);
    EXPECT_FLOAT_EQ(materials.at("blue").ior, 1.5f);
    EXPECT_EQ(LoadMtl(materials, "none.mtl", "/nowhere/"), "Cannot open file [/nowhere/none.mtl]\n");
    // The map held two entries before this call, so a failed open must clear what an earlier
    // library left.
    EXPECT_TRUE(materials.empty());
    EXPECT_EQ(trim("name\r\n\r\n"), "name");
    EXPECT_EQ(trim("\r\n"), "");
}

TEST(ObjLoaderTest, OutsideDataStaysInBounds)
{
    // A name past 4,095 characters is cut.
    ObjLoader::shapes_t shapes
        = objLoaderTestRead(std::string(kObjLoaderTestTriangle) + "o " + std::string(5000, 'n') + "\nf 1 2 3\n");
    ASSERT_EQ(shapes.shapes.size(), 1u);
    EXPECT_EQ(shapes.shapes[0].name, std::string(4095, 'n'));

    // A line past 8,191 characters ends the reading after its first part.
    shapes = objLoaderTestRead(std::string(kObjLoaderTestTriangle) + "f 1 2 3" + std::string(9000, ' ')
                               + "\no later\nf 1 2 3\n");
    ASSERT_EQ(shapes.shapes.size(), 1u);
    EXPECT_EQ(shapes.shapes[0].name, "");

    // Faces that refer to data not read yet are left out.
    for (const char* face : {"f 1 2 4\n", "f 0 -4 1\n", "f 1/1 2/1 3/1\n", "f 1//2 2//1 3//1\n", "f 1/1/1 2 3\n"}) {
        SCOPED_TRACE(face);
        shapes = objLoaderTestRead(std::string(kObjLoaderTestTriangle) + "vn 0 0 1\n" + face + "f 1 2 3\n");
        ASSERT_EQ(shapes.shapes.size(), 1u);
        EXPECT_EQ(shapes.shapes[0].mesh.indices, std::vector<uint16_t>({0, 1, 2}));
    }
    // Unlike faces that are merely too short, refused ones leave no shape behind.
    shapes = objLoaderTestRead("f 1 2 3\nf 0 0 0\n");
    ASSERT_EQ(shapes.shapes.size(), 0u);

    // Libraries outside the model's folder are not read.
    objLoaderTestFolder().write("outside.mtl", "newmtl red\nKd 1 0 0\n");
    // A step to the parent, an absolute path, and a step written with backslashes. The face is
    // read all the same, but with the reset material.
    for (const char* library : {"../outside.mtl", "/tmp/outside.mtl", "sub\\..\\outside.mtl"}) {
        SCOPED_TRACE(library);
        shapes = objLoaderTestRead(std::string("mtllib ") + library + "\n" + kObjLoaderTestTriangle
                                   + "usemtl red\nf 1 2 3\n");
        ASSERT_EQ(shapes.shapes.size(), 1u);
        EXPECT_EQ(shapes.shapes[0].material.name, "");
    }
    // Bytes after a zero byte are not read.
    shapes = objLoaderTestRead(std::string(kObjLoaderTestTriangle) + "f 1 2 3\n" + std::string(1, '\0') + "o x\n");
    EXPECT_EQ(shapes.shapes.size(), 1u);
}

TEST(ObjLoaderTest, VerticesPastSixteenBitIndicesAreRefused)
{
    // Triangles over n distinct positions.
    auto fan = [](size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i)
            text += "v " + std::to_string(i) + " 0 0\n";
        // Writing i + 2 < n avoids n - 2, which would wrap around for a small unsigned n. Vertices
        // are output only when a face uses them, so the triples must cover the positions in turn.
        for (size_t i = 0; i + 2 < n; i += 3)
            text += "f " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " " + std::to_string(i + 3) + "\n";
        // Takes in the one or two positions the triples leave over. For n = 65536 the loop ends at
        // position 65535, and this face adds the last one.
        text += "f 1 " + std::to_string(n - 1) + " " + std::to_string(n) + "\n";
        return text;
    };
    std::string error;
    ObjLoader::shapes_t shapes = objLoaderTestRead(fan(65536), &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(shapes.shapes.size(), 1u);
    EXPECT_EQ(shapes.positions.size(), 65536u * 3);
    // The largest value a 16-bit index can hold, so this file is exactly at the limit.
    EXPECT_EQ(shapes.shapes[0].mesh.indices.back(), 65535);

    // One vertex more would need index 65536, which wraps to 0 in 16 bits. The whole file is
    // refused, and no partial shapes or positions come back.
    shapes = objLoaderTestRead(fan(65537), &error);
    EXPECT_NE(error.find("Too many vertices"), std::string::npos);
    EXPECT_TRUE(shapes.shapes.empty());
    EXPECT_TRUE(shapes.positions.empty());
}
