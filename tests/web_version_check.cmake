# SPDX-License-Identifier: GPL-3.0-or-later
# The web package's version, in web/package.json and in its lock file,
# against the project's version of CMakeLists.txt (VERSION): npm's three
# numbers are the project's major and minor version and a patch number of 0
# (the project has none), so 0.80 is 0.80.0.
string(REPLACE "." ";" parts "${VERSION}")
list(LENGTH parts count)
if(count LESS 3)
  list(APPEND parts 0)
endif()
list(JOIN parts "." expected)
file(READ "${WEB}/package.json" package)
file(READ "${WEB}/package-lock.json" lock)
string(JSON inPackage GET "${package}" version)
string(JSON inLock GET "${lock}" version)
string(JSON inLockRoot GET "${lock}" packages "" version)
foreach(pair IN ITEMS "package.json;${inPackage}" "package-lock.json;${inLock}"
                      "package-lock.json (its root package);${inLockRoot}")
  list(GET pair 0 where)
  list(GET pair 1 found)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "web/${where} says ${found}; CMakeLists.txt's version ${VERSION} is ${expected} for npm")
  endif()
endforeach()
message(STATUS "web package version ${expected}")
