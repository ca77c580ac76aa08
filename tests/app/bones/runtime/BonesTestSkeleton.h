#pragma once
// Skeleton XML of the runtime's tests: a walker of three bones in a chain
// (body, arm, hand), a slot on each, at ten frames a second so a frame is
// 100 ms. Clips are passed in; pose(x) is a bone frame's transform.

#include <string>

namespace bones {
namespace test {

inline std::string pose(float x, float y = 0.f, float skew = 0.f)
{
    return "<transform x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" skX=\"" + std::to_string(skew) + "\" skY=\"" + std::to_string(skew) + "\" scX=\"1\" scY=\"1\"/>";
}

inline std::string walkerSkeleton(const std::string& clips)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<bones name="walker" version="2.3" frameRate="10">
 <armature name="walker">
  <bone name="body">)"
        + pose(0) + R"(</bone>
  <bone name="arm" parent="body">)"
        + pose(10) + R"(</bone>
  <bone name="hand" parent="arm">)"
        + pose(30) + R"(</bone>
  <skin name="">
   <slot name="body" parent="body" z="0"><display name="body/a">)"
        + pose(0) + R"(</display><display name="body/b">)" + pose(0) + R"(</display><display name="body/c">)" + pose(0) + R"(</display></slot>
   <slot name="arm" parent="arm" z="1"><display name="arm">)"
        + pose(0) + R"(</display></slot>
   <slot name="hand" parent="hand" z="2"><display name="hand">)"
        + pose(0) + R"(</display></slot>
  </skin>
)" + clips
        +
        R"(
 </armature>
</bones>
)";
}

} // namespace test
} // namespace bones
