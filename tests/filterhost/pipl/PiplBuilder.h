// Builds "PIPL" resource bytes for the reader tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using TByteVector = std::vector<std::uint8_t>;

inline void AppendLE32(TByteVector& Out, std::uint32_t Value)
{
    for (int I = 0; I < 4; ++I)
        Out.push_back(std::uint8_t(Value >> (8 * I)));
}

inline TByteVector Bytes(const std::string& Text)
{
    return TByteVector(Text.begin(), Text.end());
}

// A length-prefixed string property value.
inline TByteVector Pascal(const std::string& Text)
{
    TByteVector Out{std::uint8_t(Text.size())};
    Out.insert(Out.end(), Text.begin(), Text.end());
    return Out;
}

// A NUL-terminated string property value.
inline TByteVector CString(const std::string& Text)
{
    TByteVector Out = Bytes(Text);
    Out.push_back(0);
    return Out;
}

// A four-character code as it lies in the file: characters reversed.
inline TByteVector Code(const char (&Text)[5])
{
    return {std::uint8_t(Text[3]), std::uint8_t(Text[2]), std::uint8_t(Text[1]), std::uint8_t(Text[0])};
}

class TPiplBuilder {
public:
    // One property; Length overrides the stored length (the data written stays Data).
    TPiplBuilder& Prop(const char (&Key)[5], const TByteVector& Data, std::optional<std::int32_t> Length = std::nullopt)
    {
        const TByteVector K = Code(Key);
        FBody.insert(FBody.end(), {'M', 'I', 'B', '8'});
        FBody.insert(FBody.end(), K.begin(), K.end());
        AppendLE32(FBody, 0);
        AppendLE32(FBody, std::uint32_t(Length.value_or(std::int32_t(Data.size()))));
        FBody.insert(FBody.end(), Data.begin(), Data.end());
        while (FBody.size() % 4 != 0)
            FBody.push_back(0);  // data padded to a multiple of four
        ++FCount;
        return *this;
    }
    // Raw bytes at the end of the list.
    TPiplBuilder& Raw(const TByteVector& Data)
    {
        FBody.insert(FBody.end(), Data.begin(), Data.end());
        return *this;
    }
    // The whole resource, with the count of properties written or Count.
    [[nodiscard]] TByteVector Resource(std::optional<std::int32_t> Count = std::nullopt) const
    {
        TByteVector Out{1, 0};
        AppendLE32(Out, 0);
        AppendLE32(Out, std::uint32_t(Count.value_or(FCount)));
        Out.insert(Out.end(), FBody.begin(), FBody.end());
        return Out;
    }

private:
    TByteVector FBody;
    std::int32_t FCount = 0;
};
