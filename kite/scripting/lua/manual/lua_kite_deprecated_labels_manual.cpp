// The older label classes "kt.LabelBMFont" and "kt.LabelTTF", kept for old
// scripts. Their functions have the frame of the generated bindings: the
// receiver test, the count of the arguments after argument 1 choosing the
// form, the arguments converted with the luaval_to_ functions, and the call
// made only when every conversion of the form succeeds.
#include "kite/2d/label/LabelBMFont.h"
#include "kite/2d/label/LabelTTF.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/frame/LuaDeprecatedRegistrations.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"

#include <tolua++.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace kite {
namespace lua {
namespace {

// Binds two label classes to Lua by describing each function as data: a spec with its script name
// and counts, a tuple of default arguments, and a lambda that makes the C++ call. An instance
// function first resolves its receiver in oldLabelMethod, then joins the static ones in
// oldLabelForms, which checks the count. oldLabelConverted overwrites the leading defaults with
// the script's arguments, makes the call and pushes the result through the oldLabelPush overloads.
// OldLabel gives these templates the script names and receiver cache of a class. The function
// tables are written into the module "kt" by oldLabelRegister.
template <class T>
struct OldLabel;

// The primary template has no definition, so a binding instantiated for a class without a
// specialisation does not compile. The member type is the full script type name, while name is the
// key the class gets inside the module.
template <>
struct OldLabel<LabelBMFont>
{
    static constexpr char type[] = "kt.LabelBMFont";
    static constexpr const char* name = "LabelBMFont";
    // One cache for this class on each thread, so receivers looked up on different threads, or for
    // the other label class, share no cache state.
    static inline thread_local ReceiverCache cache;
};

template <>
struct OldLabel<LabelTTF>
{
    static constexpr char type[] = "kt.LabelTTF";
    static constexpr const char* name = "LabelTTF";
    static inline thread_local ReceiverCache cache;
};

// What a failed conversion of a form does.
enum class OldLabelMisfit
{
    Nothing, // returns no result
    InvalidArguments, // raises "invalid arguments in function 'lua_kite_<Class>_<name>'"
    WrongNumber, // raises the wrong-number error, as if no form had matched
};

// One function: its name as scripts see it ("kt.LabelTTF:setString"), the
// count its shortest form with arguments takes (the expected count of the
// wrong-number error), the ending of that error and what a failed
// conversion does.
struct OldLabelSpec
{
    // The specs are written as positional brace lists, so reordering these fields would change the
    // meaning of the bindings below. The last two are usually left to their defaults.
    const char* message;
    // The lower bound of the accepted count; the upper bound is the size of the defaults tuple. It
    // is 0 for getters and for functions whose arguments can all be left out.
    int required;
    WrongNumberForm form = WrongNumberForm::Instance;
    OldLabelMisfit misfit = OldLabelMisfit::Nothing;
};

// "kt.LabelTTF:setString" -> "lua_kite_LabelTTF_setString".
template <size_t N>
void oldLabelBindingName(char (&out)[N], const char* message)
{
    const char* colon = message;
    while (*colon && *colon != ':')
        ++colon;
    // The 3 is the length of the prefix "kt.", which every message must have. In
    // "kt.LabelTTF:setString" the colon is at offset 11, so the class name has 11 - 3 = 8
    // characters, "LabelTTF".
    const int classLength = static_cast<int>(colon - message) - 3;
    // The length is clamped at 0 because printf treats a negative precision as none and would
    // print the whole rest of the message. Without a colon the function part is empty. snprintf
    // cuts a result longer than the buffer and still terminates it.
    std::snprintf(out, N, "lua_kite_%.*s_%s", classLength > 0 ? classLength : 0, message + 3, *colon ? colon + 1 : "");
}

int oldLabelInvalidArguments(lua_State* L, const char* message)
{
    // A plain array needs no destructor, so a Lua error that leaves by longjmp leaks nothing here.
    // The size leaves ample room: "lua_kite_LabelTTF_initWithStringAndTextDefinition" has 49
    // characters.
    char binding[128];
    oldLabelBindingName(binding, message);
    return invalidArguments(L, binding);
}

// The arguments by kind; false, leaving the output, when the value does not fit.
bool oldLabelArg(lua_State* L, int index, bool* out, const char* name)
{
    return luaval_to_boolean(L, index, out, name);
}

bool oldLabelArg(lua_State* L, int index, float* out, const char* name)
{
    // Lua hands over a double, which is narrowed to float. It is read into a local first, so a
    // failed conversion leaves the default in the output untouched.
    double value = 0;
    if (!luaval_to_number(L, index, &value, name))
        return false;
    *out = static_cast<float>(value);
    return true;
}

bool oldLabelArg(lua_State* L, int index, int* out, const char* name)
{
    return luaval_to_int32(L, index, out, name);
}

// Shared by both alignment overloads, since scripts pass an alignment as its integer value. The
// separate name keeps this template out of the oldLabelArg set, so an argument type without an
// overload there fails to compile instead of being matched here.
template <class Alignment>
bool oldLabelAlignmentArg(lua_State* L, int index, Alignment* out, const char* name)
{
    int value = 0;
    if (!luaval_to_int32(L, index, &value, name))
        return false;
    *out = static_cast<Alignment>(value);
    return true;
}

bool oldLabelArg(lua_State* L, int index, TextHAlignment* out, const char* name)
{
    return oldLabelAlignmentArg(L, index, out, name);
}

bool oldLabelArg(lua_State* L, int index, TextVAlignment* out, const char* name)
{
    return oldLabelAlignmentArg(L, index, out, name);
}

bool oldLabelArg(lua_State* L, int index, std::string* out, const char* name)
{
    return luaval_to_std_string(L, index, out, name);
}

bool oldLabelArg(lua_State* L, int index, Size* out, const char* name)
{
    return luaval_to_size(L, index, out, name);
}

bool oldLabelArg(lua_State* L, int index, Vec2* out, const char* name)
{
    return luaval_to_vec2(L, index, out, name);
}

bool oldLabelArg(lua_State* L, int index, Color3B* out, const char* name)
{
    return luaval_to_color3b(L, index, out, name);
}

bool oldLabelArg(lua_State* L, int index, BlendFunc* out, const char* name)
{
    return luaval_to_blendfunc(L, index, out, name);
}

bool oldLabelArg(lua_State* L, int index, FontDefinition* out, const char* name)
{
    return luaval_to_fontdefinition(L, index, out, name);
}

// The results by kind.
void oldLabelPush(lua_State* L, bool value)
{
    tolua_pushboolean(L, value);
}

void oldLabelPush(lua_State* L, float value)
{
    tolua_pushnumber(L, static_cast<lua_Number>(value));
}

void oldLabelPush(lua_State* L, TextHAlignment value)
{
    // The same integer form that oldLabelAlignmentArg reads, so a script can pass the result of a
    // getter straight back to the setter.
    tolua_pushnumber(L, static_cast<lua_Number>(static_cast<int>(value)));
}

void oldLabelPush(lua_State* L, TextVAlignment value)
{
    tolua_pushnumber(L, static_cast<lua_Number>(static_cast<int>(value)));
}

void oldLabelPush(lua_State* L, const std::string& value)
{
    // Passed as a C string: Lua makes its own copy, and the text ends for the script at its first
    // zero byte.
    tolua_pushstring(L, value.c_str());
}

void oldLabelPush(lua_State* L, const Size& value)
{
    size_to_luaval(L, value);
}

void oldLabelPush(lua_State* L, const BlendFunc& value)
{
    blendfunc_to_luaval(L, value);
}

void oldLabelPush(lua_State* L, const FontDefinition& value)
{
    fontdefinition_to_luaval(L, value);
}

// The overload is chosen by the static type the binding's lambda returns. A returned pointer with
// no matching overload would still compile, because C++ converts pointers to bool, and the script
// would get true or false instead of an object; a new returned class needs its own overload here.
void oldLabelPush(lua_State* L, Sprite* value)
{
    object_to_luaval<Sprite>(L, "kt.Sprite", value);
}

void oldLabelPush(lua_State* L, LabelBMFont* value)
{
    object_to_luaval<LabelBMFont>(L, OldLabel<LabelBMFont>::type, value);
}

void oldLabelPush(lua_State* L, LabelTTF* value)
{
    object_to_luaval<LabelTTF>(L, OldLabel<LabelTTF>::type, value);
}

// Converts the argc arguments given (from index 2) into the first elements
// of the tuple the defaults make, the rest keeping their defaults, and makes
// the call with all of them. The result count, or -1 when a conversion
// failed. The locals are gone before the caller raises an error.
template <class Defaults, class Call>
int oldLabelConverted(lua_State* L, const char* name, int argc, Defaults defaults, Call& call)
{
    // A fresh tuple for each call, holding copies of the defaults, so the conversions below write
    // into the copies and one call's arguments cannot show up in the next.
    auto args = defaults();
    const bool converted = std::apply(
        [&](auto&... arg) {
            // The fold over && runs left to right and stops at the first failure; read counts the
            // arguments taken so far. For label:setFontFillColor(colour) argc is 1: the first
            // element reads index 2 and read becomes 1, then the second finds 1 >= 1 and keeps its
            // default true. For an empty tuple the fold is true, so a getter goes straight to its
            // call.
            int read = 0;
            return ((read >= argc || oldLabelArg(L, 2 + read++, &arg, name)) && ...);
        },
        args);
    // Reports the failure by value instead of raising it here, because a longjmp out of this
    // function would skip the destructors of the strings in the tuple.
    if (!converted)
        return -1;
    // A call without a result hands back the receiver by cutting the stack down to index 1, so
    // setters can be chained, as in label:setString("a"):setFontSize(20). This relies on index 1
    // being the object; the static creators return a label and take the other branch.
    if constexpr (std::is_void_v<decltype(std::apply(call, args))>) {
        std::apply(call, args);
        // Nothing to return: the receiver is.
        lua_settop(L, 1);
    } else {
        oldLabelPush(L, std::apply(call, args));
    }
    return 1;
}

// A function of the forms from spec.required arguments up to all the
// defaults have.
template <class Defaults, class Call>
int oldLabelForms(lua_State* L, const OldLabelSpec& spec, Defaults defaults, Call call)
{
    // Adding an element to a defaults tuple thus widens the accepted count by itself, and the
    // lambda must take a matching parameter.
    constexpr int most = static_cast<int>(std::tuple_size_v<decltype(defaults())>);
    // Index 1 is the receiver or the class table and is not counted. A nil written out at the end
    // of the call does count, and is then converted like any other argument.
    const int argc = lua_gettop(L) - 1;
    // Every count between the two bounds is accepted. setFntFile, with 1 required and two
    // defaults, takes one or two arguments and raises for none or three.
    if (argc < spec.required || argc > most)
        return wrongNumberOfArguments(L, spec.form, spec.message, argc, spec.required);
    const int results = oldLabelConverted(L, spec.message, argc, defaults, call);
    // A call that was made gives 1, so only the -1 of a failed conversion goes on to the switch.
    // By then the converted arguments are destroyed, and raising an error is harmless to them.
    if (results >= 0)
        return results;
    switch (spec.misfit) {
    case OldLabelMisfit::Nothing:
        break;
    case OldLabelMisfit::InvalidArguments:
        return oldLabelInvalidArguments(L, spec.message);
    case OldLabelMisfit::WrongNumber:
        // The count itself was within bounds here; the error still carries the given and the
        // required count, so a create with a misfitting argument reads as a wrong call form.
        return wrongNumberOfArguments(L, spec.form, spec.message, argc, spec.required);
    }
    // The native function was not called, and the script gets no value at all and no error.
    return 0;
}

// An instance method: the receiver first, an object of the class or of one
// registered as its subclass, still alive; the call gets it first.
template <class T, class Defaults, class Call>
int oldLabelMethod(lua_State* L, const OldLabelSpec& spec, Defaults defaults, Call call)
{
    T* label = nullptr;
    // The receiver is tested before the arguments are counted, so a call on a wrong object reports
    // invalid arguments even when its count is wrong too.
    if (!toReceiver(L, OldLabel<T>::type, OldLabel<T>::cache, &label))
        return oldLabelInvalidArguments(L, spec.message);
    // Wraps the call so that the shared code sees a function of the script's arguments alone.
    // Capturing call by reference is enough, since oldLabelForms has finished with the wrapper
    // before this function returns.
    return oldLabelForms(L, spec, defaults, [label, &call](auto&... arg) { return call(label, arg...); });
}

auto oldLabelNoArguments()
{
    // An empty tuple makes the upper bound 0, so together with a required count of 0 a getter
    // accepts no arguments.
    return std::tuple<>();
}

// "new": a label made by its constructor alone, autoreleased.
template <class T>
int oldLabelNew(lua_State* L, const char* message)
{
    const int argc = lua_gettop(L) - 1;
    // Checked before the label is made, so that raising the error leaves no object behind.
    if (argc != 0)
        return wrongNumberOfArguments(L, WrongNumberForm::Instance, message, argc, 0);
    // No init function runs here. A script that uses "new" has to call one itself, such as
    // initWithString, while "create" goes through the class's own creator.
    T* label = new T();
    label->autorelease();
    toluafix_pushusertype_ktobject(L, label, label,
                                   OldLabel<T>::type);
    return 1;
}

// "create": the class's create() without arguments, else the forms of spec.
template <class T, class Defaults, class Call>
int oldLabelCreate(lua_State* L, const OldLabelSpec& spec, Defaults defaults, Call call)
{
    // Only the class table is on the stack. This form is split off because its count lies below
    // spec.required: LabelTTF.create takes none or 3 to 6 arguments, and 1, 2 or 7 raise the
    // wrong-number error in oldLabelForms.
    if (lua_gettop(L) == 1) {
        oldLabelPush(L, T::create());
        return 1;
    }
    return oldLabelForms(L, spec, defaults, call);
}

// Used by the two create functions, which have several forms; createWithFontDefinition has a
// single one and names WrongNumberForm::Static instead.
constexpr WrongNumberForm kOldLabelCreateForm = WrongNumberForm::StaticOverload;

// ---- kt.LabelBMFont ----

auto oldLabelBMFontStringDefaults()
{
    // The element types matter as much as the values, because they pick the oldLabelArg overload:
    // 0 in place of 0.0f would read the width as an int, and a bare "" would give a const char*
    // element, which has no overload. initWithString and create share this tuple, so both fill in
    // the same width, alignment and offset.
    return std::make_tuple(std::string(), std::string(), 0.0f, TextHAlignment::LEFT, Vec2::ZERO);
}

int lua_kite_LabelBMFont_constructor(lua_State* L)
{
    return oldLabelNew<LabelBMFont>(L, "kt.LabelBMFont:new");
}

int lua_kite_LabelBMFont_setLineBreakWithoutSpace(lua_State* L)
{
    // Where the required count equals the tuple's size, as here, the default value never reaches
    // the label; it only gives the argument its type.
    return oldLabelMethod<LabelBMFont>(
        L, {"kt.LabelBMFont:setLineBreakWithoutSpace", 1}, [] { return std::make_tuple(false); },
        [](LabelBMFont* label, bool flag) { label->setLineBreakWithoutSpace(flag); });
}

int lua_kite_LabelBMFont_getBlendFunc(lua_State* L)
{
    return oldLabelMethod<LabelBMFont>(L, {"kt.LabelBMFont:getBlendFunc", 0}, oldLabelNoArguments,
                                       [](LabelBMFont* label) { return label->getBlendFunc(); });
}

int lua_kite_LabelBMFont_isOpacityModifyRGB(lua_State* L)
{
    return oldLabelMethod<LabelBMFont>(L, {"kt.LabelBMFont:isOpacityModifyRGB", 0}, oldLabelNoArguments,
                                       [](LabelBMFont* label) { return label->isOpacityModifyRGB(); });
}

int lua_kite_LabelBMFont_getLetter(lua_State* L)
{
    // The index is passed on unchanged, with no shift from Lua's habit of counting from 1.
    return oldLabelMethod<LabelBMFont>(
        L, {"kt.LabelBMFont:getLetter", 1}, [] { return std::make_tuple(0); },
        [](LabelBMFont* label, int index) { return label->getLetter(index); });
}

int lua_kite_LabelBMFont_getString(lua_State* L)
{
    return oldLabelMethod<LabelBMFont>(L, {"kt.LabelBMFont:getString", 0}, oldLabelNoArguments,
                                       [](LabelBMFont* label) { return label->getString(); });
}

int lua_kite_LabelBMFont_setBlendFunc(lua_State* L)
{
    // Unlike the other setters, setBlendFunc raises an error when its argument does not convert,
    // instead of returning nothing. BlendFunc::DISABLE is only the place the conversion writes to,
    // not a fallback.
    return oldLabelMethod<LabelBMFont>(
        L, {"kt.LabelBMFont:setBlendFunc", 1, WrongNumberForm::Instance, OldLabelMisfit::InvalidArguments},
        [] { return std::make_tuple(BlendFunc::DISABLE); },
        [](LabelBMFont* label, const BlendFunc& blend) { label->setBlendFunc(blend); });
}

int lua_kite_LabelBMFont_setString(lua_State* L)
{
    return oldLabelMethod<LabelBMFont>(
        L, {"kt.LabelBMFont:setString", 1}, [] { return std::make_tuple(std::string()); },
        [](LabelBMFont* label, const std::string& text) { label->setString(text); });
}

int lua_kite_LabelBMFont_initWithString(lua_State* L)
{
    // Takes 2 to 5 arguments. The script gets the result of initWithString itself, not the label
    // as from a setter.
    return oldLabelMethod<LabelBMFont>(L, {"kt.LabelBMFont:initWithString", 2}, oldLabelBMFontStringDefaults,
                                       [](LabelBMFont* label, const std::string& text, const std::string& file, float width,
                                          TextHAlignment alignment, const Vec2& offset) {
                                           return label->initWithString(text, file, width, alignment, offset);
                                       });
}

int lua_kite_LabelBMFont_setOpacityModifyRGB(lua_State* L)
{
    return oldLabelMethod<LabelBMFont>(
        L, {"kt.LabelBMFont:setOpacityModifyRGB", 1}, [] { return std::make_tuple(false); },
        [](LabelBMFont* label, bool flag) { label->setOpacityModifyRGB(flag); });
}

int lua_kite_LabelBMFont_getFntFile(lua_State* L)
{
    return oldLabelMethod<LabelBMFont>(L, {"kt.LabelBMFont:getFntFile", 0}, oldLabelNoArguments,
                                       [](LabelBMFont* label) { return label->getFntFile(); });
}

int lua_kite_LabelBMFont_setFntFile(lua_State* L)
{
    return oldLabelMethod<LabelBMFont>(
        L, {"kt.LabelBMFont:setFntFile", 1}, [] { return std::make_tuple(std::string(), Vec2::ZERO); },
        [](LabelBMFont* label, const std::string& file, const Vec2& offset) { label->setFntFile(file, offset); });
}

int lua_kite_LabelBMFont_setAlignment(lua_State* L)
{
    return oldLabelMethod<LabelBMFont>(
        L, {"kt.LabelBMFont:setAlignment", 1}, [] { return std::make_tuple(TextHAlignment::LEFT); },
        [](LabelBMFont* label, TextHAlignment alignment) { label->setAlignment(alignment); });
}

int lua_kite_LabelBMFont_setWidth(lua_State* L)
{
    return oldLabelMethod<LabelBMFont>(
        L, {"kt.LabelBMFont:setWidth", 1}, [] { return std::make_tuple(0.0f); },
        [](LabelBMFont* label, float width) { label->setWidth(width); });
}

int lua_kite_LabelBMFont_create(lua_State* L)
{
    // WrongNumber makes an argument of the wrong kind raise an error here, where initWithString
    // with the same defaults would return nothing.
    return oldLabelCreate<LabelBMFont>(L, {"kt.LabelBMFont:create", 2, kOldLabelCreateForm, OldLabelMisfit::WrongNumber},
                                       oldLabelBMFontStringDefaults,
                                       [](const std::string& text, const std::string& file, float width,
                                          TextHAlignment alignment, const Vec2& offset) {
                                           return LabelBMFont::create(text, file, width, alignment, offset);
                                       });
}

// The null entry ends the loop in oldLabelRegister and must stay last. The keys are what scripts
// call; the names in the specs serve the error messages, so a renamed function needs both changed.
const luaL_Reg kOldLabelBMFontFunctions[] = {
    {"new", lua_kite_LabelBMFont_constructor},
    {"setLineBreakWithoutSpace", lua_kite_LabelBMFont_setLineBreakWithoutSpace},
    {"getBlendFunc", lua_kite_LabelBMFont_getBlendFunc},
    {"isOpacityModifyRGB", lua_kite_LabelBMFont_isOpacityModifyRGB},
    {"getLetter", lua_kite_LabelBMFont_getLetter},
    {"getString", lua_kite_LabelBMFont_getString},
    {"setBlendFunc", lua_kite_LabelBMFont_setBlendFunc},
    {"setString", lua_kite_LabelBMFont_setString},
    {"initWithString", lua_kite_LabelBMFont_initWithString},
    {"setOpacityModifyRGB", lua_kite_LabelBMFont_setOpacityModifyRGB},
    {"getFntFile", lua_kite_LabelBMFont_getFntFile},
    {"setFntFile", lua_kite_LabelBMFont_setFntFile},
    {"setAlignment", lua_kite_LabelBMFont_setAlignment},
    {"setWidth", lua_kite_LabelBMFont_setWidth},
    {"create", lua_kite_LabelBMFont_create},
    {nullptr, nullptr},
};

// ---- kt.LabelTTF ----

int lua_kite_LabelTTF_constructor(lua_State* L)
{
    return oldLabelNew<LabelTTF>(L, "kt.LabelTTF:new");
}

int lua_kite_LabelTTF_enableShadow(lua_State* L)
{
    // With three arguments, offset, opacity and blur come from indices 2 to 4 and update stays
    // true; a fourth argument replaces it.
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:enableShadow", 3}, [] { return std::make_tuple(Size::ZERO, 0.0f, 0.0f, true); },
        [](LabelTTF* label, const Size& offset, float opacity, float blur, bool update) {
            label->enableShadow(offset, opacity, blur, update);
        });
}

int lua_kite_LabelTTF_setDimensions(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:setDimensions", 1}, [] { return std::make_tuple(Size::ZERO); },
        [](LabelTTF* label, const Size& dimensions) { label->setDimensions(dimensions); });
}

