// The model readers' throughput against a plain read of the same file: a
// generated OBJ of 65,000 distinct vertices (positions, normals, texture
// coordinates) and a generated binary bundle of about 10 MB (five meshes of
// 65,000 vertices). The files are written to /tmp when the benchmark starts.
// MB/s of the reader / MB/s of the plain read is the figure to compare.

#include "kite/3d/Bundle3D.h"
#include "kite/platform/FileUtils.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Times Bundle3D parsing an OBJ file and a binary bundle, each paired with a benchmark that only
// loads the same file through FileUtils. Both halves of a pair ask one builder function for the
// path; its first call generates the file in a shared temporary folder and later calls reuse it,
// so generation stays outside the timed loops. Rates count bytes of file, not of parsed data, so
// the two figures of a pair can be divided.
constexpr int kModelBenchVertices = 65000;
constexpr int kModelBenchMeshes = 5;

// The generated files' folder, removed with them at exit.
struct ModelBenchFolder
{
    std::string path;
    ModelBenchFolder()
    {
        // mkdtemp overwrites the X characters in place, so it needs a writable array. If it fails,
        // path stays empty and the destructor removes nothing.
        char name[] = "/tmp/kite-model-bench-XXXXXX";
        if (mkdtemp(name))
            path = std::string(name) + "/";
    }
    ~ModelBenchFolder()
    {
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
};

const std::string& modelBenchFolder()
{
    static const ModelBenchFolder folder;
    return folder.path;
}

// Columns of a grid; each vertex has its own position, normal and texture
// coordinate, so every face reference is a new output vertex.
const std::string& modelBenchObj()
{
    static const std::string path = [] {
        const std::string file = modelBenchFolder() + "grid.obj";
        std::ofstream out(file);
        char line[128];
        for (int i = 0; i < kModelBenchVertices; ++i) {
            // 250 columns by 260 rows: i = 251 is column 1, row 1, giving x 0.01, y 0.01, z 0.006
            // and texture coordinate 0.004, 0.003846. The normals are equal in value but written
            // once per vertex, so one index serves all three lists.
            std::snprintf(line, sizeof(line), "v %.6f %.6f %.6f\nvn 0 0 1\nvt %.6f %.6f\n", (i % 250) * 0.01,
                          (i / 250) * 0.01, 0.001 * (i % 7), (i % 250) / 250.0, (i / 250) / 260.0);
            out << line;
        }
        // OBJ indices start at 1, hence i + 1 for the first corner. The last triangle starts at i
        // = 64995, leaving the final two vertices unreferenced.
        for (int i = 0; i + 2 < kModelBenchVertices; i += 3) {
            std::snprintf(line, sizeof(line), "f %d/%d/%d %d/%d/%d %d/%d/%d\n", i + 1, i + 1, i + 1, i + 2, i + 2,
                          i + 2, i + 3, i + 3, i + 3);
            out << line;
        }
        // Returning destroys the stream, which flushes and closes the file before anyone gets its
        // path.
        return file;
    }();
    return path;
}

void modelBenchWrite(std::string& out, const void* data, size_t size)
{
    out.append(static_cast<const char*>(data), size);
}

void modelBenchU32(std::string& out, uint32_t value)
{
    modelBenchWrite(out, &value, 4);
}

// The length goes first and no terminator is written.
void modelBenchText(std::string& out, const std::string& text)
{
    modelBenchU32(out, static_cast<uint32_t>(text.size()));
    out += text;
}

const std::string& modelBenchBundle()
{
    static const std::string path = [] {
        std::string mesh;
        modelBenchU32(mesh, kModelBenchMeshes);
        for (int m = 0; m < kModelBenchMeshes; ++m) {
            modelBenchU32(mesh, 3);
            const char* names[] = {"VERTEX_ATTRIB_POSITION", "VERTEX_ATTRIB_NORMAL", "VERTEX_ATTRIB_TEX_COORD"};
            const uint32_t sizes[] = {3, 3, 2};
            for (int a = 0; a < 3; ++a) {
                modelBenchU32(mesh, sizes[a]);
                modelBenchText(mesh, "GL_FLOAT");
                modelBenchText(mesh, names[a]);
            }
            // A count of floats, not vertices or bytes: 65000 * 8 = 520000. The 8 must equal the
            // sum of sizes (3 + 3 + 2) and the length of vertex.
            modelBenchU32(mesh, kModelBenchVertices * 8);
            for (int i = 0; i < kModelBenchVertices; ++i) {
                const float vertex[8] = {(i % 250) * 0.01f, (i / 250) * 0.01f, static_cast<float>(m), 0, 0, 1,
                                         (i % 250) / 250.0f, (i / 250) / 260.0f};
                modelBenchWrite(mesh, vertex, sizeof(vertex));
            }
            modelBenchU32(mesh, 1);
            modelBenchText(mesh, "part" + std::to_string(m));
            modelBenchU32(mesh, kModelBenchVertices / 3 * 3);
            // Indices are 16 bits wide. The bound, 64998, must not exceed 65535, or i would wrap
            // to 0 and the loop would never end.
            for (uint16_t i = 0; i < kModelBenchVertices / 3 * 3; ++i)
                modelBenchWrite(mesh, &i, 2);
            const float box[6] = {0, 0, 0, 2.5f, 2.6f, static_cast<float>(m)};
            modelBenchWrite(mesh, box, sizeof(box));
        }
        // The explicit length keeps the embedded zero bytes, at which a plain literal would be
        // cut.
        std::string file("C3B\0\0\6", 6);
        modelBenchU32(file, 1);
        modelBenchText(file, "meshes");
        modelBenchU32(file, 34);
        // The offset of the mesh data, which follows this field directly: 24 bytes are written so
        // far, plus 4 for the field itself, gives 28.
        modelBenchU32(file, static_cast<uint32_t>(file.size() + 4));
        file += mesh;
        const std::string name = modelBenchFolder() + "grid.c3b";
        std::ofstream(name, std::ios::binary) << file;
        return name;
    }();
    return path;
}

void modelBenchPlainRead(benchmark::State& state, const std::string& path)
{
    int64_t bytes = 0;
    for (auto _ : state) {
        kite::Data data = kite::FileUtils::getInstance()->getDataFromFile(path);
        benchmark::DoNotOptimize(data.getBytes());
        // Adds the size actually returned by each read.
        bytes += data.getSize();
    }
    state.SetBytesProcessed(bytes);
}

void BM_ModelObjPlainRead(benchmark::State& state)
{
    modelBenchPlainRead(state, modelBenchObj());
}

void BM_ModelObjReader(benchmark::State& state)
{
    const std::string& path = modelBenchObj();
    const int64_t size = kite::FileUtils::getInstance()->getFileSize(path);
    for (auto _ : state) {
        kite::MeshDatas meshes;
        kite::MaterialDatas materials;
        kite::NodeDatas nodes;
        if (!kite::Bundle3D::loadObj(meshes, materials, nodes, path))
            state.SkipWithError("the OBJ file was not read");
        benchmark::DoNotOptimize(meshes.meshDatas.data());
    }
    state.SetBytesProcessed(size * state.iterations());
}

void BM_ModelBinaryPlainRead(benchmark::State& state)
{
    modelBenchPlainRead(state, modelBenchBundle());
}

void BM_ModelBinaryReader(benchmark::State& state)
{
    const std::string& path = modelBenchBundle();
    const int64_t size = kite::FileUtils::getInstance()->getFileSize(path);
    for (auto _ : state) {
        kite::Bundle3D* bundle = kite::Bundle3D::createBundle();
        kite::MeshDatas meshes;
        // The mesh count is checked too, so a partial parse does not pass as a full one.
        if (!bundle->load(path) || !bundle->loadMeshDatas(meshes) || meshes.meshDatas.size() != kModelBenchMeshes)
            state.SkipWithError("the bundle was not read");
        benchmark::DoNotOptimize(meshes.meshDatas.data());
        // Creating and destroying the bundle are both inside the timed loop, so their cost is part
        // of the result.
        kite::Bundle3D::destroyBundle(bundle);
    }
    state.SetBytesProcessed(size * state.iterations());
}

} // namespace

BENCHMARK(BM_ModelObjPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelObjReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelBinaryPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelBinaryReader)->Unit(benchmark::kMillisecond);
