// Selector sequences, cancels, result codes, parameters kept for Last Filter, floating-point state.
#include "HostFixture.h"

using namespace psapi;

namespace {
// One-letter names for the five filter selectors, in the order a full run issues them.
constexpr int16_t P = filterSelectorParameters, R = filterSelectorPrepare, S = filterSelectorStart,
                  C = filterSelectorContinue, F = filterSelectorFinish;

// Compares the sizes and then every pixel, reading each bitmap's bits as Width*Height contiguous
// values.
bool SameImage(const TBitmap32& a, const TBitmap32& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Bits(), a.Bits() + size_t(a.Width()) * a.Height(), b.Bits());
}

TColor32 Inverted(TColor32 c)
{
    // Keeps the top byte and flips the low 24 bits, so 0xFF102030 becomes 0xFFEFDFCF.
    return (c & 0xFF000000u) | (~c & 0x00FFFFFFu);
}
}  // namespace

// The default scripted plug-in asks for no area, so start is followed by the host's own two
// progress reports and then finish (5); continue (4) never comes.
TEST_F(HostTest, RunWithoutAreasSkipsContinueAndReportsProgress)
{
    LoadScripted();
    std::vector<std::string> events;
    Host->OnProgress = [&](TPSFilterHost* sender, int32_t done, int32_t total) {
        EXPECT_EQ(sender, Host.get());
        events.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    };
    Handler = [&](int16_t sel, FilterRecord&, intptr_t*) -> int16_t {
        events.push_back("selector " + std::to_string(sel));
        return 0;
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(events, (std::vector<std::string>{"selector 1", "selector 2", "selector 3", "progress 0/1",
                                                "progress 1/1", "selector 5"}));
}

TEST_F(HostTest, TiledRunInvertsImageAndKeepsAlpha)
{
    LoadScripted();
    // With BandInverter(3) the run makes three continue calls, each matched by one advance-state
    // event, and ends with every pixel inverted and alpha kept.
    Handler = BandInverter(3);
    int advances = 0;
    Host->OnAdvanceState = [&](TPSFilterHost*) { ++advances; };
    EXPECT_TRUE(Run());
    EXPECT_EQ(Selectors, (std::vector<int16_t>{P, R, S, C, C, C, F}));
    EXPECT_EQ(advances, 3);
    for (int y = 0; y < Image.Height(); ++y)
        for (int x = 0; x < Image.Width(); ++x)
            ASSERT_EQ(Image.Pixel(x, y), Inverted(PatternPixel(x, y))) << x << "," << y;
}

TEST_F(HostTest, LastFilterWithoutEarlierRunHasNoParameters)
{
    LoadScripted();
    // A non-null sentinel lets the test tell that prepare really stored null.
    Handle seen = reinterpret_cast<Handle>(1);
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == R)
            seen = rec.parameters;
        return 0;
    };
    // Run(true) takes the Last Filter path, which skips the parameters selector.
    EXPECT_TRUE(Run(true));
    EXPECT_EQ(Selectors, (std::vector<int16_t>{R, S, F}));
    EXPECT_EQ(seen, nullptr);
}

TEST_F(HostTest, ParametersAndDataHandlesServeLastFilterAndAreFreedByNextRun)
{
    LoadScripted();
    using Seen = std::pair<Handle, intptr_t>;
    std::vector<Seen> atParameters, atPrepare;
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t* data) -> int16_t {
        if (sel == P) {
            atParameters.emplace_back(rec.parameters, *data);
            // These handles outlive the run, because the host keeps them as the last parameters
            // and the plug-in data.
            rec.parameters = rec.handleProcs->newProc(8);
            *data = reinterpret_cast<intptr_t>(rec.handleProcs->newProc(4));
        }
        if (sel == R)
            atPrepare.emplace_back(rec.parameters, *data);
        return 0;
    };
    ASSERT_TRUE(Run());
    // What the host kept after the first run.
    const Seen first{Host->GetLastParameters(), Host->GetPluginData()};
    ASSERT_NE(first.first, nullptr);
    ASSERT_NE(first.second, 0);

    ASSERT_TRUE(Run(true));  // Last Filter: the same handles, no parameters selector
    ASSERT_EQ(atParameters.size(), 1u);
    ASSERT_EQ(atPrepare.size(), 2u);
    // At prepare, the Last Filter run hands the plug-in the very handles from the first run.
    EXPECT_EQ(atPrepare[1], first);

    ASSERT_TRUE(Run());  // a new run frees both before asking for parameters
    ASSERT_EQ(atParameters.size(), 2u);
    // Before the new run's parameters call, both handles were freed and reset to null and 0.
    EXPECT_EQ(atParameters[1], Seen(nullptr, 0));
}