int lua_kite_LabelTTF_getFontSize(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(L, {"kt.LabelTTF:getFontSize", 0}, oldLabelNoArguments,
                                    [](LabelTTF* label) { return label->getFontSize(); });
}

int lua_kite_LabelTTF_getString(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(L, {"kt.LabelTTF:getString", 0}, oldLabelNoArguments,
                                    [](LabelTTF* label) { return label->getString(); });
}

int lua_kite_LabelTTF_setFlippedY(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:setFlippedY", 1}, [] { return std::make_tuple(false); },
        [](LabelTTF* label, bool flag) { label->setFlippedY(flag); });
}

int lua_kite_LabelTTF_setFlippedX(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:setFlippedX", 1}, [] { return std::make_tuple(false); },
        [](LabelTTF* label, bool flag) { label->setFlippedX(flag); });
}

int lua_kite_LabelTTF_setTextDefinition(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:setTextDefinition", 1}, [] { return std::make_tuple(FontDefinition()); },
        [](LabelTTF* label, const FontDefinition& definition) { label->setTextDefinition(definition); });
}

int lua_kite_LabelTTF_setFontName(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:setFontName", 1}, [] { return std::make_tuple(std::string()); },
        [](LabelTTF* label, const std::string& name) { label->setFontName(name); });
}

