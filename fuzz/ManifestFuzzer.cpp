// The asset-manifest reader over any file: a manifest it accepts names only
// paths that stay inside its root and only http or https URLs, and every
// operation of the updater runs on it.

#include "kite/extensions/assets-manager/Manifest.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/kite-fuzz-manifest-" + std::to_string(getpid()) + "/project.manifest";
    static bool made = false;
    if (!made) {
        const std::string folder = path.substr(0, path.rfind('/'));
        made = system(("mkdir -p " + folder).c_str()) == 0;
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    using kite::extension::Manifest;
    auto* manifest = new Manifest(path);
    if (manifest->isLoaded()) {
        for (const auto& entry : manifest->getAssets())
            if (!Manifest::isSafeRelativePath(entry.second.path))
                abort();
        const std::string& package = manifest->getPackageUrl();
        if (!package.empty() && (!Manifest::isHttpUrl(package) || package.back() != '/'))
            abort();
        manifest->getSearchPaths();
        kite::extension::Downloader::DownloadUnits units;
        manifest->genResumeAssetsList(&units);
        if (units.size() > manifest->getAssets().size())
            abort();
        if (!manifest->getAssets().empty())
            manifest->setAssetDownloadState(manifest->getAssets().begin()->first, Manifest::DownloadState::SUCCEEDED);
        if (!manifest->genDiff(manifest).empty() || !manifest->versionEquals(manifest))
            abort();
    }
    manifest->parseVersion(path);
    manifest->release();
    return 0;
}