TEST_F(HostTest, DestroyFreesParametersAndDataHandles)
{
    LoadScripted();
    Handle parameters = nullptr;
    Handle data = nullptr;
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t* cell) -> int16_t {
        if (sel == P) {
            rec.parameters = parameters = rec.handleProcs->newProc(8);
            data = rec.handleProcs->newProc(4);
            *cell = reinterpret_cast<intptr_t>(data);
        }
        return 0;
    };
    ASSERT_TRUE(Run());
    // GlobalFlags returns GMEM_INVALID_HANDLE for a freed global handle; any other value means the
    // block still exists.
    const auto known = [](Handle h) {
        return GlobalFlags(static_cast<HGLOBAL>(static_cast<void*>(h))) != GMEM_INVALID_HANDLE;
    };
    ASSERT_TRUE(known(parameters));
    ASSERT_TRUE(known(data));
    // Unloading and then destroying the host must free both handles.
    Host->UnloadPlugin();
    Host.reset();
    EXPECT_FALSE(known(parameters));
    EXPECT_FALSE(known(data));
}

TEST_F(HostTest, DataCellValueThatIsNoBlockIsLeftAlone)
{
    LoadScripted();
    Handler = [&](int16_t sel, FilterRecord&, intptr_t* data) -> int16_t {
        if (sel == P)
            *data = 0x1230;  // some plug-ins keep a number of their own here
        return 0;
    };
    ASSERT_TRUE(Run());
    EXPECT_EQ(Host->GetPluginData(), 0x1230);
    // The second run must not treat 0x1230 as a block to free; two full runs of P, R, S and F give
    // eight selectors.
    ASSERT_TRUE(Run());  // frees nothing it does not know, and goes on
    EXPECT_EQ(Selectors.size(), 8u);
}

// One cancel scenario: which selector cancels, by which code or through the abort flag, and the
// selector sequence the host must then issue.
struct CancelCase {
    const char* Name;
    int16_t Selector;  // selector that answers Code (or sets the abort flag)
    int16_t Code;
    bool ViaAbort;  // the OnTestAbort handler sets Abort during this selector
    // The full selector order expected for the run, finish included.
    std::vector<int16_t> Expected;
};

class HostCancelTest : public HostTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(HostCancelTest, CancelCallsFinishAndRestoresImage)
{
    const CancelCase& c = GetParam();
    LoadScripted();
    // The inverter handles every selector, so areas are written before the cancel and the restore
    // check has something to undo.
    auto inverter = BandInverter(4);
    int finishes = 0;
    bool wantAbort = false;
    Host->OnTestAbort = [&](TPSFilterHost*, bool& abort) {
        if (wantAbort)
            abort = true;
    };
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t* data) -> int16_t {
        const int16_t result = inverter(sel, rec, data);
        // Only the first finish may answer with the case's code; a second finish returns 0, which
        // ends the FinishAnswersCancel case.
        if (sel == F && ++finishes > 1)
            return 0;
        if (sel != c.Selector)
            return result;
        if (c.ViaAbort) {
            wantAbort = true;
            // With the flag set, the abort callback reports 1, and the run is cancelled once this
            // continue returns.
            EXPECT_EQ(rec.abortProc(), 1);
            return 0;
        }
        return c.Code;
    };
    // A cancel makes Run return false instead of throwing.
    EXPECT_FALSE(Run());
    EXPECT_EQ(Selectors, c.Expected);
    // After a cancel the image equals the saved source again.
    EXPECT_TRUE(SameImage(Image, *Host->SourceBitmap));
}

