# SPDX-License-Identifier: Zlib
# Prints TRUE or FALSE: whether the installed VantorelCamera package under the prefix given
# after -P answers find_package(VantorelCamera ${PACKAGE_FIND_VERSION}) as compatible.
#   cmake -DPACKAGE_FIND_VERSION=0.1 -P version_compatible.cmake PREFIX
string(REPLACE "." ";" parts "${PACKAGE_FIND_VERSION}.0.0")
list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
list(GET parts 2 PACKAGE_FIND_VERSION_PATCH)
set(CMAKE_SIZEOF_VOID_P 8)
include("${CMAKE_ARGV4}/lib/cmake/VantorelCamera/VantorelCameraConfigVersion.cmake")
if(PACKAGE_VERSION_COMPATIBLE AND NOT PACKAGE_VERSION_UNSUITABLE)
  message("TRUE")
else()
  message("FALSE")
endif()
