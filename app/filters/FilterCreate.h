#pragma once
// Helpers the filter kinds share: their autoreleased creators, the vertex
// attributes their programs bind, and the ordered clamp of their setters.

#include "kite/renderer/GLProgram.h"

#include <new>

namespace kite::extension {

// A new autoreleased filter of the given kind.
template <class T>
T* filterCreateAutoreleased()
{
    T* filter = new (std::nothrow) T();
    if (filter)
        filter->autorelease();
    return filter;
}

// A new autoreleased filter given its one parameter.
template <class T>
T* filterCreateWithParameter(float value)
{
    T* filter = filterCreateAutoreleased<T>();
    if (filter)
        filter->setParameter(value);
    return filter;
}

// Position and texture coordinate, and the vertex colour when asked.
inline void filterBindAttributes(kite::GLProgram* program, bool withColor)
{
    program->bindAttribLocation(kite::GLProgram::ATTRIBUTE_NAME_POSITION, kite::GLProgram::VERTEX_ATTRIB_POSITION);
    program->bindAttribLocation(kite::GLProgram::ATTRIBUTE_NAME_TEX_COORD, kite::GLProgram::VERTEX_ATTRIB_TEX_COORD);
    if (withColor)
        program->bindAttribLocation(kite::GLProgram::ATTRIBUTE_NAME_COLOR, kite::GLProgram::VERTEX_ATTRIB_COLOR);
}

// Ordered clamp: a NaN ends as the upper limit.
inline float filterClamp(float value, float low, float high)
{
    if (value < low)
        value = low;
    if (!(value < high))
        value = high;
    return value;
}

} // namespace kite::extension
