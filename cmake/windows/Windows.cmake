# What the Windows x64 build (MinGW-w64) adds to the plug-in: the image
# libraries that Debian's JUCE expects from the system, a fully static link,
# the module's version resource, and the module check program.

set(QV_WINDOWS_THIRD_PARTY "${CMAKE_BINARY_DIR}/third-party/prefix" CACHE PATH
    "Prefix of the cross-built static libjpeg-turbo and libpng (cmake/windows/build-third-party.sh)")

set(qv_windows_libs
    ${QV_WINDOWS_THIRD_PARTY}/lib/libpng16.a
    ${QV_WINDOWS_THIRD_PARTY}/lib/libjpeg.a)
foreach(lib IN LISTS qv_windows_libs)
    if(NOT EXISTS ${lib})
        message(FATAL_ERROR "${lib} is missing: run scripts/build-windows.sh, which builds it")
    endif()
endforeach()
# zlib from the MinGW tree (libz-mingw-w64-dev), the static library by name.
find_library(QV_ZLIB_STATIC NAMES libz.a REQUIRED)
list(APPEND qv_windows_libs ${QV_ZLIB_STATIC})

# The compatibility header for jpeglib.h must come before the library's own.
target_include_directories(Quillscope BEFORE PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/include
    ${QV_WINDOWS_THIRD_PARTY}/include)
target_link_libraries(Quillscope PRIVATE ${qv_windows_libs})

# Static C and C++ runtimes (and winpthreads): the module then imports only
# Windows system DLLs, and the linker cannot take zlib's import library for the
# static one.
target_link_options(Quillscope INTERFACE -static)

# JUCE writes a version resource for applications only; the plug-in module
# gets its own from the plug-in's settings.
enable_language(RC)
get_target_property(QV_RC_COMPANY Quillscope JUCE_COMPANY_NAME)
get_target_property(QV_RC_PRODUCT Quillscope JUCE_PRODUCT_NAME)
get_target_property(QV_RC_VERSION Quillscope JUCE_VERSION)
string(REPLACE "." "," QV_RC_VERSION_NUMBERS "${QV_RC_VERSION},0")
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.rc.in ${CMAKE_BINARY_DIR}/QuillscopeVersion.rc @ONLY)
target_sources(Quillscope_VST3 PRIVATE ${CMAKE_BINARY_DIR}/QuillscopeVersion.rc)

# The shipped module carries no symbol tables.
target_link_options(Quillscope_VST3 PRIVATE $<$<CONFIG:Release>:-s>)

add_subdirectory(${PROJECT_SOURCE_DIR}/tests/windows ${CMAKE_BINARY_DIR}/tests/windows)
