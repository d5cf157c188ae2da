# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the POSIX
# thread model, which Qt 6 and std::thread need). scripts/windows.sh uses it for the libraries it
# builds into its cache and for the program.
#
# The prefix the cross-built libraries are installed to: CRM_WIN_PREFIX, or the environment's
# PEMROX_WIN_PREFIX (the toolchain file is read again in every try_compile, where only the
# environment and the variables listed below are passed on).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CRM_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${CRM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CRM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CRM_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${CRM_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${CRM_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT CRM_WIN_PREFIX AND DEFINED ENV{PEMROX_WIN_PREFIX})
  set(CRM_WIN_PREFIX $ENV{PEMROX_WIN_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CRM_WIN_PREFIX)

# Headers, libraries and CMake packages come from MinGW's own tree and the prefix only; programs
# (moc, rcc, pkg-config) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${CRM_MINGW_TRIPLE} ${CRM_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's .pc files, never the build machine's.
if(CRM_WIN_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${CRM_WIN_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
