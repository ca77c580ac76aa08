#pragma once
// A class bound only for tests (module "kttest", tests/data/scripting/lua/frame.bindings):
// one setter and getter per native type the generated frame converts, and the
// binding kinds module "kt" has few of (constructors with arguments, static
// methods without result, overloaded statics, failing factories, enumerations,
// fields and types without a Lua form).

#include "kite/base/Ref.h"
#include "kite/base/Types.h"
#include "kite/base/Value.h"
#include "kite/math/Geometry.h"
#include "kite/math/Mat4.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"

#include <string>
#include <vector>

namespace kite {

class Node;

class FrameProbe : public Ref
{
public:
    enum class Mode
    {
        Off = 0,
        Slow = 3,
        Fast = 7,
    };
    // A record scripts cannot express.
    struct Opaque
    {
        int value = 0;
    };

    FrameProbe() = default;
    FrameProbe(int number, bool flag)
        : _number(number)
        , _flag(flag)
    {
    }

    // Null when fail is set, as a factory whose init failed.
    static FrameProbe* create(bool fail);
    static void setShared(int value) { s_shared = value; }
    static int getShared() { return s_shared; }
    static int pick(int) { return 1; }
    static int pick(const std::string&) { return 2; }

    void setInt(int v) { _int = v; }
    int getInt() const { return _int; }
    void setShort(short v) { _short = v; }
    short getShort() const { return _short; }
    void setUInt(unsigned int v) { _uint = v; }
    unsigned int getUInt() const { return _uint; }
    void setUChar(unsigned char v) { _uchar = v; }
    unsigned char getUChar() const { return _uchar; }
    void setUShort(unsigned short v) { _ushort = v; }
    unsigned short getUShort() const { return _ushort; }
    void setLong(long v) { _long = v; }
    long getLong() const { return _long; }
    void setFloat(float v) { _float = v; }
    float getFloat() const { return _float; }
    void setDouble(double v) { _double = v; }
    double getDouble() const { return _double; }
    void setBool(bool v) { _flag = v; }
    bool getBool() const { return _flag; }
    void setString(const std::string& v) { _string = v; }
    std::string getString() const { return _string; }
    void setCString(const char* v) { _string = v ? v : "(null)"; }
    const char* getCString() const { return _string.empty() ? nullptr : _string.c_str(); }
    void setStrings(const std::vector<std::string>& v) { _strings = v; }
    std::vector<std::string> getStrings() const { return _strings; }
    void setVec2(const Vec2& v) { _vec2 = v; }
    Vec2 getVec2() const { return _vec2; }
    void setVec3(const Vec3& v) { _vec3 = v; }
    Vec3 getVec3() const { return _vec3; }
    void setSize(const Size& v) { _size = v; }
    Size getSize() const { return _size; }
    void setRect(const Rect& v) { _rect = v; }
    Rect getRect() const { return _rect; }
    void setColor(const Color3B& v) { _color = v; }
    Color3B getColor() const { return _color; }
    void setMat4(const Mat4& v) { _mat4 = v; }
    Mat4 getMat4() const { return _mat4; }
    void setMap(const ValueMap& v) { _map = v; }
    ValueMap getMap() const { return _map; }
    void setMode(Mode v) { _mode = v; }
    Mode getMode() const { return _mode; }
    void setNode(Node* v) { _node = v; }
    Node* getNode() const { return _node; }
    int getNumber() const { return _number; }

    void takeOpaque(const Opaque& v) { _int = v.value; }
    Opaque makeOpaque() const { return Opaque(); }
    // Counts native calls, so tests see that a refused call called nothing.
    int calls = 0;
    void touch() { ++calls; }

protected:
    int _field = 5;

private:
    static int s_shared;
    int _number = 0;
    bool _flag = false;
    int _int = 0;
    short _short = 0;
    unsigned int _uint = 0;
    unsigned char _uchar = 0;
    unsigned short _ushort = 0;
    long _long = 0;
    float _float = 0;
    double _double = 0;
    std::string _string;
    std::vector<std::string> _strings;
    Vec2 _vec2;
    Vec3 _vec3;
    Size _size;
    Rect _rect;
    Color3B _color;
    Mat4 _mat4;
    ValueMap _map;
    Mode _mode = Mode::Off;
    Node* _node = nullptr;
};

} // namespace kite
