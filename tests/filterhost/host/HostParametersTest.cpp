// The parameters handle over sequences of completed, cancelled, failed and Last Filter runs, with a
// plug-in that replaces its parameters during a run: every block is freed once, none is lost.
#include "HostFixture.h"

#include <map>
#include <set>

using namespace psapi;

namespace {
constexpr int16_t P = filterSelectorParameters, R = filterSelectorPrepare, S = filterSelectorStart;

enum class Ending { Done, Cancel, Error, Fault };

struct Step {
    bool LastFilter;
    bool Replace;  // the plug-in allocates new parameters in the prepare selector and disposes of the old
    Ending End;    // what the start selector does
};

struct SequenceCase {
    const char* Name;
    std::vector<Step> Steps;
    friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.Name; }
};

constexpr uint32_t Magic = 0x50415241;  // "PARA"

struct Tag {
    uint32_t Magic;
    uint32_t Serial;
};

HGLOBAL AsGlobal(Handle h)
{
    return static_cast<HGLOBAL>(static_cast<void*>(h));
}

// The blocks the plug-in allocated, each marked with its serial, and those it disposed of itself.
class Ledger {
public:
    Handle Allocate(const HandleProcs& procs)
    {
        Handle h = procs.newProc(sizeof(Tag));
        const Tag tag{Magic, FNext++};
        std::memcpy(procs.lockProc(h, kFalse), &tag, sizeof tag);
        procs.unlockProc(h);
        FBlocks[tag.Serial] = h;
        return h;
    }

    void Dispose(const HandleProcs& procs, Handle h)
    {
        const int serial = SerialOf(h);
        ASSERT_GE(serial, 0) << "the plug-in was handed a block that is gone";
        FDisposed.insert(uint32_t(serial));
        procs.disposeProc(h);
    }

    // The serial of the live block of the plug-in's behind h; -1 when h is no such block.
    int SerialOf(Handle h) const
    {
        if (!h || GlobalFlags(AsGlobal(h)) == GMEM_INVALID_HANDLE || GlobalSize(AsGlobal(h)) < sizeof(Tag))
            return -1;
        Tag tag{};
        std::memcpy(&tag, GlobalLock(AsGlobal(h)), sizeof tag);
        GlobalUnlock(AsGlobal(h));
        const auto it = FBlocks.find(tag.Serial);
        if (tag.Magic != Magic || it == FBlocks.end() || it->second != h || FDisposed.count(tag.Serial))
            return -1;
        return int(tag.Serial);
    }

    // Blocks still allocated that the plug-in did not dispose of.
    std::set<Handle> Live() const
    {
        std::set<Handle> live;
        for (const auto& [serial, h] : FBlocks)
            if (SerialOf(h) == int(serial))
                live.insert(h);
        return live;
    }

private:
    std::map<uint32_t, Handle> FBlocks;
    std::set<uint32_t> FDisposed;
    uint32_t FNext = 1;
};

class HostParametersTest : public HostTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(HostParametersTest, EveryBlockIsFreedOnceAndNoneIsLost)
{
    LoadScripted();
    Ledger ledger;
    const Step* step = nullptr;
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (rec.parameters) {
            EXPECT_GE(ledger.SerialOf(rec.parameters), 0) << "selector " << sel << " got a block that is gone";
        }
        if (sel == P)
            rec.parameters = ledger.Allocate(*rec.handleProcs);
        if (sel == R && step->Replace) {
            const Handle old = rec.parameters;
            rec.parameters = ledger.Allocate(*rec.handleProcs);
            if (old)
                ledger.Dispose(*rec.handleProcs, old);
        }
        if (sel == S && step->End == Ending::Cancel)
            return userCanceledErr;
        if (sel == S && step->End == Ending::Error)
            return paramErr;
        return 0;
    };
    int index = 0;
    for (const Step& s : GetParam().Steps) {
        step = &s;
        SetFault(S, s.End == Ending::Fault ? pfWriteNull : pfNone);
        try {
            Run(s.LastFilter);
        } catch (const Exception&) {
            EXPECT_TRUE(s.End == Ending::Error || s.End == Ending::Fault) << "step " << index;
        }
        // What the host keeps is live, and every live block is one the host keeps.
        const Handle kept = Host->GetLastParameters();
        const Handle inRecord = Host->GetFilterRecord().parameters;
        std::set<Handle> held;
        for (const Handle h : {kept, inRecord}) {
            if (h) {
                EXPECT_GE(ledger.SerialOf(h), 0) << "step " << index << " keeps a block that is gone";
                held.insert(h);
            }
        }
        EXPECT_EQ(ledger.Live(), held) << "step " << index;
        ++index;
    }
    SetFault(-1, pfNone);
    Host->UnloadPlugin();
    Host.reset();
    EXPECT_TRUE(ledger.Live().empty());
}

constexpr bool Normal = false, Last = true, Keep = false, Replace = true;

INSTANTIATE_TEST_SUITE_P(
    Sequences, HostParametersTest,
    ::testing::Values(
        SequenceCase{"FailedRunThenNewRun", {{Normal, Keep, Ending::Error}, {Normal, Keep, Ending::Done}}},
        SequenceCase{"FailedRunThenLastFilter",
                     {{Normal, Keep, Ending::Done}, {Normal, Keep, Ending::Error}, {Last, Keep, Ending::Done}}},
        SequenceCase{"FailedLastFilterReplacingThenNewRun",
                     {{Normal, Keep, Ending::Done}, {Last, Replace, Ending::Error}, {Normal, Keep, Ending::Done}}},
        SequenceCase{"FailedLastFilterReplacingThenLastFilter",
                     {{Normal, Keep, Ending::Done}, {Last, Replace, Ending::Error}, {Last, Keep, Ending::Done}}},
        SequenceCase{"FaultAfterReplacing",
                     {{Normal, Replace, Ending::Done},
                      {Last, Replace, Ending::Fault},
                      {Last, Replace, Ending::Done},
                      {Normal, Replace, Ending::Fault},
                      {Last, Keep, Ending::Done}}},
        SequenceCase{"CancelledLastFilterReplacing",
                     {{Normal, Keep, Ending::Cancel},
                      {Last, Replace, Ending::Cancel},
                      {Last, Keep, Ending::Done},
                      {Normal, Keep, Ending::Done}}},
        SequenceCase{"FailedLastFilterKeeping",
                     {{Normal, Keep, Ending::Done},
                      {Last, Keep, Ending::Error},
                      {Last, Replace, Ending::Done},
                      {Last, Keep, Ending::Error},
                      {Normal, Replace, Ending::Error},
                      {Last, Replace, Ending::Cancel}}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
