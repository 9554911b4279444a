// Loads the Windows Quillscope.vst3 the way a VST3 host does and checks what the
// host sees: the entry points, the factory and class information, bit-exact
// pass-through of mono and stereo audio, and the saved state. With --editor (on a
// display) it instead opens the editor's view in a window of its own while audio
// runs on a second thread, checks that the window keeps drawing, resizes it and
// closes it; the pictures it takes of the window go into the given folder.
//
// Usage: qv_module_check <path of Contents/x86_64-win/Quillscope.vst3> [--editor <folder>]
// Prints one line per check, then "N passed, N failed"; exits non-zero on a failure.

#include "HostObjects.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/common/memorystream.h"

#include <windows.h>

#include <dxgi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;
using qv::check::HostApplication;
using qv::check::ParameterChange;

// Tallies check outcomes and prints each one as it happens; every check in the file goes through
// expect, so the final counts cover all of them.
class Results
{
public:
    // Returns ok unchanged, so callers can write "if (!results.expect (...)) return;" and stop a
    // sequence whose later steps depend on this one.
    bool expect (bool ok, const std::string& what)
    {
        std::printf ("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
        // The conditional yields a reference to one of the two counters, so only the chosen member
        // is incremented.
        ++(ok ? passed : failed);
        return ok;
    }

    // The exit code is 0 only when no check failed. wmain returns 2 for bad usage, so the three
    // outcomes stay distinct.
    int finish() const
    {
        std::printf ("%d passed, %d failed\n", passed, failed);
        return failed == 0 ? 0 : 1;
    }

private:
    int passed = 0, failed = 0;
};

// The module's texts are ASCII; this reads the UTF-16 ones.
std::string narrow (const char16* text)
{
    // Each UTF-16 code unit is cast straight to char, up to the terminating zero. ASCII units keep
    // their value; any other unit would be cut to its low byte.
    std::string result;
    for (; *text != 0; ++text)
        result += static_cast<char> (*text);
    return result;
}

// A text the module reports, against the text it should be.
void expectText (Results& results, const std::string& what, const std::string& actual,
                 const std::string& expected)
{
    // A mismatch message carries both sides, for example: factory vendor "Quillmere", got "Other".
    // On a match only the expected text is printed.
    const auto quoted = [] (const std::string& text) { return "\"" + text + "\""; };
    results.expect (actual == expected,
                    what + " " + quoted (expected) + (actual == expected ? "" : ", got " + quoted (actual)));
}

//==============================================================================
// Factory and class information.

struct ExpectedClass
{
    const char* category;
    // Sixteen bytes, compared with memcmp against both PClassInfo2::cid and the TUID that the
    // component names for its controller.
    unsigned char cid[16];
};

// On Windows the class IDs are laid out in COM order.
const ExpectedClass expectedClasses[] {
    { "Audio Module Class",
      { 0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA, 'Z', 'v', 'k', 'r', 'Q', 'v', 'R', 't' } },
    { "Component Controller Class",
      { 0x01, 0xEF, 0xCD, 0xAB, 0x34, 0x12, 0xCD, 0xAB, 'Z', 'v', 'k', 'r', 'Q', 'v', 'R', 't' } },
};

// Checks what a host reads before creating anything: the factory's own information, the class
// count and, for each class, the fields of PClassInfo2 and PClassInfoW.
void checkFactory (Results& results, IPluginFactory& factory)
{
    PFactoryInfo info {};
    results.expect (factory.getFactoryInfo (&info) == kResultOk, "factory gives its information");
    expectText (results, "factory vendor", info.vendor, "Quillmere");
    expectText (results, "factory web address", info.url, QV_EXPECTED_VENDOR_WEBSITE);
    expectText (results, "factory e-mail", info.email, "");
    results.expect ((info.flags & PFactoryInfo::kUnicode) != 0, "factory declares Unicode class names");

    const auto count = factory.countClasses();
    results.expect (count == 2, "factory has two classes, got " + std::to_string (count));

    // FUnknownPtr queries the interface and stays null when the factory does not implement it, so
    // the loop below runs only when both extended interfaces exist.
    FUnknownPtr<IPluginFactory2> factory2 (&factory);
    FUnknownPtr<IPluginFactory3> factory3 (&factory);
    results.expect (factory2 && factory3, "factory offers class information 2 and Unicode class information");
    if (!factory2 || !factory3)
        return;

    // Bounded by 2 as well as by count, so expectedClasses is never indexed past its two entries
    // even if the factory reports more classes.
    for (int32 i = 0; i < count && i < 2; ++i)
    {
        const auto& expected = expectedClasses[i];
        const auto prefix = "class " + std::to_string (i) + " ";

        // Zero-initialised, so when a getClassInfo call fails the texts compare as empty and the
        // checks below fail instead of reading leftover bytes.
        PClassInfo2 info2 {};
        PClassInfoW infoW {};
        results.expect (factory2->getClassInfo2 (i, &info2) == kResultOk &&
                            factory3->getClassInfoUnicode (i, &infoW) == kResultOk,
                        prefix + "has class information 2 and Unicode class information");

        // Each actual value is held as a std::string, so the fixed char arrays of PClassInfo2 and
        // the narrowed UTF-16 name go through the same comparison.
        const struct
        {
            const char* field;
            std::string actual;
            const char* expected;
        } texts[] {
            { "category", info2.category, expected.category },
            { "name", info2.name, "Quillscope" },
            { "Unicode name", narrow (infoW.name), "Quillscope" },
            { "sub-categories", info2.subCategories, "Fx|Analyzer" },
            { "vendor", info2.vendor, "Quillmere" },
            { "version", info2.version, "1.0.0" },
            { "SDK version", info2.sdkVersion, "VST 3.8.0" },
        };
        for (const auto& text : texts)
            expectText (results, prefix + text.field, text.actual, text.expected);

        results.expect (std::memcmp (info2.cid, expected.cid, 16) == 0, prefix + "ID in COM order");
        results.expect (info2.cardinality == PClassInfo::kManyInstances,
                        prefix + "allows any number of instances");
        results.expect (info2.classFlags == 0, prefix + "has no class flags");
    }
}

//==============================================================================
// One plug-in instance: component and controller, connected as a host connects them.

struct Instance
{
    // processor is the component object reached through a second interface; controller is a
    // separate object made from the second class.
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IAudioProcessor> processor;
    IPtr<Vst::IEditController> controller;
};

template <typename Interface>
IPtr<Interface> create (IPluginFactory& factory, const unsigned char (&cid)[16])
{
    void* object = nullptr;
    // The 16 ID bytes are passed as an FIDString, the form createInstance takes; Interface::iid
    // names the interface the caller wants back.
    if (factory.createInstance (reinterpret_cast<FIDString> (cid), Interface::iid, &object) != kResultOk)
        return {};
    // owned adopts the reference that createInstance handed over without adding another, so the
    // IPtr's release balances it.
    return owned (static_cast<Interface*> (object));
}

// Wires both directions, component to controller and controller to component. Passing on as false
// undoes that wiring. Each pair of calls stops at the first call that does not return kResultOk.
bool connect (Vst::IComponent& component, Vst::IEditController& controller, bool on)
{
    FUnknownPtr<Vst::IConnectionPoint> componentPoint (&component);
    FUnknownPtr<Vst::IConnectionPoint> controllerPoint (&controller);
    if (!componentPoint || !controllerPoint)
        return false;

    if (!on)
        return componentPoint->disconnect (controllerPoint) == kResultOk &&
               controllerPoint->disconnect (componentPoint) == kResultOk;

    return componentPoint->connect (controllerPoint) == kResultOk &&
           controllerPoint->connect (componentPoint) == kResultOk;
}

// Follows the host order: create and initialise the component, ask it for its controller class,
// query its processor interface, then create, initialise and connect the controller. It returns
// false as soon as a missing object would make later steps dereference null; initialise failures
// are only recorded.
bool createInstance (Results& results, IPluginFactory& factory, HostApplication& host, Instance& instance)
{
    instance.component = create<Vst::IComponent> (factory, expectedClasses[0].cid);
    if (!results.expect (instance.component, "component is created"))
        return false;
    results.expect (instance.component->initialize (&host) == kResultOk, "component initialises");

    TUID controllerId {};
    results.expect (instance.component->getControllerClassId (controllerId) == kResultOk &&
                        std::memcmp (controllerId, expectedClasses[1].cid, 16) == 0,
                    "component names the controller class");

    // Queries IAudioProcessor on the component object itself; the result is null when the
    // component does not implement it.
    instance.processor = FUnknownPtr<Vst::IAudioProcessor> (instance.component);
    if (!results.expect (instance.processor, "component is an audio processor"))
        return false;

    instance.controller = create<Vst::IEditController> (factory, expectedClasses[1].cid);
    if (!results.expect (instance.controller, "controller is created"))
        return false;
    results.expect (instance.controller->initialize (&host) == kResultOk, "controller initialises");

    return results.expect (connect (*instance.component, *instance.controller, true),
                           "component and controller connect");
}

// Undoes createInstance in reverse: disconnect first, then terminate the controller before the
// component. It dereferences all three pointers, so it must only follow a createInstance that
// returned true.
void destroyInstance (Results& results, Instance& instance)
{
    results.expect (connect (*instance.component, *instance.controller, false),
                    "component and controller disconnect");
    results.expect (instance.controller->terminate() == kResultOk, "controller terminates");
    results.expect (instance.component->terminate() == kResultOk, "component terminates");
    // Drops this program's references to all three interfaces, before the caller goes on to
    // ExitDll.
    instance = {};
}

//==============================================================================
// Audio.

struct Layout
{
    const char* name;
    Vst::SpeakerArrangement arrangement;
    int channels;
};

const Layout mono { "mono", Vst::SpeakerArr::kMono, 1 };
const Layout stereo { "stereo", Vst::SpeakerArr::kStereo, 2 };

// Used both as maxSamplesPerBlock in activate and as the largest block in checkPassThrough, so no
// block exceeds what setupProcessing announced.
constexpr int maxBlockSize = 4096;

/** One block of audio: a separate input and output, the input holding values
    that any arithmetic on the way through would change (signed zeros, denormals,
    full scale) followed by noise. */
class Block
{
public:
    // Copying is deleted because the object points into itself. The pointer vectors hold the
    // addresses of input's and output's buffers, the buses hold those vectors' data, and data
    // holds the buses. A copy would still point into the source.
    Block (const Block&) = delete;
    Block& operator= (const Block&) = delete;

