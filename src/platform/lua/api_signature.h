/*
 * Turns C++ types into the text shown to scripts, in two stages. While members are bound,
 * MakeSignature and PropertyTypeNamer take a callable or pointer type apart at compile time and
 * store addresses of ApiTypeName instantiations, not strings. The names are made later, when such
 * a pointer is called with a Context, which supplies the names of classes, enums and callback
 * kinds. So a signature can mention a class that is bound after it. ApiValueText stands apart and
 * formats a constant's value at once.
 */
#pragma once
// How the builders describe what they bind, for the catalogue: the type
// names scripts see and the signatures of bound callables.
//
//   ApiTypeName<std::optional<gh::Vec3>>(context)    "Vector3?"
//   ApiTypeName<std::vector<Game::FishScript*>>(c)   "Game.FishScript[]"
//   ApiTypeName<gh::Callback<bool(int)>>(c)          "System.Predicate_int"
//   MakeSignature<decltype(&Fish::SetSpeedScale)>()  (Game.FishScript, float) -> nothing
//
// A value type with a Type<> specialisation of its own names itself with
// `static constexpr const char* kApiName`; without one it reads
// "unbound:<C++ type>", which the registry's checks reject.
#include <any>
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/lua/callback.h"
#include "platform/lua/catalogue.h"
#include "platform/lua/function.h"
#include "platform/lua/object.h"
#include "platform/lua/ref.h"