int lua_kite_LabelTTF_getHorizontalAlignment(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(L, {"kt.LabelTTF:getHorizontalAlignment", 0}, oldLabelNoArguments,
                                    [](LabelTTF* label) { return label->getHorizontalAlignment(); });
}

int lua_kite_LabelTTF_initWithStringAndTextDefinition(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:initWithStringAndTextDefinition", 2},
        [] { return std::make_tuple(std::string(), FontDefinition()); },
        [](LabelTTF* label, const std::string& text, const FontDefinition& definition) {
            return label->initWithStringAndTextDefinition(text, definition);
        });
}

int lua_kite_LabelTTF_setString(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:setString", 1}, [] { return std::make_tuple(std::string()); },
        [](LabelTTF* label, const std::string& text) { label->setString(text); });
}

// The text, font name and size, then dimensions and both alignments;
// horizontal names the alignment a call without it gets.
template <TextHAlignment horizontal>
auto oldLabelTTFStringDefaults()
{
    // The alignment is a template parameter rather than a function parameter because oldLabelForms
    // calls defaults() with no arguments.
    return std::make_tuple(std::string(), std::string(), 0.0f, Size::ZERO, horizontal, TextVAlignment::TOP);
}

int lua_kite_LabelTTF_initWithString(lua_State* L)
{
    // A call without an alignment gets LEFT here but CENTER from create. Merging the two would
    // move the text of old scripts that leave the alignment out.
    return oldLabelMethod<LabelTTF>(L, {"kt.LabelTTF:initWithString", 3}, oldLabelTTFStringDefaults<TextHAlignment::LEFT>,
                                    [](LabelTTF* label, const std::string& text, const std::string& font, float size,
                                       const Size& dimensions, TextHAlignment horizontal, TextVAlignment vertical) {
                                        return label->initWithString(text, font, size, dimensions, horizontal, vertical);
                                    });
}