    // Output starts filled with 0.5f, which none of the special values equals, so a processor that
    // never writes its output fails passedThrough.
    Block (int channels, int samples, std::uint32_t seed)
        : input (channels, std::vector<float> (samples)),
          output (channels, std::vector<float> (samples, 0.5f))
    {
        // Signed zeros, two denormals, both full-scale values and the smallest normal float. These
        // are values whose bits change under arithmetic or denormal flushing.
        const float specials[] { 0.0f, -0.0f, 1.0e-40f, -1.0e-45f, 1.0f, -1.0f, 1.17549435e-38f };
        for (auto& channel : input)
            for (int i = 0; i < samples; ++i)
            {
                // Unsigned arithmetic wraps modulo 2^32, so every seed gives a defined sequence.
                // The state keeps advancing across channels, so each channel gets different noise.
                seed = seed * 1664525u + 1013904223u;
                // The first seven samples, one per entry of specials, take the special values. The
                // rest reinterpret the state as signed and scale it: for example 2147483647 ×
                // 4.6566e-10 ≈ 0.99999, so the noise stays within about ±1. A block of fewer than
                // seven samples holds only that many specials.
                channel[i] =
                    i < 7 ? specials[i] : static_cast<float> (static_cast<std::int32_t> (seed)) * 4.6566e-10f;
            }

        // The snapshot is taken before any processing; passedThrough compares both buffers against
        // it.
        original = input;
        for (int c = 0; c < channels; ++c)
        {
            inputPointers.push_back (input[c].data());
            outputPointers.push_back (output[c].data());
        }

        // One bus each way with the given channel count; channelBuffers32 matches the kSample32
        // set below.
        inputBus.numChannels = outputBus.numChannels = channels;
        inputBus.channelBuffers32 = inputPointers.data();
        outputBus.channelBuffers32 = outputPointers.data();

        // Matches the ProcessSetup that activate announces: realtime mode and 32-bit samples.
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = samples;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
    }