namespace gh::lua {

// Declared ahead because the helpers below call it and take its address, while its definition in
// turn needs those helpers.
template <class T>
std::string ApiTypeName(const Context& context);

namespace detail {

// The primary template holds every flag as false. Each specialisation derives from
// ApiTraits<void>, which is this primary, and hides the one flag it sets. A new flag must be added
// here too, or ApiTypeName, which tests flags on arbitrary types, stops compiling.
template <class T>
struct ApiTraits {
  static constexpr bool kVector = false, kMap = false, kTuple = false, kCallback = false,
                        kShared = false, kObjectRef = false;
};
template <class T>
struct ApiTraits<std::vector<T>> : ApiTraits<void> {
  static constexpr bool kVector = true;
  using Element = T;
};
// R takes in the comparator and allocator, so maps with custom ones match as well.
template <class K, class V, class... R>
struct ApiTraits<std::map<K, V, R...>> : ApiTraits<void> {
  static constexpr bool kMap = true;
  using Value = V;
};
template <class K, class V, class... R>
struct ApiTraits<std::unordered_map<K, V, R...>> : ApiTraits<void> {
  static constexpr bool kMap = true;
  using Value = V;
};
template <class... T>
struct ApiTraits<std::tuple<T...>> : ApiTraits<void> {
  static constexpr bool kTuple = true;
};
template <class R, class... A>
struct ApiTraits<Callback<R(A...)>> : ApiTraits<void> {
  static constexpr bool kCallback = true;
  using Kind = Callback<R(A...)>;
  using Result = R;
  using Args = std::tuple<A...>;
};
// Inherits Kind from the Callback form, so std::function<bool(int)> and Callback<bool(int)> are
// looked up under the same type and get the same name.
template <class R, class... A>
struct ApiTraits<std::function<R(A...)>> : ApiTraits<Callback<R(A...)>> {};
template <class T>
struct ApiTraits<std::shared_ptr<T>> : ApiTraits<void> {
  static constexpr bool kShared = true;
  using Element = T;
};
template <class T>
struct ApiTraits<ObjectRef<T>> : ApiTraits<void> {
  static constexpr bool kObjectRef = true;
  using Element = T;
};

// False, rather than a compile error, when Type<T> has no kApiName, which lets ApiTypeName go on
// to its later branches.
template <class T>
concept NamesItself = requires {
  Type<T>::kApiName;
};

// Chosen by size and sign, not by spelling: a C++ long is "long" where it has 8 bytes and "int"
// where it has 4. ApiTypeName handles bool before it gets here, but an enum whose underlying type
// is bool does arrive and reads "byte".
template <class T>
constexpr const char* IntegerApiName() {
  constexpr bool s = std::is_signed_v<T>;
  switch (sizeof(T)) {
    case 1:
      return s ? "sbyte" : "byte";
    case 2:
      return s ? "short" : "ushort";
    case 4:
      return s ? "int" : "uint";
    default:
      return s ? "long" : "ulong";
  }
}

// The separator goes before each element but the first: a tuple of int and float gives "int,
// float", and an empty tuple gives an empty string.
template <class Tuple, size_t... I>
std::string JoinApiNames(const Context& context, std::index_sequence<I...>) {
  std::string out;
  ((out += (I ? ", " : ""), out += ApiTypeName<std::tuple_element_t<I, Tuple>>(context)), ...);
  return out;
}

// The host class a parameter takes (T&, T*, shared_ptr<T>, ObjectRef<T>), or void.
template <class P>
struct HostClassOf {
  using U = Bare<P>;
  using type = std::conditional_t<BoundClass<U> && std::is_class_v<U>, U, void>;
};
// Asks only for a class type, not for BoundClass as the general case does. A const char* yields
// void because char is not a class.
template <class T>
struct HostClassOf<T*> {
  using type = std::conditional_t<std::is_class_v<T>, std::remove_const_t<T>, void>;
};
template <class T>
struct HostClassOf<std::shared_ptr<T>> {
  using type = std::remove_const_t<T>;
};
template <class T>
struct HostClassOf<ObjectRef<T>> {
  using type = T;
};

template <class P>
void AddApiParam(ApiSignature& s) {
  using U = Bare<P>;
  // A lua_State* parameter is left out of the signature, so the listed positions count only the
  // remaining parameters.
  if constexpr (!std::is_same_v<U, lua_State*>) {
    using H = typename HostClassOf<std::remove_cv_t<U>>::type;
    const std::type_info* host = nullptr;
    // Stays null for parameters that take no host class. The type_info object has static storage,
    // so the pointer can be kept.
    if constexpr (!std::is_void_v<H>) host = &typeid(H);
    s.params.push_back(ApiParam{&ApiTypeName<P>, host});
  }
}

template <class R>
void AddApiResults(ApiSignature& s) {
  using U = Bare<R>;
  if constexpr (std::is_void_v<U>) {
    return;
  } else if constexpr (ApiTraits<U>::kTuple) {
    // Each tuple element becomes a result of its own: a tuple of int and float adds two entries,
    // and an empty tuple adds none.
    [&]<size_t... I>(std::index_sequence<I...>) {
      (s.results.push_back(&ApiTypeName<std::tuple_element_t<I, U>>), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<U>>{});
  } else {
    s.results.push_back(&ApiTypeName<R>);
  }
}

}  // namespace detail

// The order of the branches matters. bool comes before the integers because it is an integral type
// too, and lua_State* and char pointers come before the general pointer branch, which would
// otherwise strip them and name what they point to. Wrappers recurse into their element type.
template <class T>
std::string ApiTypeName(const Context& context) {
  using U = Bare<T>;
  using Tr = detail::ApiTraits<U>;
  if constexpr (std::is_void_v<U> || std::is_same_v<U, lua_State*>) {
    return "nothing";
  } else if constexpr (std::is_same_v<U, bool>) {
    return "boolean";
  } else if constexpr (std::is_integral_v<U>) {
    return detail::IntegerApiName<U>();
  } else if constexpr (std::is_same_v<U, float>) {
    return "float";
  } else if constexpr (std::is_floating_point_v<U>) {
    return "double";
  } else if constexpr (std::is_enum_v<U>) {
    return ApiEnumName(context, typeid(U), detail::IntegerApiName<std::underlying_type_t<U>>());
  } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view> ||
                       std::is_same_v<U, const char*> || std::is_same_v<U, char*> ||
                       (std::is_array_v<U> && std::is_same_v<std::remove_extent_t<U>, char>)) {
    return "string";
  } else if constexpr (std::is_same_v<U, Bytes> ||
                       std::is_same_v<U, std::span<const std::uint8_t>>) {
    return "bytes";
  } else if constexpr (std::is_same_v<U, Vec2>) {
    return "Vector2";
  } else if constexpr (std::is_same_v<U, Vec3>) {
    return "Vector3";
  } else if constexpr (std::is_same_v<U, Vec4>) {
    return "Vector4";
  } else if constexpr (std::is_same_v<U, Quat>) {
    return "Quaternion";
  } else if constexpr (std::is_same_v<U, Color>) {
    return "Color";
  } else if constexpr (std::is_same_v<U, std::any> || std::is_same_v<U, ValueRef>) {
    return "any";
  } else if constexpr (std::is_same_v<U, FunctionRef>) {
    return "function";
  } else if constexpr (std::is_same_v<U, TableRef>) {
    return "table";
  } else if constexpr (detail::IsOptional<U>::value) {
    // Suffixes follow the nesting: an optional vector of int reads "int[]?", a vector of optional
    // ints "int?[]".
    return ApiTypeName<typename U::value_type>(context) + "?";
  } else if constexpr (Tr::kVector) {
    return ApiTypeName<typename Tr::Element>(context) + "[]";
  } else if constexpr (Tr::kMap) {
    return "table<string, " + ApiTypeName<typename Tr::Value>(context) + ">";
  } else if constexpr (Tr::kTuple) {
    return detail::JoinApiNames<U>(context, std::make_index_sequence<std::tuple_size_v<U>>{});
  } else if constexpr (Tr::kCallback) {
    using Args = typename Tr::Args;
    // For bool(int) this builds "function(int) -> boolean"; with a void result the arrow is left
    // off.
    std::string shape =
        "function(" +
        detail::JoinApiNames<Args>(context, std::make_index_sequence<std::tuple_size_v<Args>>{}) +
        ")";
    if constexpr (!std::is_void_v<typename Tr::Result>)
      shape += " -> " + ApiTypeName<typename Tr::Result>(context);
    return ApiCallbackName(context, typeid(typename Tr::Kind), shape);
  } else if constexpr (Tr::kShared || Tr::kObjectRef) {
    // The holder leaves no trace in the name: shared_ptr<T>, ObjectRef<T> and T* all read as T
    // does.
    return ApiTypeName<typename Tr::Element>(context);
  } else if constexpr (std::is_pointer_v<U>) {
    return ApiTypeName<std::remove_pointer_t<U>>(context);
  } else if constexpr (detail::NamesItself<U>) {
    return Type<U>::kApiName;
  } else if constexpr (BoundClass<U> && std::is_class_v<U>) {
    return ApiClassName(context, typeid(U));
  } else {
    return ApiUnbound(typeid(U));
  }
}

// A constant's value as the reference shows it.
template <class V>
std::string ApiValueText(const V& v) {
  // Tested before the integral branch, where true would come out as "1".
  if constexpr (std::is_same_v<V, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_enum_v<V>) {
    return std::to_string(static_cast<std::underlying_type_t<V>>(v));
  } else if constexpr (std::is_integral_v<V>) {
    return std::to_string(v);
  } else if constexpr (std::is_floating_point_v<V>) {
    char text[64];
    // Gives the shortest text that reads back as the same value, so 0.1f is "0.1", 1.0 is "1" and
    // 100000.0 is "1e+05". No terminator is written, hence the string is built from the range up
    // to `end`.
    auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
  } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
    // Appended, not "\"" + text: GCC 12 at -O3 warns falsely (-Wrestrict) on that form.
    std::string_view text(v);
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
  } else {
    // Other types, such as vectors, have no value text; their type name still goes into the
    // catalogue.
    return "";
  }
}