int lua_kite_LabelTTF_setFontFillColor(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:setFontFillColor", 1}, [] { return std::make_tuple(Color3B::WHITE, true); },
        [](LabelTTF* label, const Color3B& colour, bool update) { label->setFontFillColor(colour, update); });
}

int lua_kite_LabelTTF_getBlendFunc(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(L, {"kt.LabelTTF:getBlendFunc", 0}, oldLabelNoArguments,
                                    [](LabelTTF* label) { return label->getBlendFunc(); });
}

int lua_kite_LabelTTF_enableStroke(lua_State* L)
{
    // Takes 2 or 3 arguments. The colour and size always come from the script, so of these
    // defaults only the final true can reach the label.
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:enableStroke", 2}, [] { return std::make_tuple(Color3B::WHITE, 0.0f, true); },
        [](LabelTTF* label, const Color3B& colour, float size, bool update) { label->enableStroke(colour, size, update); });
}

int lua_kite_LabelTTF_getDimensions(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(L, {"kt.LabelTTF:getDimensions", 0}, oldLabelNoArguments,
                                    [](LabelTTF* label) { return label->getDimensions(); });
}

int lua_kite_LabelTTF_setVerticalAlignment(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:setVerticalAlignment", 1}, [] { return std::make_tuple(TextVAlignment::TOP); },
        [](LabelTTF* label, TextVAlignment alignment) { label->setVerticalAlignment(alignment); });
}