    // Sets the parameter changes for this call only. The default nullptr means the block carries
    // none, as for the pass-through and audio-thread blocks.
    tresult process (Vst::IAudioProcessor& processor, Vst::IParameterChanges* changes = nullptr)
    {
        data.inputParameterChanges = changes;
        return processor.process (data);
    }

    // Passes only if every channel's output equals the original input byte for byte and the input
    // buffer itself is unchanged. memcmp compares bits, so -0.0 against 0.0, or a flushed
    // denormal, counts as a difference. For a zero-sample block both comparisons cover no bytes
    // and pass.
    bool passedThrough() const
    {
        for (std::size_t c = 0; c < input.size(); ++c)
        {
            const auto bytes = input[c].size() * sizeof (float);
            if (std::memcmp (output[c].data(), original[c].data(), bytes) != 0 ||
                std::memcmp (input[c].data(), original[c].data(), bytes) != 0)
                return false;
        }
        return true;
    }

private:
    std::vector<std::vector<float>> input, output, original;
    std::vector<float*> inputPointers, outputPointers;
    Vst::AudioBusBuffers inputBus, outputBus;
    Vst::ProcessData data;
};

// Runs the host's start-up order: bus arrangement, processing setup, bus activation, setActive,
// then setProcessing. The && chain stops at the first call that fails, and the later steps are not
// run.
bool activate (Instance& instance, const Layout& layout)
{
    // The arrangement is copied into a local because setBusArrangements takes non-const pointers.
    auto arrangement = layout.arrangement;
    // 48000 Hz, with blocks of up to maxBlockSize samples of 32-bit floats.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, 48000.0 };

    return instance.processor->setBusArrangements (&arrangement, 1, &arrangement, 1) == kResultTrue &&
           instance.processor->setupProcessing (setup) == kResultOk &&
           instance.component->activateBus (Vst::kAudio, Vst::kInput, 0, true) == kResultOk &&
           instance.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultOk &&
           instance.component->setActive (true) == kResultOk &&
           instance.processor->setProcessing (true) == kResultOk;
}

bool deactivate (Instance& instance)
{
    // Stored first so that setActive(false) still runs when setProcessing(false) fails; putting
    // both calls in one && expression would skip it.
    const auto stopped = instance.processor->setProcessing (false) == kResultOk;
    return instance.component->setActive (false) == kResultOk && stopped;
}

// Each case asks for one input and one output bus, and only equal mono or stereo pairs should be
// accepted. The last arrangement tried stays on the processor, which is why activate sets its own
// before starting.
void checkLayouts (Results& results, Instance& instance)
{
    struct Case
    {
        const char* what;
        Vst::SpeakerArrangement in, out;
        bool accepted;
    };

    const Case cases[] {
        { "mono in, mono out is accepted", Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono, true },
        { "stereo in, stereo out is accepted", Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo, true },
        { "mono in, stereo out is refused", Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo, false },
        { "stereo in, mono out is refused", Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono, false },
        { "5.1 in, 5.1 out is refused", Vst::SpeakerArr::k51, Vst::SpeakerArr::k51, false },
    };

    for (const auto& c : cases)
    {
        // Copies, because setBusArrangements takes non-const pointers.
        auto in = c.in, out = c.out;
        const auto accepted = instance.processor->setBusArrangements (&in, 1, &out, 1) == kResultTrue;
        results.expect (accepted == c.accepted, "bus arrangement: " + std::string (c.what));
    }
}

// Starts processing, sends 120 blocks of varied sizes with distinct seeds, then stops. Results are
// gathered across all blocks and reported once per kind.
void checkPassThrough (Results& results, Instance& instance, const Layout& layout)
{
    const auto prefix = std::string (layout.name) + ": ";
    if (!results.expect (activate (instance, layout), prefix + "activates and starts processing"))
        return;

    // Twenty rounds of these are some 100000 samples: more than the editor's sample
    // queue holds, so that blocks also pass once it is full and drops what comes.
    const int blockSizes[] { 512, 97, 1, 0, maxBlockSize, 333 };
    // The &= keeps each flag false once any block fails, without stopping the loop.
    bool allReturnedOk = true, allPassed = true;
    std::uint32_t seed = 1;
    // Each round is 512 + 97 + 1 + 0 + 4096 + 333 = 5039 samples per channel, so 20 rounds give
    // 100780. The one-sample and zero-sample blocks test edge sizes; 4096 is the announced
    // maximum.
    for (int round = 0; round < 20; ++round)
        for (const auto samples : blockSizes)
        {
            // seed++ gives each of the 120 blocks its own noise, from seeds 1 to 120.
            Block block (layout.channels, samples, seed++);
            allReturnedOk &= block.process (*instance.processor) == kResultOk;
            allPassed &= block.passedThrough();
        }

    results.expect (allReturnedOk, prefix + "every block is processed");
    results.expect (allPassed, prefix + "output equals input bit for bit, input untouched");
    results.expect (deactivate (instance), prefix + "stops processing and deactivates");
}

//==============================================================================
// Saved state.

std::string contents (const MemoryStream& stream)
{
    // Built from pointer and length, so bytes past an embedded zero are kept and two blobs compare
    // in full.
    return { stream.getData(), static_cast<std::size_t> (stream.getSize()) };
}

// A linear search by the parameter's displayed title. The first match wins, and id is left
// untouched when nothing matches.
bool findParameter (Vst::IEditController& controller, const std::string& title, Vst::ParamID& id)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo (i, info) == kResultOk && narrow (info.title) == title)
        {
            id = info.id;
            return true;
        }
    }
    return false;
}