// The signature of a bound callable (member functions take `self` first).
template <class F>
ApiSignature MakeSignature() {
  ApiSignature s;
  if constexpr (detail::kIsRaw<F>) {
    // Only the flag is set; params and results stay empty for a raw function.
    s.raw = true;
  } else {
    using C = detail::Callable<F>;
    using Params = typename C::ParamTuple;
    if constexpr (C::kMember) detail::AddApiParam<typename C::Self&>(s);
    [&]<size_t... I>(std::index_sequence<I...>) {
      (detail::AddApiParam<std::tuple_element_t<I, Params>>(s), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Params>>{});
    detail::AddApiResults<typename C::Result>(s);
  }
  return s;
}

// The value type of a property getter: a member pointer's type, a
// variable's, or a callable's result ("any" for a raw function).
namespace detail {
template <class M>
struct ApiMemberValue;
template <class V, class C>
struct ApiMemberValue<V C::*> {
  using type = V;
};
}  // namespace detail

// Returns a function to call later, not a name. A pointer to a non-function is a static variable,
// so float* is named "float"; function pointers fall through to the last two branches, which look
// at the callable itself.
template <class G>
TypeNamer PropertyTypeNamer() {
  if constexpr (std::is_member_object_pointer_v<G>) {
    return &ApiTypeName<typename detail::ApiMemberValue<G>::type>;
  } else if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>) {
    return &ApiTypeName<std::remove_pointer_t<G>>;
  } else if constexpr (detail::kIsRaw<G>) {
    return &ApiTypeName<std::any>;
  } else {
    return &ApiTypeName<typename detail::Callable<G>::Result>;
  }
}

}  // namespace gh::lua