// In each case finish follows the cancel, and a cancel answered by finish itself leads to a second
// finish.
INSTANTIATE_TEST_SUITE_P(Cancels, HostCancelTest,
                         ::testing::Values(CancelCase{"UserCancelInParameters", P, -128, false, {P, F}},
                                           CancelCase{"PositiveCodeInPrepare", R, 1, false, {P, R, F}},
                                           CancelCase{"PositiveCodeInStart", S, 7, false, {P, R, S, F}},
                                           CancelCase{"AbortDuringContinue", C, 0, true, {P, R, S, C, F}},
                                           CancelCase{"FinishAnswersCancel", F, -128, false, {P, R, S, C, C, F, F}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A negative result code and the exact text its exception must carry.
struct ErrorCase {
    int16_t Code;
    const char* Message;
};

class HostErrorTest : public HostTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(HostErrorTest, NegativeCodeRaisesFixedMessageWithoutFinish)
{
    LoadScripted();
    // Only prepare fails, so the run must stop there without calling finish.
    Handler = [&](int16_t sel, FilterRecord&, intptr_t*) -> int16_t { return sel == R ? GetParam().Code : 0; };
    try {
        // Run must throw; reaching FAIL means no error was raised.
        Run();
        FAIL() << "no error";
    } catch (const EPhotoshopError& e) {
        EXPECT_STREQ(e.what(), GetParam().Message);
    }
    EXPECT_EQ(Selectors, (std::vector<int16_t>{P, R}));
}

// Codes without text of their own, such as -1 and -32768, fall back to the generic unknown-error
// message.
INSTANTIATE_TEST_SUITE_P(
    ResultCodes, HostErrorTest,
    ::testing::Values(
        ErrorCase{-19, "Driver can't respond to Read call"}, ErrorCase{-20, "Driver can't respond to Write call"},
        ErrorCase{-23, "Requested read/write permission doesn't match driver's open permission, or Attempt to open RAM "
                       "serial Driver failed"},
        ErrorCase{-34, "Disk full"}, ErrorCase{-36, "I/O error"},
        ErrorCase{-39, "End of file; no additional data in the format"},
        ErrorCase{-43, "File not found; Folder not found; Edition container not found; Target not found"},
        ErrorCase{-45, "File is locked"}, ErrorCase{-46, "Volume is locked through software"},
        ErrorCase{-50, "Error in user parameter list"},
        ErrorCase{-108, "Ran out of memory [not enough room in heap zone]"},
        ErrorCase{-109, "GetHandleSize fails on baseText or substitutionText; NIL master pointer [handle was NIL in "
                        "HandleZone or other]"},
        ErrorCase{-111, "Attempted to operate on a free block; GetHandleSize failson baseText or substitutionText "
                        "[WhichZone failed (applied to free block)]"},
        ErrorCase{-30100, "The plug-in received an erroneous parameter block."},
        ErrorCase{-30101, "The plug-in does not support the current color mode."},
        ErrorCase{-30900, "The plug-in requires services not provided by this host."},
        ErrorCase{-30901, "A requested property could not be found."}, ErrorCase{-30904, "Unknown plug-in error."},
        ErrorCase{-1, "Unknown plug-in error."}, ErrorCase{-32768, "Unknown plug-in error."}));

TEST_F(HostTest, ErrorInContinueKeepsAreasWrittenBefore)
{
    MakeImage(4, 8);
    LoadScripted();
    auto inverter = BandInverter(2);
    int continues = 0;
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t* data) -> int16_t {
        const int16_t r = inverter(sel, rec, data);
        // Each earlier continue passes on the inverter's own result, and the third returns -50.
        return (sel == C && ++continues == 3) ? int16_t(-50) : r;
    };
    EXPECT_THROW(Run(), EPhotoshopError);
    // An error, unlike a cancel, skips finish and does not restore the image.
    EXPECT_EQ(std::count(Selectors.begin(), Selectors.end(), F), 0);
    // Bands 0-1 and 2-3 were written back before the third continue; rows 4-7 keep the pre-run pixels.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(Image.Pixel(x, y), y < 4 ? Inverted(PatternPixel(x, y)) : PatternPixel(x, y)) << x << "," << y;
}

TEST_F(HostTest, AboutPassesPlatformDataAndIgnoresResult)
{
    LoadScripted();
    // A sentinel window handle to be passed as the platform data.
    Host->SetParentWindow(reinterpret_cast<HWND>(0x1234));
    // About's result, here -108, is ignored and not thrown.
    Handler = [](int16_t, FilterRecord&, intptr_t*) -> int16_t { return -108; };
    EXPECT_NO_THROW(Host->About());
    EXPECT_EQ(Selectors, (std::vector<int16_t>{filterSelectorAbout}));
}

TEST_F(HostTest, NoLibraryRunsNothingAndSucceeds)
{
    TPSPluginInfo missing;
    missing.FileName = TestPluginDir() + "does-not-exist.8bf";
    missing.EntryPoint = "PluginMain";
    // Loading a missing file fails, yet the host stays usable.
    EXPECT_FALSE(Host->LoadPlugin(&missing));
    int progress = 0;
    Host->OnProgress = [&](TPSFilterHost*, int32_t, int32_t) { ++progress; };
    EXPECT_TRUE(Run());
    // With no plug-in, the run still reports progress twice and leaves the image as it was.
    EXPECT_EQ(progress, 2);
    EXPECT_TRUE(SameImage(Image, *Host->SourceBitmap));
}

TEST_F(HostTest, ColorServicesFiresEventAndNormalisesRecord)
{
    LoadScripted();
    ColorServicesInfo info{};
    OSErr answer = 1;
    Host->OnColorServices = [&](TPSFilterHost*, ColorServicesInfo& i) {
        EXPECT_EQ(i.selector, plugIncolorServicesChooseColor);
        i.colorComponents[0] = 10;
        i.colorComponents[1] = 20;
        i.colorComponents[2] = 30;
        // The host does not keep this resultSpace; it comes back as 0.
        i.resultSpace = 5;
    };
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == R) {
            // The host is expected to reset sourceSpace and reserved, so both come back zeroed.
            info.sourceSpace = 3;
            info.reserved = &info;
            answer = rec.colorServices(&info);
        }
        return 0;
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(answer, noErr);
    // The host fills infoSize with the size of the struct.
    EXPECT_EQ(info.infoSize, int32_t(sizeof(ColorServicesInfo)));
    EXPECT_EQ(info.colorComponents[0], 10);
    EXPECT_EQ(info.colorComponents[2], 30);
    EXPECT_EQ(info.sourceSpace, 0);
    EXPECT_EQ(info.resultSpace, 0);
    EXPECT_EQ(info.reserved, nullptr);

    Host->OnColorServices = nullptr;  // no handler: the components stay as they are
    info.colorComponents[0] = 99;
    EXPECT_TRUE(Run());
    EXPECT_EQ(answer, noErr);
    EXPECT_EQ(info.colorComponents[0], 99);
}

TEST_F(HostTest, AbortCallbackWithoutHandlerAnswersFalse)
{
    LoadScripted();
    Boolean first = 2, second = 2;
    // A handler that always asks to abort.
    Host->OnTestAbort = [](TPSFilterHost*, bool& abort) { abort = true; };
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == P)
            first = rec.abortProc();
        return 0;
    };
    EXPECT_FALSE(Run());  // the flag set in the parameters selector cancels the run
    EXPECT_EQ(first, 1);
    Host->OnTestAbort = nullptr;
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == P)
            second = rec.abortProc();
        return 0;
    };
    EXPECT_TRUE(Run());
    // Without a handler, the abort callback answers 0 and the run completes.
    EXPECT_EQ(second, 0);
}

