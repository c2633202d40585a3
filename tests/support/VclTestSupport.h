// Helpers shared by the tests that drive real windows of our VCL layer.
#pragma once

// Handles every queued message of this thread, then lets the application's loop run again.
void DrainMessages();
