#pragma once
// A filter described by a JSON object: "vert" and "frag" name shader files
// (found through the search paths), "shaderName" the program's cache key,
// and every other member a uniform (a number, or an array of 2 to 4).

#include "app/filters/Filter.h"

#include <rapidjson/document.h>

#include <string>

namespace kite::extension {

class CustomFilter : public Filter
{
public:
    CustomFilter();
    static CustomFilter* create();
    static CustomFilter* create(std::string description);
    // Ignored unless the text is a JSON object.
    void setParameter(const char* description);
    kite::GLProgram* loadShader() override;
    void setUniforms(kite::GLProgram* program) override;
    const std::string& getVertFile() const { return vertFile; }
    const std::string& getFragFile() const { return fragFile; }

protected:
    std::string vertFile, fragFile;
    rapidjson::Document description;
    std::string ownShaderName; // shaderName points into it
};

} // namespace kite::extension