int lua_kite_LabelTTF_setFontSize(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:setFontSize", 1}, [] { return std::make_tuple(0.0f); },
        [](LabelTTF* label, float size) { label->setFontSize(size); });
}

int lua_kite_LabelTTF_getVerticalAlignment(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(L, {"kt.LabelTTF:getVerticalAlignment", 0}, oldLabelNoArguments,
                                    [](LabelTTF* label) { return label->getVerticalAlignment(); });
}

int lua_kite_LabelTTF_getTextDefinition(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(L, {"kt.LabelTTF:getTextDefinition", 0}, oldLabelNoArguments,
                                    [](LabelTTF* label) { return label->getTextDefinition(); });
}

int lua_kite_LabelTTF_setBlendFunc(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:setBlendFunc", 1, WrongNumberForm::Instance, OldLabelMisfit::InvalidArguments},
        [] { return std::make_tuple(BlendFunc::DISABLE); },
        [](LabelTTF* label, const BlendFunc& blend) { label->setBlendFunc(blend); });
}

int lua_kite_LabelTTF_getFontName(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(L, {"kt.LabelTTF:getFontName", 0}, oldLabelNoArguments,
                                    [](LabelTTF* label) { return label->getFontName(); });
}

int lua_kite_LabelTTF_setHorizontalAlignment(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:setHorizontalAlignment", 1}, [] { return std::make_tuple(TextHAlignment::LEFT); },
        [](LabelTTF* label, TextHAlignment alignment) { label->setHorizontalAlignment(alignment); });
}