void checkState (Results& results, Instance& instance)
{
    Vst::ParamID modeId = 0;
    if (!results.expect (findParameter (*instance.controller, "Mode", modeId),
                         "controller lists the \"Mode\" parameter"))
        return;
    // Remembered so that the edit below can move Mode to the opposite end, and so that the first
    // restore can be checked against it.
    const auto modeBefore = instance.controller->getParamNormalized (modeId);

    MemoryStream saved;
    results.expect (instance.component->getState (&saved) == kResultOk, "state: component saves its state");
    // rfind with position 0 can only match at the very start, so this tests that the blob begins
    // with those four bytes.
    results.expect (contents (saved).rfind ("VC2!", 0) == 0, "state: blob starts with \"VC2!\"");

    // A host edit of "Mode" arrives with a block, as parameter changes do.
    ParameterChange edit (modeId, modeBefore < 0.5 ? 1.0 : 0.0);
    // The edit needs a processing block to arrive in, so the instance is started just for one
    // 64-sample stereo block.
    results.expect (activate (instance, stereo), "state: activates for an edit");
    Block block (stereo.channels, 64, 7);
    results.expect (block.process (*instance.processor, &edit) == kResultOk && block.passedThrough(),
                    "state: the block with the edit passes through");
    results.expect (deactivate (instance), "state: deactivates after the edit");

    MemoryStream edited;
    instance.component->getState (&edited);
    // Shows that the edit reached the component's state; had it been ignored, the two blobs would
    // be equal.
    results.expect (contents (edited) != contents (saved),
                    "state: an edited parameter changes the saved state");

    // Restores a state as a host does, into the component and then the controller,
    // and checks what both show afterwards. (The controller's return code is the
    // SDK base class's and says nothing.)
    const auto restore = [&] (const char* name, MemoryStream& state, Vst::ParamValue mode)
    {
        const auto prefix = std::string ("state: restoring the ") + name + " state, ";
        // Rewinds because writing left the stream at its end, and setState reads from the current
        // position.
        state.seek (0, IBStream::kIBSeekSet, nullptr);
        results.expect (instance.component->setState (&state) == kResultOk,
                        prefix + "the component takes it");
        // The component's read moved the position again, so the controller also gets the stream
        // from its start.
        state.seek (0, IBStream::kIBSeekSet, nullptr);
        instance.controller->setComponentState (&state);
        // An exact floating comparison: the controller must show the very value that was saved,
        // for example 1.0 after an edit that moved Mode up from below 0.5.
        results.expect (instance.controller->getParamNormalized (modeId) == mode,
                        prefix + "the controller shows its \"Mode\"");

        // A fresh stream, so the comparison covers only what this getState writes.
        MemoryStream again;
        instance.component->getState (&again);
        results.expect (contents (again) == contents (state), prefix + "saving again gives it byte for byte");
    };

    // Restoring the first state after the edit shows that setState replaces the edited Mode rather
    // than leaving it; the edited state is then restored to check the other value.
    restore ("first", saved, modeBefore);
    restore ("edited", edited, edit.value());
}