TEST_F(HostTest, ProgressCallbackReachesEvent)
{
    LoadScripted();
    std::vector<std::pair<int, int>> seen;
    Host->OnProgress = [&](TPSFilterHost*, int32_t d, int32_t t) { seen.emplace_back(d, t); };
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == S)
            rec.progressProc(3, 9);
        return 0;
    };
    EXPECT_TRUE(Run());
    // The plug-in's own report comes first, then the host's 0/1 and 1/1.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{3, 9}, {0, 1}, {1, 1}}));
}

TEST_F(HostTest, ErrorInEventHandlerEndsRunAfterPluginReturns)
{
    LoadScripted();
    bool returned = false;
    // Every progress event throws.
    Host->OnProgress = [&](TPSFilterHost*, int32_t, int32_t) { throw EOutOfMemory(); };
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == R) {
            rec.progressProc(1, 2);
            returned = rec.abortProc() == 1;  // the waiting error asks the plug-in to stop
        }
        return 0;
    };
    // The exception is held until the plug-in returns from prepare, then ends the run without any
    // further selector, finish included.
    EXPECT_THROW(Run(), EOutOfMemory);
    EXPECT_TRUE(returned);
    EXPECT_EQ(Selectors, (std::vector<int16_t>{P, R}));
}

// ---- floating-point state ----
namespace {
// The saved x87 control word and the SSE MXCSR.
struct FpuState {
    uint16_t X87;
    uint32_t Mxcsr;
};

FpuState ReadFpu()
{
    FpuState s{};
    // GCC-style inline assembly: fnstcw stores the x87 control word, and stmxcsr stores the SSE
    // control and status register.
    __asm__ __volatile__("fnstcw %0" : "=m"(s.X87));
    __asm__ __volatile__("stmxcsr %0" : "=m"(s.Mxcsr));
    return s;
}

void WriteFpu(FpuState s)
{
    // fldcw and ldmxcsr load both registers back.
    __asm__ __volatile__("fldcw %0" : : "m"(s.X87));
    __asm__ __volatile__("ldmxcsr %0" : : "m"(s.Mxcsr));
}

// A state unlike the run's: 53-bit precision, rounding down, all masked.
constexpr FpuState Before{0x067F, 0x3F80};

// How a run ends in the parametrised floating-point test.
enum class Ending { Normal, Cancel, Error, Fault };
}  // namespace

