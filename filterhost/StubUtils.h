// Callback entries bound to an object instance.
//
// Code outside the program (the system's resource enumeration, filter plug-ins) calls back through
// a plain procedure address and passes no context of ours. A TStub<Callback> hands out such an
// address: one of a fixed set of entry procedures generated for the callback type, each tied to a
// slot of a table that holds the bound instance and target. No memory is ever made executable.
//
//   using TProgressProc = void (__cdecl*)(int32_t Done, int32_t Total);
//   static void ProgressProc(THost* Self, int32_t Done, int32_t Total);
//   TStub<TProgressProc> Stub = MakeStub<TProgressProc>(this, &ProgressProc);
//   TStub<TProgressProc> Stub2 = MakeStub<TProgressProc, &THost::OnProgress>(this);  // a method
//   record.progressProc = Stub.Address();
//
// Callback is a pointer-to-function type; its calling convention (__cdecl or __stdcall on 32-bit
// x86, the single convention on x64) is the one the entry procedure is compiled with. The target is
// an ordinary C++ function taking the instance first, then the callback's parameters; its result
// goes back to the caller unchanged.
//
// Each callback type has StubSlotCount entries. Taking one more than that raises EStubError; an
// entry is never silently rebound while its owner holds it. Destroying (or Release-ing) the owner
// frees the entry: a caller that still calls the old address afterwards stops the process at once
// rather than reaching a destroyed object. Entries are handed out round-robin, so a freed address
// is reused as late as possible.
//
// Binding and releasing are thread-safe. Calling an entry while its owner releases it is not.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <type_traits>
#include <utility>

#include "sysutils/SysUtils.h"

class EStubError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr std::size_t StubSlotCount = 64;

namespace StubDetail {

// Which slots of one callback type are taken. One pool per callback type.
class TSlotPool {
public:
    // Index of a free slot, now taken; raises EStubError when every slot is taken.
    [[nodiscard]] std::size_t Acquire();
    void Release(std::size_t Index) noexcept;
    [[nodiscard]] std::size_t InUse() const noexcept;
    [[nodiscard]] std::mutex& Lock() const noexcept { return FLock; }

private:
    mutable std::mutex FLock;
    std::array<bool, StubSlotCount> FUsed{};
    std::size_t FNext = 0;
    std::size_t FInUse = 0;
};

// Called by an entry whose owner is gone: reports and ends the process.
[[noreturn]] void ReleasedEntryCalled() noexcept;

using TErasedTarget = void (*)();

template <class R, class... A>
struct TSlot {
    void* Instance = nullptr;
    R (*Invoke)(void* Instance, TErasedTarget Target, A... Args) = nullptr;  // null: free
    TErasedTarget Target = nullptr;
};

template <class Callback>
struct TCallbackTraits {
    static_assert(sizeof(Callback) == 0, "TStub needs a pointer-to-function callback type, e.g. void (__cdecl*)(int)");
};

// One specialisation per calling convention. On x64 the conventions are one and the same type,
// so only one specialisation exists there.
#define ORV_STUB_TRAITS(CONV)                                                                       \
    template <class R, class... A>                                                                  \
    struct TCallbackTraits<R(CONV*)(A...)> {                                                        \
        using Callback = R(CONV*)(A...);                                                            \
        using Result = R;                                                                           \
        using Slot = TSlot<R, A...>;                                                                \
        template <class T>                                                                          \
        using Target = R (*)(T*, A...);                                                             \
                                                                                                    \
        static inline std::array<Slot, StubSlotCount> Slots{};                                      \
        static inline TSlotPool Pool;                                                               \
                                                                                                    \
        template <std::size_t I>                                                                    \
        static R CONV Entry(A... Args)                                                              \
        {                                                                                           \
            const Slot& S = Slots[I];                                                               \
            if (S.Invoke == nullptr)                                                                \
                ReleasedEntryCalled();                                                              \
            return S.Invoke(S.Instance, S.Target, Args...);                                         \
        }                                                                                           \
        template <std::size_t... I>                                                                 \
        static constexpr std::array<Callback, StubSlotCount> MakeEntries(std::index_sequence<I...>) \
        {                                                                                           \
            return {&Entry<I>...};                                                                  \
        }                                                                                           \
        static constexpr std::array<Callback, StubSlotCount> Entries = MakeEntries(                 \
            std::make_index_sequence<StubSlotCount>{});                                             \
                                                                                                    \
        template <class T>                                                                          \
        static R InvokeFunction(void* Instance, TErasedTarget Fn, A... Args)                        \
        {                                                                                           \
            return reinterpret_cast<Target<T>>(Fn)(static_cast<T*>(Instance), Args...);             \
        }                                                                                           \
        template <class T, auto Method>                                                             \
        static R InvokeMethod(void* Instance, TErasedTarget, A... Args)                             \
        {                                                                                           \
            return (static_cast<T*>(Instance)->*Method)(Args...);                                   \
        }                                                                                           \
    };

#if defined(__i386__) || defined(_M_IX86)
ORV_STUB_TRAITS(__attribute__((cdecl)))
ORV_STUB_TRAITS(__attribute__((stdcall)))
#else
ORV_STUB_TRAITS()
#endif
#undef ORV_STUB_TRAITS

}  // namespace StubDetail

