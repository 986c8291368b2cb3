# Installs the pinned MCP SDK client into the build tree (never into the sources) for the
# mcp_sdk_client test. Run as: cmake -DNPM=... -DSRC=<this directory> -DDEST=<build dir> -P install.cmake
# npm ci runs only when the package files changed since the last install; the client script is
# copied every time so the test always runs the current one. Any failure stops with an error,
# so an unreachable registry fails the test instead of skipping it.
cmake_minimum_required(VERSION 3.25)

if(NOT NPM)
  message(FATAL_ERROR "npm not found: install Node.js 18 or later with npm (scripts/setup.sh does)")
endif()
if(NOT SRC OR NOT DEST)
  message(FATAL_ERROR "usage: cmake -DNPM=npm -DSRC=dir -DDEST=dir -P install.cmake")
endif()

file(MAKE_DIRECTORY "${DEST}")
file(SHA256 "${SRC}/package.json" package_hash)
file(SHA256 "${SRC}/package-lock.json" lock_hash)
set(want "${package_hash} ${lock_hash}")
set(stamp "${DEST}/installed.stamp")

set(have "")
if(EXISTS "${stamp}" AND EXISTS "${DEST}/node_modules/@modelcontextprotocol/sdk/package.json")
  file(READ "${stamp}" have)
endif()

if(NOT have STREQUAL want)
  file(REMOVE "${stamp}")
  file(COPY_FILE "${SRC}/package.json" "${DEST}/package.json")
  file(COPY_FILE "${SRC}/package-lock.json" "${DEST}/package-lock.json")
  execute_process(
    COMMAND "${NPM}" ci --no-audit --no-fund --prefer-offline
    WORKING_DIRECTORY "${DEST}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "npm ci failed (${status}) in ${DEST}: the MCP SDK client could not be installed "
                        "from the npm registry")
  endif()
  file(WRITE "${stamp}" "${want}")
endif()

file(COPY_FILE "${SRC}/client.mjs" "${DEST}/client.mjs")
