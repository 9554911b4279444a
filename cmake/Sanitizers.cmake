# Sanitizer builds with Debian's clang (scripts/test-reliability.sh makes both).
#
#   -DQV_SANITIZE=address  AddressSanitizer and UndefinedBehaviorSanitizer on the
#                          plug-in and every test program, with libFuzzer's coverage
#                          instrumentation, so that one build gives the unit tests,
#                          the host-level tests and the fuzz targets (tests/fuzz).
#   -DQV_SANITIZE=thread   ThreadSanitizer, for the concurrency test.
#
# Both go with the build type "Sanitize": -O0 with line tables for readable reports
# (the plug-in's own code, JUCE's FFT and renderer at -O1: see below), and with
# JUCE's debug checks forced on in the plug-in, its assertions and its leak
# detector, although JUCE defines NDEBUG for every build type but Debug.
#
# UndefinedBehaviorSanitizer stays recoverable at compile time: halt_on_error=1 in
# UBSAN_OPTIONS stops at the first report that no suppression covers.

set(QV_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")
set_property(CACHE QV_SANITIZE PROPERTY STRINGS "" address thread)

if(NOT QV_SANITIZE)
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QV_SANITIZE needs clang (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
endif()

if(NOT CMAKE_BUILD_TYPE STREQUAL "Sanitize")
    message(FATAL_ERROR "QV_SANITIZE goes with -DCMAKE_BUILD_TYPE=Sanitize")
endif()

if(QV_SANITIZE STREQUAL "address")
    set(qv_sanitizer_flags -fsanitize=address,undefined)
    add_compile_options(-fsanitize=fuzzer-no-link
                        -fsanitize-coverage-allowlist=${CMAKE_SOURCE_DIR}/tests/fuzz/coverage.allowlist)
elseif(QV_SANITIZE STREQUAL "thread")
    set(qv_sanitizer_flags -fsanitize=thread)
else()
    message(FATAL_ERROR "QV_SANITIZE must be address or thread, not ${QV_SANITIZE}")
endif()

set(CMAKE_C_FLAGS_SANITIZE "-O0 -gline-tables-only")
set(CMAKE_CXX_FLAGS_SANITIZE "-O0 -gline-tables-only")
add_compile_options(-fno-omit-frame-pointer ${qv_sanitizer_flags})
add_link_options(${qv_sanitizer_flags})

# Settings for targets and sources that exist only once the top-level CMakeLists.txt
# has been read; they are applied at its end.
function(qv_finish_sanitizer_build)
    # JUCE links the VST3 module with --no-undefined, but a sanitized module takes the
    # sanitizer runtimes from the program that loads it (the host-level tests). At
    # the end of the module's link line, "-z undefs" lets those references stay open.
    if(TARGET Quillscope_VST3)
        target_link_libraries(Quillscope_VST3 PRIVATE -Wl,-z,undefs)
    endif()

    # JUCE's debug checks, its assertions and its leak detector, in the plug-in's JUCE
    # and so in every program built on the plug-in's code (the definitions travel
    # with the library).
    set_property(TARGET Quillscope APPEND PROPERTY COMPILE_DEFINITIONS JUCE_FORCE_DEBUG=1
                                                                     JUCE_CHECK_MEMORY_LEAKS=1)

    # The host-level tests load the plug-in through JUCE's VST3 hosting (qv_hosting),
    # the test host's own copy of JUCE, not the plug-in: it is built as it is, without
    # the sanitizers and JUCE's debug checks, which saves a second instrumented JUCE.
    if(TARGET qv_hosting)
        get_target_property(hosting_options qv_hosting COMPILE_OPTIONS)
        list(FILTER hosting_options EXCLUDE REGEX "^-fsanitize")
        set_target_properties(qv_hosting PROPERTIES COMPILE_OPTIONS "${hosting_options}")
    endif()

    # The tests and the fuzzers spend their time in the plug-in's own code, in JUCE's
    # FFT and in JUCE's renderer, which at -O0 are slower by far than the rest.
    get_target_property(juce_dsp_sources juce::juce_dsp INTERFACE_JUCE_MODULE_SOURCES)
    get_target_property(juce_graphics_sources juce::juce_graphics INTERFACE_JUCE_MODULE_SOURCES)
    set_property(SOURCE ${QV_SOURCES} ${juce_dsp_sources} ${juce_graphics_sources}
                 APPEND PROPERTY COMPILE_OPTIONS -O1)
endfunction()

cmake_language(DEFER CALL qv_finish_sanitizer_build)