int lua_kite_LabelTTF_disableShadow(lua_State* L)
{
    // The required count of 0 with one default allows both label:disableShadow(), which passes
    // true, and label:disableShadow(false). disableStroke works the same way.
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:disableShadow", 0}, [] { return std::make_tuple(true); },
        [](LabelTTF* label, bool update) { label->disableShadow(update); });
}

int lua_kite_LabelTTF_disableStroke(lua_State* L)
{
    return oldLabelMethod<LabelTTF>(
        L, {"kt.LabelTTF:disableStroke", 0}, [] { return std::make_tuple(true); },
        [](LabelTTF* label, bool update) { label->disableStroke(update); });
}

int lua_kite_LabelTTF_create(lua_State* L)
{
    // create(text, font, 24) reaches LabelTTF::create with zero dimensions, CENTER and TOP.
    return oldLabelCreate<LabelTTF>(L, {"kt.LabelTTF:create", 3, kOldLabelCreateForm, OldLabelMisfit::WrongNumber},
                                    oldLabelTTFStringDefaults<TextHAlignment::CENTER>,
                                    [](const std::string& text, const std::string& font, float size,
                                       const Size& dimensions, TextHAlignment horizontal, TextVAlignment vertical) {
                                        return LabelTTF::create(text, font, size, dimensions, horizontal, vertical);
                                    });
}

