/*
 * Builds a filter from JSON text. setParameter parses the text, picks out the shader file names
 * and the cache key, and then asks the base class for a program, which calls back into loadShader
 * if the cache has none. The parsed object is kept, and setUniforms walks it again whenever the
 * uniforms are written, so the uniform values live in the JSON and not in fields.
 */
#include "app/filters/CustomFilter.h"

#include "app/filters/FilterCreate.h"
#include "kite/base/Log.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/ktShaders.h"

#include <cstring>

namespace kite::extension {

namespace {

// A relative name without ".." parts, read through the search paths; an
// absolute name or one that climbs out of them reads as empty text.
std::string customFilterReadShader(const std::string& name)
{
    // Refuses two dots anywhere in the name, so "a..b.frag" is turned away as well as "../b.frag".
    const bool climbs = name.find("..") != std::string::npos;
    if (name.empty() || name[0] == '/' || climbs) {
        kite::log("custom filter: shader file \"%s\" is not a name under the search paths", kite::escapeForLog(name).c_str());
        return std::string();
    }
    auto* files = kite::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(name);
    if (path.empty()) {
        kite::log("custom filter: shader file \"%s\" not found", kite::escapeForLog(name).c_str());
        return std::string();
    }
    return files->getStringFromFile(path);
}

// These names must match the keys that setParameter reads; a key missing here would be sent to the
// shader as a uniform.
bool customFilterIsReserved(const char* name)
{
    return std::strcmp(name, "vert") == 0 || std::strcmp(name, "frag") == 0 || std::strcmp(name, "shaderName") == 0;
}

} // namespace

CustomFilter::CustomFilter()
{
    // A new rapidjson document is null, and walking its members needs an object, so it starts as
    // an empty one.
    description.SetObject();
}

CustomFilter* CustomFilter::create()
{
    return filterCreateAutoreleased<CustomFilter>();
}

CustomFilter* CustomFilter::create(std::string text)
{
    // Text that is refused still yields a filter, just one with an empty description.
    CustomFilter* filter = create();
    if (filter)
        filter->setParameter(text.c_str());
    return filter;
}

void CustomFilter::setParameter(const char* text)
{
    if (!text)
        return;
    // Parsing goes into a local document, so bad text leaves the earlier description untouched.
    rapidjson::Document parsed;
    parsed.Parse(text);
    if (parsed.HasParseError() || !parsed.IsObject())
        return;
    description.Swap(parsed);
    for (auto it = description.MemberBegin(); it != description.MemberEnd(); ++it) {
        const char* name = it->name.GetString();
        if (!it->value.IsString())
            continue;
        if (std::strcmp(name, "vert") == 0)
            vertFile = it->value.GetString();
        else if (std::strcmp(name, "frag") == 0)
            fragFile = it->value.GetString();
        else if (std::strcmp(name, "shaderName") == 0 && !programState) {
            // The name is fixed once a program state exists, since the program was looked up under
            // it. It is copied because the JSON string goes away with the document at the next
            // swap.
            ownShaderName = it->value.GetString();
            shaderName = ownShaderName.c_str();
        }
    }
    // Comes after the loop because loadShader needs the file names. Once a state exists this does
    // nothing, so later text can change uniforms but not the shaders in use.
    initProgram();
}

// Runs only when the cache holds no program under the shader name; with a hit, the files are not
// read. A missing "vert" falls back to the stock vertex shader, while "frag" has no fallback.
kite::GLProgram* CustomFilter::loadShader()
{
    const std::string vert = vertFile.empty() ? std::string(kite::ktPositionTextureColor_noMVP_vert)
                                              : customFilterReadShader(vertFile);
    const std::string frag = customFilterReadShader(fragFile);
    return buildProgram(vert.c_str(), frag.c_str());
}

void CustomFilter::setUniforms(kite::GLProgram*)
{
    if (!programState || !description.IsObject())
        return;
    for (auto it = description.MemberBegin(); it != description.MemberEnd(); ++it) {
        const char* name = it->name.GetString();
        if (customFilterIsReserved(name))
            continue;
        const rapidjson::Value& v = it->value;
        if (v.IsNumber()) {
            programState->setUniformFloat(name, static_cast<float>(v.GetDouble()));
            continue;
        }
        // Only lengths 2 to 4 have a matching vector uniform; other arrays and non-numeric values
        // are passed over.
        if (!v.IsArray() || v.Size() < 2 || v.Size() > 4)
            continue;
        float c[4] = {0, 0, 0, 0};
        bool numbers = true;
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
            // Once false it stays false, so [0.5, "x"] is skipped whole and not sent half filled.
            numbers = numbers && v[i].IsNumber();
            if (numbers)
                c[i] = static_cast<float>(v[i].GetDouble());
        }
        if (!numbers)
            continue;
        if (v.Size() == 2)
            programState->setUniformVec2(name, kite::Vec2(c[0], c[1]));
        else if (v.Size() == 3)
            programState->setUniformVec3(name, kite::Vec3(c[0], c[1], c[2]));
        else
            programState->setUniformVec4(name, kite::Vec4(c[0], c[1], c[2], c[3]));
    }
}

} // namespace kite::extension
