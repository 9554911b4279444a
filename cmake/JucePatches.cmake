# Mends of Debian's JUCE 7.0.5 for the plug-in, made on copies in the build
# tree; the installed JUCE is never touched.
#
# qv_patch_juce_file replaces pieces of one JUCE file's text; a later call for the
# same file mends the text that the earlier ones left, and at the end of this file
# each mended file is written into ${QV_JUCE_PATCHED_DIR} under its module path.
# Configuration stops when a piece is not found exactly once, so that a changed
# JUCE is noticed, not half-mended.
# The plug-in then compiles the copies:
#   - qv_use_patched_juce puts ${QV_JUCE_PATCHED_DIR} first on a target's include
#     path, so every #include <module/...> of a mended header finds the copy;
#   - a module whose own source includes a mended file by a path relative to
#     itself is compiled from a copy of its module folder (qv_compile_juce_module_copy).
#
# After a JUCE update, check each mend at the end of this file against the new
# JUCE and delete those it no longer needs, and this file with the last one.

include_guard(GLOBAL)

get_target_property(QV_JUCE_MODULES_DIR juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(QV_JUCE_PATCHED_DIR "${CMAKE_BINARY_DIR}/juce_patched")

# qv_patch_juce_file(<path below the modules folder> <original> <replacement> [<original> <replacement>]...)
function(qv_patch_juce_file relative_path)
    set(source "${QV_JUCE_MODULES_DIR}/${relative_path}")
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
    get_property(already_mended GLOBAL PROPERTY "qv_mended_${relative_path}" SET)

    if(already_mended)
        get_property(text GLOBAL PROPERTY "qv_mended_${relative_path}")
    else()
        file(READ "${source}" text)
        set_property(GLOBAL APPEND PROPERTY qv_mended_files "${relative_path}")
    endif()

    # The pieces are read as ARGV<n>, not as a list: JUCE's text is full of ';'.
    math(EXPR last_index "${ARGC} - 1")
    foreach(index RANGE 1 ${last_index} 2)
        math(EXPR next_index "${index} + 1")
        set(original "${ARGV${index}}")
        set(replacement "${ARGV${next_index}}")
        string(FIND "${text}" "${original}" first)
        string(FIND "${text}" "${original}" last REVERSE)

        if(first EQUAL -1 OR NOT first EQUAL last)
            message(FATAL_ERROR "A JUCE mend no longer fits ${source}: \"${original}\" is not there exactly once.")
        endif()

        string(REPLACE "${original}" "${replacement}" text "${text}")
    endforeach()

    set_property(GLOBAL PROPERTY "qv_mended_${relative_path}" "${text}")
endfunction()

# Writes each mended file with all its mends, once they are all made (at the end of
# this file), and only when it changes, so that configuring again rebuilds nothing.
function(qv_write_mended_juce_files)
    get_property(files GLOBAL PROPERTY qv_mended_files)

    foreach(relative_path IN LISTS files)
        get_property(text GLOBAL PROPERTY "qv_mended_${relative_path}")
        set(destination "${QV_JUCE_PATCHED_DIR}/${relative_path}")
        file(WRITE "${destination}.new" "${text}")
        file(COPY_FILE "${destination}.new" "${destination}" ONLY_IF_DIFFERENT)
        file(REMOVE "${destination}.new")
    endforeach()
endfunction()

function(qv_use_patched_juce target)
    target_include_directories(${target} BEFORE PRIVATE "${QV_JUCE_PATCHED_DIR}")
endfunction()

# qv_compile_juce_module_copy(<target> <module> <file the module mends>...)
# Copies the module's folder beside its mended files (those are left to
# qv_patch_juce_file, so that configuring again does not touch them) and makes
# the JUCE target that carries the module's sources take them from the copy.
function(qv_compile_juce_module_copy target module)
    set(excluded)
    foreach(file IN LISTS ARGN)
        list(APPEND excluded PATTERN "${file}" EXCLUDE)
    endforeach()
    file(COPY "${QV_JUCE_MODULES_DIR}/${module}" DESTINATION "${QV_JUCE_PATCHED_DIR}" ${excluded})

    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${QV_JUCE_MODULES_DIR}/" "${QV_JUCE_PATCHED_DIR}/")
    set_target_properties(${target} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()

# The VST3 client includes its wrapper, mended below, by a path relative to itself.
qv_compile_juce_module_copy(juce_audio_plugin_client_VST3 juce_audio_plugin_client juce_VST3_Wrapper.cpp)

# The mends.

# 1. The VST3 client copies each input bus's channel mapping, which owns a
#    std::vector, on every process call: a heap allocation on the audio thread.
#    Reading the mapping by reference does the same without it.
qv_patch_juce_file(juce_audio_processors/format_types/juce_VST3Common.h
    "const auto mapping = map[busIndex];"
    "const auto& mapping = map[busIndex];")

# 2. When restoring a state, the VST3 client trusts the size field of its own
#    private block at the end of the state: a damaged size makes it read far
#    outside the state and crash the host. It also reads the block as a value
#    tree, which recurses once per level of nesting, five bytes a level, so a
#    large block can overflow the stack. A size that does not fit, or that is
#    larger than 1024 bytes (the block holds one bypass flag, about 40 bytes),
#    now makes the whole state ignored, like any other damaged state.
qv_patch_juce_file(juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    "size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);"
    "if (size < jucePrivDataIdentifierSize + 2 * sizeof (uint64) || privateDataSize > size - jucePrivDataIdentifierSize - 2 * sizeof (uint64) || privateDataSize > 1024) return; // mended\n                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);")

# 3. Some hosts set a mono arrangement and then pass two channel buffers for that
#    bus in every process call, the second being the host's scratch. The client
#    demanded as many buffers as the arrangement has channels and otherwise
#    processed a silent buffer and cleared the outputs: the track went silent and
#    the editor showed nothing. Now a bus with more buffers than its arrangement
#    is processed with the arranged ones, and each further output buffer gets the
#    input buffer of the same bus and index (nothing to do when in place), or
#    silence when there is none or the inputs are not usable. The further buffers
#    are passed before the arranged outputs are written, so that they get the
#    input as the host gave it, whatever buffers the host shares between the two.
#    A bus with fewer buffers than its arrangement still gets a silent buffer
#    processed and its outputs cleared, as before; only the buffers the host gave
#    are read or written.
qv_patch_juce_file(juce_audio_processors/format_types/juce_VST3Common.h
    "        const auto anyChannelIsNull = std::any_of (busPtr, busPtr + it->numChannels, [] (auto* ptr) { return ptr == nullptr; });

        // Null channels are allowed if the bus is inactive
        if (mapIterator->isHostActive() && (anyChannelIsNull || (int) mapIterator->size() != it->numChannels))"
    "        const auto arranged = (int) mapIterator->size();

        // Null channels are allowed if the bus is inactive; buffers beyond the arrangement are not processed (mended)
        if (mapIterator->isHostActive()
            && (it->numChannels < arranged || std::any_of (busPtr, busPtr + arranged, [] (auto* ptr) { return ptr == nullptr; })))"
    "          outputMap (outputMapIn),"
    "          inputMap (inputMapIn), // mended
          outputMap (outputMapIn),"
    "        if (validateLayouts<FloatType> (data.outputs, data.outputs + vstOutputs, *outputMap))
            copyToHostOutputBuses (vstOutputs);
        else"
    "        if (validateLayouts<FloatType> (data.outputs, data.outputs + vstOutputs, *outputMap))
        {
            passUnarrangedChannelsThrough (vstOutputs); // mended
            copyToHostOutputBuses (vstOutputs);
        }
        else"
    "    void clearHostOutputBuses (size_t vstOutputs) const"
    "    // Output buffers beyond a bus's arrangement leave as the input buffer of the same bus and index came,
    // or silent where there is none or the inputs are not usable (mended)
    void passUnarrangedChannelsThrough (size_t vstOutputs) const
    {
        const auto vstInputs = (size_t) countValidBuses<FloatType> (data.inputs, data.numInputs);
        const auto inputsUsable = validateLayouts<FloatType> (data.inputs, data.inputs + vstInputs, *inputMap);

        for (size_t i = 0; i < vstOutputs && i < outputMap->size(); ++i)
        {
            if (! (*outputMap)[i].isHostActive())
                continue;

            const auto hasInputs = inputsUsable && i < vstInputs && (*inputMap)[i].isHostActive();
            auto** outputs = getAudioBusPointer (detail::Tag<FloatType>{}, data.outputs[i]);
            auto** inputs = hasInputs ? getAudioBusPointer (detail::Tag<FloatType>{}, data.inputs[i]) : nullptr;
            const auto numInputs = hasInputs ? data.inputs[i].numChannels : 0;

            for (auto j = (Steinberg::int32) (*outputMap)[i].size(); j < data.outputs[i].numChannels; ++j)
            {
                auto* output = outputs[j];
                auto* input = j < numInputs ? inputs[j] : nullptr;

                if (output == nullptr || output == input)
                    continue;

                if (input != nullptr)
                    FloatVectorOperations::copy (output, input, (int) data.numSamples);
                else
                    FloatVectorOperations::clear (output, (int) data.numSamples);
            }
        }
    }

    void clearHostOutputBuses (size_t vstOutputs) const"
    "    const std::vector<DynamicChannelMapping>* outputMap = nullptr;"
    "    const std::vector<DynamicChannelMapping>* inputMap = nullptr; // mended
    const std::vector<DynamicChannelMapping>* outputMap = nullptr;")

# 4. Windows' window flushes its deferred repaints only when the output's wait
#    for a vertical blank succeeds; where that wait fails (an output without a
#    display, or one that does not implement it) the editor paints once and
#    never again. A failed wait now waits about one frame and flushes anyway,
#    so the window repaints at about 60 Hz. The window's file is included by
#    the module's own source by a relative path, and compiled only on Windows.
if(WIN32)
    qv_compile_juce_module_copy(juce_gui_basics juce_gui_basics juce_win32_Windowing.cpp)
    qv_patch_juce_file(juce_gui_basics/native/juce_win32_Windowing.cpp
        "            if (output->WaitForVBlank() == S_OK)\n                triggerAsyncUpdate();\n            else\n                Thread::sleep (1);"
        "            if (output->WaitForVBlank() != S_OK)\n                wait (16); // mended\n\n            triggerAsyncUpdate();")
endif()

qv_write_mended_juce_files()