// Owner of one callback entry. Move-only; an empty stub has a null Address().
template <class Callback>
class TStub {
    using Traits = StubDetail::TCallbackTraits<Callback>;

public:
    template <class T>
    using TargetFor = typename Traits::template Target<T>;

    TStub() noexcept = default;

    // Binds Instance to an ordinary function that takes the instance first.
    template <class T>
    TStub(T* Instance, std::type_identity_t<TargetFor<T>> Target)
        : FIndex(
              Take(Instance, &Traits::template InvokeFunction<T>, reinterpret_cast<StubDetail::TErasedTarget>(Target)))
    {
    }

    // Binds Instance to one of its methods with the callback's parameters.
    template <auto Method, class T>
    [[nodiscard]] static TStub Bind(T* Instance)
    {
        TStub Stub;
        Stub.FIndex = Take(Instance, &Traits::template InvokeMethod<T, Method>, nullptr);
        return Stub;
    }

    TStub(TStub&& Other) noexcept : FIndex(std::exchange(Other.FIndex, None)) {}
    TStub& operator=(TStub&& Other) noexcept
    {
        if (this != &Other) {
            Release();
            FIndex = std::exchange(Other.FIndex, None);
        }
        return *this;
    }
    TStub(const TStub&) = delete;
    TStub& operator=(const TStub&) = delete;
    ~TStub() { Release(); }

    // The plain procedure address; null when the stub is empty.
    [[nodiscard]] Callback Address() const noexcept { return FIndex == None ? nullptr : Traits::Entries[FIndex]; }
    [[nodiscard]] explicit operator bool() const noexcept { return FIndex != None; }

    // Frees the entry; the stub becomes empty.
    void Release() noexcept
    {
        if (FIndex == None)
            return;
        {
            std::lock_guard<std::mutex> Guard(Traits::Pool.Lock());
            Traits::Slots[FIndex] = {};
        }
        Traits::Pool.Release(FIndex);
        FIndex = None;
    }

    // Entries of this callback type currently bound (all owners).
    [[nodiscard]] static std::size_t EntriesInUse() noexcept { return Traits::Pool.InUse(); }

private:
    static constexpr std::size_t None = static_cast<std::size_t>(-1);

    template <class Invoker>
    static std::size_t Take(void* Instance, Invoker Invoke, StubDetail::TErasedTarget Target)
    {
        const std::size_t Index = Traits::Pool.Acquire();
        std::lock_guard<std::mutex> Guard(Traits::Pool.Lock());
        Traits::Slots[Index] = {Instance, Invoke, Target};
        return Index;
    }

    std::size_t FIndex = None;
};

// A new entry bound to Instance and Target (a function taking the instance first).
template <class Callback, class T>
[[nodiscard]] TStub<Callback> MakeStub(T* Instance,
                                       std::type_identity_t<typename TStub<Callback>::template TargetFor<T>> Target)
{
    return TStub<Callback>(Instance, Target);
}

// A new entry bound to Instance and its method Method.
template <class Callback, auto Method, class T>
[[nodiscard]] TStub<Callback> MakeStub(T* Instance)
{
    return TStub<Callback>::template Bind<Method>(Instance);
}
