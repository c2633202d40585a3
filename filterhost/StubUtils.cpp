/*
 * Tracks which of the fixed callback slots of one type are taken, under a mutex, and ends the
 * process when an entry that has been released is called again.
 */
#include "StubUtils.h"

#include <cstdio>
#include <cstdlib>

namespace StubDetail {

std::size_t TSlotPool::Acquire()
{
    std::lock_guard<std::mutex> Guard(FLock);
    for (std::size_t Step = 0; Step < StubSlotCount; ++Step) {
        // The search starts after the slot handed out last. For example, with FNext 62, slots 62
        // and 63 taken and slot 0 free, it returns 0 and sets FNext to 1.
        const std::size_t Index = (FNext + Step) % StubSlotCount;
        if (!FUsed[Index]) {
            FUsed[Index] = true;
            FNext = (Index + 1) % StubSlotCount;
            ++FInUse;
            return Index;
        }
    }
    throw EStubError(Format("No free callback entry (all %u in use)", static_cast<unsigned>(StubSlotCount)));
}

void TSlotPool::Release(std::size_t Index) noexcept
{
    std::lock_guard<std::mutex> Guard(FLock);
    // An index that is out of range or already free is ignored, so releasing twice does not lower
    // FInUse a second time.
    if (Index < StubSlotCount && FUsed[Index]) {
        FUsed[Index] = false;
        --FInUse;
    }
}

std::size_t TSlotPool::InUse() const noexcept
{
    std::lock_guard<std::mutex> Guard(FLock);
    return FInUse;
}

void ReleasedEntryCalled() noexcept
{
    std::fputs("A released callback entry was called\n", stderr);
    // abort does not flush streams, so the message is flushed before the process stops.
    std::fflush(stderr);
    std::abort();
}

}  // namespace StubDetail