int lua_kite_LabelTTF_createWithFontDefinition(lua_State* L)
{
    // A static function, so it skips oldLabelMethod and its receiver test and goes straight to the
    // count. Its spec keeps the misfit Nothing: a definition that does not convert gives the
    // script no result, where create would raise an error.
    return oldLabelForms(
        L, {"kt.LabelTTF:createWithFontDefinition", 2, WrongNumberForm::Static},
        [] { return std::make_tuple(std::string(), FontDefinition()); },
        [](const std::string& text, const FontDefinition& definition) {
            return LabelTTF::createWithFontDefinition(text, definition);
        });
}

// Ends with a null entry for the same loop as the table of the other class.
const luaL_Reg kOldLabelTTFFunctions[] = {
    {"new", lua_kite_LabelTTF_constructor},
    {"enableShadow", lua_kite_LabelTTF_enableShadow},
    {"setDimensions", lua_kite_LabelTTF_setDimensions},
    {"getFontSize", lua_kite_LabelTTF_getFontSize},
    {"getString", lua_kite_LabelTTF_getString},
    {"setFlippedY", lua_kite_LabelTTF_setFlippedY},
    {"setFlippedX", lua_kite_LabelTTF_setFlippedX},
    {"setTextDefinition", lua_kite_LabelTTF_setTextDefinition},
    {"setFontName", lua_kite_LabelTTF_setFontName},
    {"getHorizontalAlignment", lua_kite_LabelTTF_getHorizontalAlignment},
    {"initWithStringAndTextDefinition", lua_kite_LabelTTF_initWithStringAndTextDefinition},
    {"setString", lua_kite_LabelTTF_setString},
    {"initWithString", lua_kite_LabelTTF_initWithString},
    {"setFontFillColor", lua_kite_LabelTTF_setFontFillColor},
    {"getBlendFunc", lua_kite_LabelTTF_getBlendFunc},
    {"enableStroke", lua_kite_LabelTTF_enableStroke},
    {"getDimensions", lua_kite_LabelTTF_getDimensions},
    {"setVerticalAlignment", lua_kite_LabelTTF_setVerticalAlignment},
    {"setFontSize", lua_kite_LabelTTF_setFontSize},
    {"getVerticalAlignment", lua_kite_LabelTTF_getVerticalAlignment},
    {"getTextDefinition", lua_kite_LabelTTF_getTextDefinition},
    {"setBlendFunc", lua_kite_LabelTTF_setBlendFunc},
    {"getFontName", lua_kite_LabelTTF_getFontName},
    {"setHorizontalAlignment", lua_kite_LabelTTF_setHorizontalAlignment},
    {"disableShadow", lua_kite_LabelTTF_disableShadow},
    {"disableStroke", lua_kite_LabelTTF_disableStroke},
    {"create", lua_kite_LabelTTF_create},
    {"createWithFontDefinition", lua_kite_LabelTTF_createWithFontDefinition},
    {nullptr, nullptr},
};