//==============================================================================
// Editor.

void pumpMessages (DWORD milliseconds)
{
    // Runs for at least the given time, in slices of about 5 ms; GetTickCount64's coarse
    // resolution can stretch it slightly.
    const auto end = GetTickCount64() + milliseconds;
    while (GetTickCount64() < end)
    {
        MSG message;
        // Drains every message queued for any window of this thread before sleeping, so the
        // editor's window gets its messages, painting included, while the main thread waits.
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        Sleep (5);
    }
}

// Creates the plain top-level window a host would give the editor; DefWindowProcW handles all of
// its messages.
HWND createHostWindow (int width, int height)
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = L"QuillscopeModuleCheck";
    // The return value is not checked; whether a window results is judged from CreateWindowExW's
    // result in checkEditor.
    RegisterClassW (&windowClass);

    RECT frame { 0, 0, width, height };
    // Grows the rectangle from client size to frame size for this style without a menu, so the
    // client area ends up exactly width × height, for example 1000 × 580 for the editor's opening
    // size.
    AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
    // WS_CLIPCHILDREN keeps the host window's own painting out of the area of its child windows.
    return CreateWindowExW (0, windowClass.lpszClassName, L"Quillscope",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            windowClass.hInstance, nullptr);
}

// The same frame conversion as in createHostWindow, so the client area gets the size the editor is
// then told in onSize.
void setClientSize (HWND window, int width, int height)
{
    RECT frame { 0, 0, width, height };
    AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
    // Changes the size only: the flags keep position and z-order and do not activate the window.
    SetWindowPos (window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                  SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string sizeText (const ViewRect& rect)
{
    return std::to_string (rect.getWidth()) + " x " + std::to_string (rect.getHeight());
}

/** Feeds stereo blocks to the processor at about real-time pace on a thread of
    its own, as a host's audio thread does while the editor is open. */
class AudioThread
{
public:
    // thread is the last member, so processor and the atomics are constructed before run starts on
    // the new thread.
    explicit AudioThread (Vst::IAudioProcessor& processorToUse)
        : processor (processorToUse), thread ([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    // Can be called more than once: after the first join the thread is no longer joinable, so the
    // destructor's call does nothing after an explicit stop.
    void stop()
    {
        keepRunning = false;
        if (thread.joinable())
            thread.join();
    }

    // Read from the main thread while run writes them; both are atomics.
    int blocks() const { return processed; }
    bool allPassedThrough() const { return intact; }

private:
    void run()
    {
        // The flag is read once per block, so stop waits for at most one block and one sleep.
        for (std::uint32_t seed = 100; keepRunning; ++seed)
        {
            Block block (stereo.channels, 512, seed);
            const auto ok = block.process (processor) == kResultOk && block.passedThrough();
            // Only this thread writes intact, so the separate load and store lose nothing; once
            // false, it stays false.
            intact = intact && ok;
            ++processed;
            // 512 samples at 48000 Hz last about 10.7 ms, so a 10 ms pause keeps the feed near
            // real time.
            Sleep (10);
        }
    }

    Vst::IAudioProcessor& processor;
    // keepRunning is cleared by stop on the main thread; intact and processed are read there.
    std::atomic<bool> keepRunning { true }, intact { true };
    std::atomic<int> processed { 0 };
    std::thread thread;
};

// checkSizeConstraint adjusts the rectangle in place. Its return value is ignored, and only the
// resulting size is judged. The cases expect each dimension to be limited on its own: 5000 × 5000
// should become 2000 × 1200 rather than keep its square shape.
void checkSizeConstraints (Results& results, IPlugView& view)
{
    struct Case
    {
        const char* what;
        ViewRect asked;
        int width, height;
    };

    const Case cases[] {
        { "a size within the limits is kept", { 0, 0, 1200, 700 }, 1200, 700 },
        { "a size below the limits grows to 760 x 440", { 0, 0, 100, 100 }, 760, 440 },
        { "a size above the limits shrinks to 2000 x 1200", { 0, 0, 5000, 5000 }, 2000, 1200 },
    };

    for (const auto& c : cases)
    {
        auto rect = c.asked;
        view.checkSizeConstraint (&rect);
        results.expect (rect.getWidth() == c.width && rect.getHeight() == c.height,
                        "editor: " + std::string (c.what) + ", got " + sizeText (rect));
    }
}

/** What a window shows: the pixels of its client area as 0xRRGGBB, top row first;
    none when they could not be read. */
struct Picture
{
    // Both sizes are zero and pixels is empty until capture reads something; callers treat empty
    // pixels as unread.
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// Shared by capture and save, so the memory bitmap and the file use the same layout.
BITMAPINFOHEADER pictureFormat (const Picture& picture)
{
    BITMAPINFOHEADER format {};
    format.biSize = sizeof (format);
    format.biWidth = picture.width;
    format.biHeight = -picture.height; // top row first
    format.biPlanes = 1;
    // 32 bits per pixel with BI_RGB stores each pixel as blue, green, red and an unused byte,
    // which a little-endian uint32 reads with red in bits 16 to 23 and the unused byte on top.
    format.biBitCount = 32;
    format.biCompression = BI_RGB;
    return format;
}

/** Reads the window's contents through its DC. Under Wine's X11 driver that DC
    reads the surface the window paints into, so this is what the window last
    painted, whatever the X server shows. */
Picture capture (HWND window)
{
    RECT client {};
    GetClientRect (window, &client);
    // GetClientRect always reports left and top as 0, so right and bottom are the width and
    // height.
    Picture picture { client.right, client.bottom, {} };

    auto format = pictureFormat (picture);
    void* bits = nullptr;
    const auto windowDc = GetDC (window);
    const auto memoryDc = CreateCompatibleDC (windowDc);
    // The DIB section lets the program read the bitmap's pixels through bits after GDI draws into
    // it.
    const auto bitmap = CreateDIBSection (memoryDc, reinterpret_cast<BITMAPINFO*> (&format), DIB_RGB_COLORS,
                                          &bits, nullptr, 0);
    if (bitmap != nullptr)
    {
        const auto previous = SelectObject (memoryDc, bitmap);
        // GdiFlush makes GDI finish writing the copy before the bits are read.
        if (BitBlt (memoryDc, 0, 0, picture.width, picture.height, windowDc, 0, 0, SRCCOPY) && GdiFlush())
        {
            const auto* first = static_cast<const std::uint32_t*> (bits);
            picture.pixels.assign (first, first + picture.width * picture.height);
            // Clears the unused top byte, whose value BitBlt does not define, so pictures compare
            // on colour only.
            for (auto& pixel : picture.pixels)
                pixel &= 0xffffff;
        }
        // The previous object is selected back before deletion, since GDI does not delete a bitmap
        // that is still selected into a DC.
        SelectObject (memoryDc, previous);
        DeleteObject (bitmap);
    }

    DeleteDC (memoryDc);
    ReleaseDC (window, windowDc);
    return picture;
}

/** Writes the picture as a BMP file, for a person to look at. */
bool save (const Picture& picture, const std::wstring& path)
{
    // BMP layout: file header, info header, then pixels. With the negative height, the rows are
    // stored top row first, as capture produced them.
    const auto format = pictureFormat (picture);
    const auto pixelBytes = picture.pixels.size() * sizeof (std::uint32_t);
    BITMAPFILEHEADER header {};
    header.bfType = 0x4d42; // "BM"
    // 14 + 40 = 54 bytes of headers come before the pixels.
    header.bfOffBits = sizeof (header) + sizeof (format);
    // For example, for 1000 × 580: 54 + 1000 × 580 × 4 = 2320054 bytes.
    header.bfSize = static_cast<DWORD> (header.bfOffBits + pixelBytes);

    auto* file = _wfopen (path.c_str(), L"wb");
    if (file == nullptr)
        return false;
    const auto written = std::fwrite (&header, sizeof (header), 1, file) == 1 &&
                         std::fwrite (&format, sizeof (format), 1, file) == 1 &&
                         std::fwrite (picture.pixels.data(), 1, pixelBytes, file) == pixelBytes;
    // fclose is evaluated first, so the file is closed even when a write fell short.
    return std::fclose (file) == 0 && written;
}

/** Captures the editor's window and saves the picture; expects both to work and
    the picture to have the editor's size. */
Picture captureEditor (Results& results, HWND editorWindow, const ViewRect& size, const std::wstring& folder,
                       const std::string& name)
{
    auto picture = capture (editorWindow);
    // Requires the window to have exactly the editor's reported size. A picture of another size
    // would also make differingPixels compare rows of different widths.
    const auto read =
        picture.width == size.getWidth() && picture.height == size.getHeight() && !picture.pixels.empty();
    // Widening each char keeps only ASCII names correct, which the fixed names passed in are.
    const auto saved = read && save (picture, folder + L"\\" + std::wstring (name.begin(), name.end()));
    results.expect (saved, "editor: its window's " + sizeText (size) + " pixels are read and saved as " +
                               name + ", got " + std::to_string (picture.pixels.size()) + " pixels");
    // Cleared so that callers, which test pixels.empty(), skip comparisons on a picture that was
    // not saved.
    if (!saved)
        picture.pixels.clear();
    return picture;
}

/** How many pixels of the top rows differ between two read pictures of one size. */
int differingPixels (const Picture& a, const Picture& b, int rows)
{
    // Both pictures must hold at least count pixels; captureEditor's size check gives both the
    // same size. For the header at 1200 × 700, count is 1200 × min(56, 700) = 67200. Because rows
    // are stored top first, the first count pixels are the top rows.
    const auto count =
        static_cast<std::size_t> (a.width) * static_cast<std::size_t> (std::min (rows, a.height));
    int differing = 0;
    for (std::size_t i = 0; i < count; ++i)
        differing += a.pixels[i] != b.pixels[i] ? 1 : 0;
    return differing;
}

/** What the first display output answers to a wait for a vertical blank. Where it
    fails (Wine answers "not implemented") the window can only keep drawing without
    one, which is what the next check then shows; where it works, the check shows the
    ordinary path. */
std::string verticalBlankWaitResult()
{
    // The result is only printed as a note and is not counted as a check.
    IDXGIFactory* factory = nullptr;
    if (FAILED (CreateDXGIFactory (__uuidof(IDXGIFactory), reinterpret_cast<void**> (&factory))))
        return "cannot be asked: no DXGI factory";

    IDXGIAdapter* adapter = nullptr;
    IDXGIOutput* output = nullptr;
    std::string result = "cannot be asked: no display output";

    // EnumOutputs runs only after EnumAdapters succeeded; when no output is obtained, the default
    // text stays.
    if (factory->EnumAdapters (0, &adapter) == S_OK && adapter->EnumOutputs (0, &output) == S_OK)
    {
        char text[64];
        // The HRESULT is printed as eight hex digits; 64 characters hold the whole text.
        std::snprintf (text, sizeof (text), "returns 0x%08lx",
                       static_cast<unsigned long> (output->WaitForVBlank()));
        result = text;
        output->Release();
    }

    if (adapter != nullptr)
        adapter->Release();

    factory->Release();
    return result;
}

/** The spectrum and the meters move with the audio's noise: two pictures of the
    window a second apart differ where the window keeps drawing, and are the same
    where it painted once and stopped. */
void checkKeepsDrawing (Results& results, HWND editorWindow, const ViewRect& size, const std::wstring& folder)
{
    // pumpMessages between the two pictures lets the editor paint for a second while audio runs.
    const auto first = captureEditor (results, editorWindow, size, folder, "module-check-editor-1.bmp");
    pumpMessages (1000);
    const auto second = captureEditor (results, editorWindow, size, folder, "module-check-editor-2.bmp");
    // captureEditor has already counted a failure for an unread picture, so here only the
    // comparison is skipped.
    if (first.pixels.empty() || second.pixels.empty())
        return;

    // Compares every row of the two pictures.
    const auto differing = differingPixels (first, second, size.getHeight());
    results.expect (differing > 0, "editor: keeps drawing while audio runs, " + std::to_string (differing) +
                                       " pixels differ a second apart");
}

/** After a resize the header strip, which no audio changes, must be drawn across
    the whole new width as the editor lays it out at the new size. What it should
    look like is taken from the window once it is invalidated whole and painted at
    once. A window that painted only the strips the resize exposed still shows the
    old layout's header beside them, with its buttons where they were. */
void checkDrawnAtNewSize (Results& results, HWND editorWindow, const ViewRect& size,
                          const std::wstring& folder)
{
    // The height in pixels of the strip that is compared; rows below it change with the audio.
    constexpr int headerHeight = 56;

    const auto resized =
        captureEditor (results, editorWindow, size, folder, "module-check-editor-resized.bmp");
    // Marks the whole client area invalid without erasing the background first.
    InvalidateRect (editorWindow, nullptr, FALSE);
    // UpdateWindow sends WM_PAINT straight to the window procedure instead of queuing it, so the
    // repaint is finished before the next capture.
    UpdateWindow (editorWindow);
    const auto repainted =
        captureEditor (results, editorWindow, size, folder, "module-check-editor-repainted.bmp");
    if (resized.pixels.empty() || repainted.pixels.empty())
        return;

    // Only the header rows are compared, since the spectrum below may move between the two
    // pictures.
    const auto differing = differingPixels (resized, repainted, headerHeight);
    results.expect (differing == 0, "editor: after the resize its header is drawn across the new width as a "
                                    "full repaint draws it, got " +
                                        std::to_string (differing) + " pixels different");
}

// Order matters here. Processing starts before the view exists, and audio runs on its own thread
// while the view is attached, resized and removed. The audio thread is stopped before deactivate,
// so process is not called after setProcessing(false).
void checkEditor (Results& results, Instance& instance, const std::wstring& pictureFolder)
{
    if (!results.expect (activate (instance, stereo), "editor: activates for audio"))
        return;

    // createView hands over a reference; owned adopts it, so the IPtr releases it.
    auto view = owned (instance.controller->createView (Vst::ViewType::kEditor));
    if (!results.expect (view, "editor: controller creates the editor view"))
        return;

    results.expect (view->isPlatformTypeSupported (kPlatformTypeHWND) == kResultTrue,
                    "editor: supports HWND parents");
    ViewRect size;
    const auto sized = view->getSize (&size) == kResultOk;
    results.expect (sized && size.getWidth() == 1000 && size.getHeight() == 580,
                    "editor: opens at 1000 x 580, got " + sizeText (size));

    // The client area is sized to the editor's reported size, so the editor's child window fits
    // it.
    const auto window = createHostWindow (size.getWidth(), size.getHeight());
    if (!results.expect (window != nullptr, "editor: host window is created"))
    {
        deactivate (instance);
        return;
    }

    results.expect (view->attached (window, kPlatformTypeHWND) == kResultOk,
                    "editor: attaches to the host window");
    // GetWindow returns the first child of the host window; the captures read this window rather
    // than the host's.
    const auto editorWindow = GetWindow (window, GW_CHILD);
    results.expect (editorWindow != nullptr, "editor: puts its window into the host window");

    // Started after attaching, so audio flows while the editor is open.
    AudioThread audio (*instance.processor);
    pumpMessages (1000);
    // Printed as a note, not a check, so whatever this wait returns does not count for or against
    // the module.
    std::printf ("note the display's wait for a vertical blank %s\n", verticalBlankWaitResult().c_str());
    checkKeepsDrawing (results, editorWindow, size, pictureFolder);

    results.expect (view->canResize() == kResultTrue, "editor: is resizable");
    checkSizeConstraints (results, *view);

    ViewRect larger { 0, 0, 1200, 700 };
    // The host resizes its own window first and then tells the view.
    setClientSize (window, larger.getWidth(), larger.getHeight());
    results.expect (view->onSize (&larger) == kResultOk, "editor: takes a new size");
    // Gives the editor time to handle the resize and paint before its size and pixels are checked.
    pumpMessages (300);
    ViewRect resized;
    view->getSize (&resized);
    results.expect (resized.getWidth() == 1200 && resized.getHeight() == 700,
                    "editor: has the new size 1200 x 700, got " + sizeText (resized));
    checkDrawnAtNewSize (results, editorWindow, larger, pictureFolder);

    // removed comes before the view is released, while the host window still exists.
    results.expect (view->removed() == kResultOk, "editor: detaches from the host window");
    results.expect (GetWindow (window, GW_CHILD) == nullptr, "editor: takes its window away");
    // Releases this program's reference to the view.
    view = nullptr;
    pumpMessages (200);

    // Stopped before the counters are read, so they are final, and before deactivate.
    audio.stop();
    // The editor stays open for roughly 2.5 s of message pumping, and at about one block per 10 ms
    // or more, reaching 50 takes only a fraction of that.
    results.expect (audio.blocks() >= 50,
                    "editor: audio ran while it was open, " + std::to_string (audio.blocks()) + " blocks");
    results.expect (audio.allPassedThrough(), "editor: audio passed through unchanged while it was open");
    results.expect (deactivate (instance), "editor: deactivates");
    DestroyWindow (window);
}

//==============================================================================

using EntryPoint = bool (*)();
using GetFactory = IPluginFactory*(PLUGIN_API*) ();

// With a folder for the editor's pictures, checks the editor; without, the rest.
int run (const wchar_t* modulePath, const wchar_t* pictureFolder)
{
    // Each run checks either the editor or everything else, never both.
    Results results;
    const auto withEditor = pictureFolder != nullptr;

    const auto module = LoadLibraryW (modulePath);
    if (!results.expect (module != nullptr, "module loads"))
        return results.finish();

    // The three exports a VST3 host looks up by name on Windows: InitDll and ExitDll return bool,
    // and GetPluginFactory returns the factory.
    const auto initDll = reinterpret_cast<EntryPoint> (GetProcAddress (module, "InitDll"));
    const auto exitDll = reinterpret_cast<EntryPoint> (GetProcAddress (module, "ExitDll"));
    const auto getFactory = reinterpret_cast<GetFactory> (GetProcAddress (module, "GetPluginFactory"));
    if (!results.expect (initDll && exitDll && getFactory,
                         "module exports InitDll, ExitDll and GetPluginFactory"))
        return results.finish();

    // InitDll is called before the factory is asked for; its failure is recorded, but the run goes
    // on.
    results.expect (initDll(), "InitDll succeeds");

    {
        // The inner scope releases factory, host and instance before ExitDll and FreeLibrary, so
        // no release calls into the module after it is unloaded.
        auto factory = owned (getFactory());
        if (results.expect (factory, "GetPluginFactory gives a factory"))
        {
            HostApplication host;
            Instance instance;

            // Factory information is checked only in the run without the editor.
            if (!withEditor)
                checkFactory (results, *factory);

            if (createInstance (results, *factory, host, instance))
            {
                if (withEditor)
                {
                    checkEditor (results, instance, pictureFolder);
                }
                else
                {
                    checkLayouts (results, instance);
                    checkPassThrough (results, instance, mono);
                    checkPassThrough (results, instance, stereo);
                    checkState (results, instance);
                }

                // Reached only after createInstance returned true, which destroyInstance needs.
                destroyInstance (results, instance);
            }
        }
    }

    // Called after everything obtained from the module has been released; the module is then
    // unloaded.
    results.expect (exitDll(), "ExitDll succeeds");
    FreeLibrary (module);
    return results.finish();
}
} // namespace

int wmain (int argc, wchar_t** argv)
{
    // Unbuffered, so each check's line appears at once, even if the module brings the process down
    // mid-run.
    std::setvbuf (stdout, nullptr, _IONBF, 0);

    // For example, "qv_module_check Quillscope.vst3 --editor pictures" gives argc 4 with argv[2]
    // equal to "--editor". Any other count except 2 is a usage error.
    const auto withEditor = argc == 4 && std::wcscmp (argv[2], L"--editor") == 0;
    if (argc != 2 && !withEditor)
    {
        std::fprintf (stderr,
                      "usage: qv_module_check <Quillscope.vst3 module> [--editor <folder for pictures>]\n");
        // Returns 2 for wrong usage, distinct from finish's 1 for a failed check.
        return 2;
    }

    return run (argv[1], withEditor ? argv[3] : nullptr);
}
