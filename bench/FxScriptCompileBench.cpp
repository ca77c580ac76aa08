// The particle-script compiler's throughput (read, lex, parse and build the
// abstract tree of a fresh compiler, so nothing comes from its cache)
// against a plain read of the same file: a generated script of about 1 MB,
// many systems of techniques with renderers, emitters, affectors and
// nested dynamic attributes. Written to /tmp when the benchmark starts.
// MB/s of the compile / MB/s of the plain read is the figure to compare.

#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/platform/FileUtils.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr size_t kFxScriptBenchBytes = 1 << 20;

struct FxScriptBenchFile
{
    std::string folder;
    std::string path;
    FxScriptBenchFile()
    {
        char name[] = "/tmp/kite-fxscript-bench-XXXXXX";
        if (!mkdtemp(name))
            return;
        folder = name;
        path = folder + "/generated.pu";
        std::string text;
        char block[1024];
        for (int system = 0; text.size() < kFxScriptBenchBytes; ++system) {
            std::snprintf(block, sizeof(block),
                          "// generated system %d\n"
                          "system bench_%d\n{\n"
                          "    scale 1 1 1\n"
                          "    technique flames_%d\n    {\n"
                          "        visual_particle_quota %d\n"
                          "        material \"Bench/Flame %d\"\n"
                          "        renderer Billboard\n        {\n"
                          "            billboard_type oriented_self\n        }\n"
                          "        emitter Box core_%d\n        {\n"
                          "            emission_rate %d\n"
                          "            time_to_live dyn_random\n            {\n"
                          "                min 1.5\n                max 2.5\n            }\n"
                          "            direction 0 1 0\n"
                          "            box_width 10\n        }\n"
                          "        affector Colour\n        {\n"
                          "            time_colour 0 1 1 0 1\n"
                          "            time_colour 1 0 0 0 0\n        }\n"
                          "        /* a block comment\n           over two lines */\n"
                          "    }\n}\n",
                          system, system, system, 100 + system % 400, system, system, 10 + system % 90);
            text += block;
        }
        std::ofstream(path, std::ios::binary) << text;
    }
    ~FxScriptBenchFile()
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
};

const std::string& fxScriptBenchPath()
{
    static const FxScriptBenchFile file;
    return file.path;
}

void BM_FxScriptPlainRead(benchmark::State& state)
{
    const std::string& path = fxScriptBenchPath();
    int64_t bytes = 0;
    for (auto _ : state) {
        std::string text = kite::FileUtils::getInstance()->getStringFromFile(path);
        benchmark::DoNotOptimize(text.data());
        bytes += static_cast<int64_t>(text.size());
    }
    state.SetBytesProcessed(bytes);
}

void BM_FxScriptCompile(benchmark::State& state)
{
    const std::string& path = fxScriptBenchPath();
    const int64_t size = kite::FileUtils::getInstance()->getFileSize(path);
    for (auto _ : state) {
        kite::FxScriptCompiler compiler;
        bool isFirstCompile = false;
        const kite::FxAbstractNodeList* nodes = compiler.compile(path, isFirstCompile);
        if (!nodes || !isFirstCompile)
            state.SkipWithError("the script was not compiled");
        benchmark::DoNotOptimize(nodes);
    }
    state.SetBytesProcessed(size * state.iterations());
}

} // namespace

BENCHMARK(BM_FxScriptPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FxScriptCompile)->Unit(benchmark::kMillisecond);
