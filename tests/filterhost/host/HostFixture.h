// Shared fixture: a filter host with the scripted test filter loaded and a target image.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PSFilterHost.h"
#include "ScriptedPlugin.h"

// Folder of the test plug-ins, with a trailing backslash.
std::string TestPluginDir();

// Reads the plug-in records of one test plug-in file through the plug-in list.
std::unique_ptr<TPSPluginInfo> ReadPluginInfo(const std::string& fileName);

// A pixel with distinct red, green, blue and alpha for (x, y).
TColor32 PatternPixel(int x, int y);
void FillPattern(TBitmap32& bitmap);

// red, green, blue of a pixel as the planes 0, 1, 2 deliver them.
uint8_t PlaneByte(TColor32 pixel, int plane);

using TSelectorHandler = std::function<int16_t(int16_t Selector, psapi::FilterRecord& Record, intptr_t* Data)>;

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Target image of W x H with the pattern; the pre-run copy is made from it.
    void MakeImage(int width, int height);
    // Loads the scripted filter (or another build of it, a plug-in of its own) and installs the handler.
    void LoadScripted(const std::string& FileName = "scripted.8bf");
    // Makes the filter fault in its own code at Selector.
    void SetFault(int selector, TPluginFault fault);
    bool Run(bool lastFilter = false);
    // Runs the filter with Start called at the start selector; the filter asks for nothing more.
    bool RunAtStart(const std::function<void(psapi::FilterRecord& Record)>& Start);

    // Selectors seen by the filter, in order.
    std::vector<int16_t> Selectors;
    TSelectorHandler Handler;
    std::unique_ptr<TPSFilterHost> Host;
    TBitmap32 Image;
    std::unique_ptr<TPSPluginInfo> Info;

private:
    static int16_t Dispatch(void* context, int16_t selector, void* block, intptr_t* data);
    TPluginScript Script{};
};

// Handler of a filter that inverts the image in bands of Rows rows (input and output in step).
TSelectorHandler BandInverter(int rows);
