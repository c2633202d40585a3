// The parameters handle and the data cell over sequences of completed, cancelled, failed and Last
// Filter runs of two plug-ins, one of which replaces its parameters during a run: every block is freed
// once, none is lost, and a plug-in is never handed a block of the other's.
#include "HostFixture.h"

#include <map>
#include <set>
#include <utility>

using namespace psapi;

namespace {
constexpr int16_t P = filterSelectorParameters, R = filterSelectorPrepare, S = filterSelectorStart;

enum class Ending { Done, Cancel, Error, Fault };

// The scripted filter and a second build of it, each a plug-in of its own.
enum Plugin : uint32_t { X, Y };
const char* const PluginFiles[] = {"scripted.8bf", "scripted_other.8bf"};

struct Step {
    bool LastFilter;
    bool Replace;  // the plug-in allocates new parameters in the prepare selector and disposes of the old
    Ending End;    // what the start selector does
    Plugin Runs = X;
    bool FindsData = false;  // the plug-in must find the data cell it filled in an earlier run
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
    uint32_t Owner;  // the plug-in that allocated the block
};

HGLOBAL AsGlobal(Handle h)
{
    return static_cast<HGLOBAL>(static_cast<void*>(h));
}

// The blocks the plug-ins allocated, each marked with its serial and owner, and those they disposed of.
class Ledger {
public:
    Handle Allocate(const HandleProcs& procs, Plugin owner)
    {
        Handle h = procs.newProc(sizeof(Tag));
        const Tag tag{Magic, FNext++, owner};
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

    // The serial of the live block of a plug-in's behind h; -1 when h is no such block.
    int SerialOf(Handle h) const
    {
        const Tag tag = TagOf(h);
        return tag.Magic == Magic ? int(tag.Serial) : -1;
    }
    // The plug-in whose live block h is; -1 when h is no such block.
    int OwnerOf(Handle h) const
    {
        const Tag tag = TagOf(h);
        return tag.Magic == Magic ? int(tag.Owner) : -1;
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
    Tag TagOf(Handle h) const
    {
        if (!h || GlobalFlags(AsGlobal(h)) == GMEM_INVALID_HANDLE || GlobalSize(AsGlobal(h)) < sizeof(Tag))
            return {};
        Tag tag{};
        std::memcpy(&tag, GlobalLock(AsGlobal(h)), sizeof tag);
        GlobalUnlock(AsGlobal(h));
        const auto it = FBlocks.find(tag.Serial);
        if (tag.Magic != Magic || it == FBlocks.end() || it->second != h || FDisposed.count(tag.Serial))
            return {};
        return tag;
    }

    std::map<uint32_t, Handle> FBlocks;
    std::set<uint32_t> FDisposed;
    uint32_t FNext = 1;
};

class HostParametersTest : public HostTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(HostParametersTest, EveryBlockIsFreedOnceAndNoneIsLostOrHandedToAnother)
{
    Ledger ledger;
    const Step* step = nullptr;
    bool firstCall = false;
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t* data) -> int16_t {
        const Handle cell = reinterpret_cast<Handle>(*data);
        for (const Handle h : {rec.parameters, cell}) {
            if (h) {
                EXPECT_EQ(ledger.OwnerOf(h), int(step->Runs))
                    << "selector " << sel << " got a block that is gone or not its own";
            }
        }
        if (std::exchange(firstCall, false) && step->FindsData) {
            EXPECT_NE(cell, nullptr) << "the data cell is gone at selector " << sel;
        }
        if ((sel == P || sel == R) && !cell)
            *data = reinterpret_cast<intptr_t>(ledger.Allocate(*rec.handleProcs, step->Runs));
        if (sel == P)
            rec.parameters = ledger.Allocate(*rec.handleProcs, step->Runs);
        if (sel == R && step->Replace) {
            const Handle old = rec.parameters;
            rec.parameters = ledger.Allocate(*rec.handleProcs, step->Runs);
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
        firstCall = true;
        LoadScripted(PluginFiles[s.Runs]);
        SetFault(S, s.End == Ending::Fault ? pfWriteNull : pfNone);
        try {
            Run(s.LastFilter);
        } catch (const Exception&) {
            EXPECT_TRUE(s.End == Ending::Error || s.End == Ending::Fault) << "step " << index;
        }
        // What the host keeps is live, and every live block is one the host keeps.
        const Handle kept = Host->GetLastParameters();
        const Handle inRecord = Host->GetFilterRecord().parameters;
        const Handle cell = reinterpret_cast<Handle>(Host->GetPluginData());
        std::set<Handle> held;
        for (const Handle h : {kept, inRecord, cell}) {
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

constexpr bool Normal = false, Last = true, Keep = false, Replace = true, FindsData = true;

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
                      {Last, Replace, Ending::Cancel}}},
        // Last Filter still names the plug-in that ran well when another fails after filling its cell.
        SequenceCase{"FailedRunOfAnotherThenLastFilter",
                     {{Normal, Keep, Ending::Done, X},
                      {Normal, Keep, Ending::Error, Y},
                      {Last, Keep, Ending::Done, X},
                      {Last, Keep, Ending::Done, X, FindsData}}},
        SequenceCase{"FaultOfAnotherThenLastFilter",
                     {{Normal, Replace, Ending::Done, Y},
                      {Normal, Replace, Ending::Fault, X},
                      {Last, Replace, Ending::Done, Y}}},
        SequenceCase{"FailedLastFilterKeepsTheCellOfThePluginRunAgain",
                     {{Normal, Keep, Ending::Done, X},
                      {Last, Keep, Ending::Error, X, FindsData},
                      {Last, Keep, Ending::Fault, X, FindsData},
                      {Last, Keep, Ending::Done, X, FindsData},
                      {Normal, Keep, Ending::Done, Y}}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
