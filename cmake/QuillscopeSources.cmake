# Every own source of the plug-in, by folder.

set(QV_SOURCES
    processor/Choices.cpp
    processor/Loudness.cpp
    processor/Parameters.cpp
    processor/Processor.cpp
    processor/PluginEntry.cpp
    analysis/Analyser.cpp
    analysis/Meters.cpp
    editor/Editor.cpp
    editor/Graph.cpp
    editor/Look.cpp
    editor/MeterPanel.cpp
    editor/Palette.cpp
    editor/ReadOut.cpp
)

juce_add_binary_data(quillscope_resources
    HEADER_NAME QuillscopeBinaryData.h
    NAMESPACE BinaryData
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources/zvk-logo.svg)
set_target_properties(quillscope_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
