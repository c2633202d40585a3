// The fixture every test of our class-library layer starts from: a known application title, no main
// form and no exception handler, and no message left over from the test before.
#pragma once

#include "VclTestSupport.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace vcl_layer {

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->SetTitle("Layer Test");
        Application->SetMainForm(nullptr);
        Application->OnException = nullptr;
        DrainMessages();
    }
    void TearDown() override
    {
        Application->SetMainForm(nullptr);
        DrainMessages();
    }
};

}  // namespace vcl_layer