// One class in the open module, a node class without a collector (the
// labels live by their reference count), then its type-map entries.
template <class T>
void oldLabelRegister(lua_State* L, const luaL_Reg* functions)
{
    g_bindingGeneration.fetch_add(1);
    // The steps depend on their order: the type name is registered before the class is declared
    // with it, and the class must be in the open module before beginmodule can open it by name.
    // The functions then land in the class's own table.
    tolua_usertype(L, OldLabel<T>::type);
    toluafix_cclass(L, OldLabel<T>::name, OldLabel<T>::type, "kt.Node", nullptr);
    tolua_beginmodule(L, OldLabel<T>::name);
    for (const luaL_Reg* f = functions; f->name; ++f)
        tolua_function(L, f->name, f->func);
    // Closes the class table, so the enclosing module is on top again for the next class.
    tolua_endmodule(L);
    // Ties the C++ type name and the short class name to the script type name; without this entry
    // a lookup in the type maps could not find the label's script type.
    registerLuaType(typeid(T).name(), OldLabel<T>::name, OldLabel<T>::type);
}

} // namespace
} // namespace lua
} // namespace kite

// Needs tolua opened and a parent module on top of the stack; register_all_kite_deprecated sees to
// both by opening the global module first.
void tolua_kite_deprecated_labels_open(lua_State* L)
{
    // Uses the table "kt" when it already exists and creates it otherwise, so classes registered
    // there earlier are kept.
    tolua_module(L, "kt", 0);
    tolua_beginmodule(L, "kt");
    kite::lua::oldLabelRegister<kite::LabelBMFont>(L, kite::lua::kOldLabelBMFontFunctions);
    kite::lua::oldLabelRegister<kite::LabelTTF>(L, kite::lua::kOldLabelTTFFunctions);
    // Balances the beginmodule above, leaving the caller's module on top for the registrations
    // that follow.
    tolua_endmodule(L);
}
