# Every outside library the host uses, found once here. Each is a Debian
# package installed by scripts/setup.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

if(GAMEHOST_LUA STREQUAL "luajit")
  pkg_check_modules(LUA REQUIRED IMPORTED_TARGET luajit)
  set(GAMEHOST_LUA_IS_CXX 0)
elseif(GAMEHOST_LUA STREQUAL "lua51")
  pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.1-c++)
  set(GAMEHOST_LUA_IS_CXX 1)
  # The reference interpreter has no `bit` library built in; lua-bitop gives it.
  # Linked directly (its pkg-config file would pull in the plain C build);
  # its lua_* references resolve to the C++ build's C-named exports.
  find_library(LUA_BITOP_LIB NAMES lua5.1-bitop REQUIRED)
else()
  message(FATAL_ERROR "GAMEHOST_LUA must be luajit or lua51, not '${GAMEHOST_LUA}'")
endif()
add_library(gh_lua_lib INTERFACE)
target_link_libraries(gh_lua_lib INTERFACE PkgConfig::LUA)
if(LUA_BITOP_LIB)
  target_link_libraries(gh_lua_lib INTERFACE ${LUA_BITOP_LIB})
  target_compile_definitions(gh_lua_lib INTERFACE GAMEHOST_LUA_HAS_BITOP=1)
endif()
target_compile_definitions(gh_lua_lib INTERFACE GAMEHOST_LUA_IS_CXX=${GAMEHOST_LUA_IS_CXX}
  GAMEHOST_LUA_FLAVOUR="${GAMEHOST_LUA}")

find_package(nlohmann_json 3 REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(Boost 1.81 EXACT REQUIRED)
find_package(box2d CONFIG REQUIRED)
# The package's BulletConfig.cmake is broken; pkg-config describes it well.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

if(GAMEHOST_TESTS)
  find_package(GTest REQUIRED)
endif()
if(GAMEHOST_BENCH)
  find_package(benchmark REQUIRED)
endif()