TEST_F(HostTest, LibraryStartUpCannotChangeFloatingPointState)
{
    // The state in force before the test, put back before any assertion can fail.
    const FpuState saved = ReadFpu();
    SetEnvironmentVariableA("ORV_SCRIPTED_MESS_FPU", "1");
    Info = ReadPluginInfo("scripted.8bf");  // reading the list leaves the start-up's state in force
    ASSERT_NE(Info, nullptr);
    const FpuState startUp = ReadFpu();
    // A known state set just before loading, so any change the library makes shows up.
    WriteFpu(Before);
    const bool loaded = Host->LoadPlugin(Info.get());
    const FpuState after = ReadFpu();
    uint16_t status = 0;
    // fnstsw reads the x87 status word, whose low six bits are the pending exception flags.
    __asm__ __volatile__("fnstsw %0" : "=m"(status));
    // Restoring the state and clearing the variable before asserting keeps a failure from leaking
    // into later tests.
    WriteFpu(saved);
    SetEnvironmentVariableA("ORV_SCRIPTED_MESS_FPU", nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(startUp.Mxcsr, 0x7FBFu);  // the start-up code did run
    // 0x1F3F keeps the x87 exception masks and the precision, rounding and infinity control bits.
    EXPECT_EQ(after.X87 & 0x1F3F, Before.X87 & 0x1F3F);
    EXPECT_EQ(after.Mxcsr, Before.Mxcsr);  // control bits as before, no flag pending
    EXPECT_EQ(status & 0x3F, 0);
}

namespace {
// An About box that leaves other control words behind, as some plug-ins' run-time libraries do.
int16_t MessFpuInAbout(void*, int16_t selector, void*, intptr_t*)
{
    if (selector == filterSelectorAbout)
        WriteFpu({0x0C7F, 0x7FBF});  // round toward zero, every SSE flag raised
    return 0;
}
}  // namespace

// Plug-in code that runs outside a run: the About box (returning or faulting) and the library's clean-up,
// when it is unloaded or let go of because another plug-in is loaded.
TEST_F(HostTest, AboutAndUnloadLeaveFloatingPointStateAsBefore)
{
    // Four ways that plug-in code runs outside a run.
    enum Case { AboutReturns, AboutFaults, Unload, LoadOther };
    for (const Case c : {AboutReturns, AboutFaults, Unload, LoadOther}) {
        const auto other = ReadPluginInfo("passthru.8bf");
        ASSERT_NE(other, nullptr);
        LoadScripted();
        // static, so the script the library holds on to stays valid after this block.
        static const TPluginScript script{nullptr, &MessFpuInAbout};
        // Looks up the library's SetScript export and hands it the script whose About handler
        // changes the floating-point state.
        reinterpret_cast<TSetScriptProc>(
            reinterpret_cast<void*>(GetProcAddress(Host->GetLibraryHandle(), "SetScript")))(&script);
        if (c == AboutFaults)
            SetFault(filterSelectorAbout, pfMessFPU);
        if (c == Unload || c == LoadOther)
            SetEnvironmentVariableA("ORV_SCRIPTED_MESS_FPU_DETACH", "1");
        const FpuState saved = ReadFpu();
        WriteFpu(Before);
        if (c == Unload) {
            Host->UnloadPlugin();
        } else if (c == LoadOther) {
            EXPECT_TRUE(Host->LoadPlugin(other.get()));
            EXPECT_EQ(GetModuleHandleA("scripted.8bf"), nullptr);
        } else {
            try {
                Host->About();
            } catch (const EPluginFault&) {
            }
        }
        const FpuState after = ReadFpu();
        WriteFpu(saved);
        SetEnvironmentVariableA("ORV_SCRIPTED_MESS_FPU_DETACH", nullptr);
        EXPECT_EQ(after.X87 & 0x1F3F, Before.X87 & 0x1F3F) << c;
        EXPECT_EQ(after.Mxcsr, Before.Mxcsr) << c;
        // TearDown and SetUp give the next case a fresh fixture and host.
        TearDown();
        SetUp();
    }
}

TEST_F(HostTest, MissingEntryPointRunsNothing)
{
    auto info = ReadPluginInfo("scripted.8bf");
    ASSERT_NE(info, nullptr);
    info->EntryPoint = "NoSuchEntry";
    // Loading fails for lack of the entry point, yet the library stays mapped until UnloadPlugin.
    EXPECT_FALSE(Host->LoadPlugin(info.get()));
    EXPECT_NE(Host->GetLibraryHandle(), nullptr);
    // With no entry point, Run succeeds without calling anything.
    EXPECT_TRUE(Run());
    Host->UnloadPlugin();
    EXPECT_EQ(Host->GetLibraryHandle(), nullptr);
}

TEST_F(HostTest, LoadingAgainLetsGoOfTheLibraryLoadedBefore)
{
    Info = ReadPluginInfo("scripted.8bf");
    const auto other = ReadPluginInfo("passthru.8bf");
    ASSERT_NE(Info, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(Host->LoadPlugin(Info.get()));
    ASSERT_TRUE(Host->LoadPlugin(other.get()));
    // Loading the other plug-in released the first library.
    EXPECT_EQ(GetModuleHandleA("scripted.8bf"), nullptr);
    ASSERT_TRUE(Host->LoadPlugin(Info.get()));
    ASSERT_TRUE(Host->LoadPlugin(Info.get()));  // the same file again
    // Loading the same file twice in a row leaves it loaded.
    EXPECT_NE(GetModuleHandleA("scripted.8bf"), nullptr);
    Host->UnloadPlugin();
    EXPECT_EQ(GetModuleHandleA("scripted.8bf"), nullptr);
    EXPECT_EQ(GetModuleHandleA("passthru.8bf"), nullptr);
}

class HostFpuTest : public HostTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(HostFpuTest, RunStateInForceAndEarlierStateRestored)
{
    LoadScripted();
    const FpuState saved = ReadFpu();
    FpuState during{};
    Handler = [&](int16_t sel, FilterRecord&, intptr_t*) -> int16_t {
        if (sel == S) {
            during = ReadFpu();
            // Both values differ from the run's state, so the host has to undo the plug-in's
            // change as well.
            WriteFpu({0x0C7F, 0x7F80});  // the plug-in changes both
            if (GetParam() == Ending::Cancel)
                return -128;
            if (GetParam() == Ending::Error)
                return -50;
        }
        return 0;
    };
    // In the fault case finish faults, and the thrown Exception is caught below along with the
    // others.
    if (GetParam() == Ending::Fault)
        SetFault(F, pfMessFPU);
    WriteFpu(Before);
    try {
        Run();
    } catch (const Exception&) {
    }
    const FpuState after = ReadFpu();
    WriteFpu(saved);
    // The run's x87 state during start: all exceptions masked, 64-bit precision, round to nearest.
    EXPECT_EQ(during.X87 & 0x1F3F, 0x133F);
#ifdef _WIN64
    // On 64-bit builds only, MXCSR is checked with the six flag bits ignored: all exceptions
    // masked, round to nearest.
    EXPECT_EQ(during.Mxcsr & 0xFFC0, 0x1F80u);
#endif
    EXPECT_EQ(after.X87 & 0x1F3F, Before.X87 & 0x1F3F);
    // Before.Mxcsr has no flag set, so masking the flags with 0xFFC0 compares just the control
    // bits, which must be back to Before.
    EXPECT_EQ(after.Mxcsr & 0xFFC0, Before.Mxcsr);
}

namespace {
std::string EndingName(const ::testing::TestParamInfo<Ending>& info)
{
    static const char* const names[] = {"Normal", "Cancel", "Error", "Fault"};
    // Indexed by the enum's value, so the names must stay in Ending's order.
    return names[int(info.param)];
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Endings, HostFpuTest,
                         ::testing::Values(Ending::Normal, Ending::Cancel, Ending::Error, Ending::Fault), EndingName);

// The self-contained pass-through filter, inverting, on widths around the 16-pixel blocks of the copy.
TEST(PassthruPlugin, InvertsImagesOfAnyWidthInBands)
{
    const auto info = ReadPluginInfo("passthru.8bf");
    ASSERT_NE(info, nullptr);
    SetEnvironmentVariableA("ORV_PASSTHRU_INVERT", "1");
    // Each of the two row settings is tried with each of the five widths, each time on a fresh
    // host and 5-row image.
    for (int rows : {0, 2}) {
        SetEnvironmentVariableA("ORV_PASSTHRU_ROWS", std::to_string(rows).c_str());
        for (int width : {1, 15, 16, 17, 37}) {
            TPSFilterHost host;
            TBitmap32 image(width, 5);
            FillPattern(image);
            host.Bitmap = &image;
            // SourceBitmap holds the pre-run copy of the image.
            host.SourceBitmap->Assign(image);
            ASSERT_TRUE(host.LoadPlugin(info.get()));
            EXPECT_TRUE(host.Execute());
            host.UnloadPlugin();
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(image.Pixel(x, y), Inverted(PatternPixel(x, y))) << width << ": " << x << "," << y;
        }
    }
    // Clearing both variables keeps later tests from inheriting them.
    SetEnvironmentVariableA("ORV_PASSTHRU_INVERT", nullptr);
    SetEnvironmentVariableA("ORV_PASSTHRU_ROWS", nullptr);
}
