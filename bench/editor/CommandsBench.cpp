// The editor's commands on an 8000 x 6000 image in a real image window of the real main window:
// rotate right, both flips, resize to half, undo, redo and a run of the pass-through test filter.
// Each is timed from the handler's call until the window has repainted, and set against copying
// the image's bytes into a newly allocated block (page faults included), the cost of one undo
// snapshot, measured in the same run. Each figure is the best of a few runs.
//
//   editor_commands_bench.exe [repeats [folder holding passthru.8bf]]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "BenchTiming.h"
#include "ChildUnit.h"
#include "MainUnit.h"
#include "ProgressUnit.h"
#include "VclTestSupport.h"

namespace {

constexpr int Width = 8000;
constexpr int Height = 6000;
constexpr double Goal = 3.0;

// The cost of one snapshot: a new block, filled from the image, then given back.
void CopyIntoNewBlock(const TBitmap32& Image)
{
    const size_t count = static_cast<size_t>(Image.Width()) * static_cast<size_t>(Image.Height());
    std::unique_ptr<TColor32[]> block(new TColor32[count]);
    std::memcpy(block.get(), Image.Bits(), count * sizeof(TColor32));
    // Keeps the copy from being dropped as unused.
    if (block[count / 2] == 0x12345678u && block[0] == 0x9ABCDEF0u)
        std::puts("");
}

// Runs a command as the user's click would, then lets the window repaint.
void RunAndRepaint(const std::function<void()>& Command)
{
    Command();
    DrainMessages();
}

// A command with the untimed steps around it that bring the window back to where it started.
struct TCommand {
    const char* Name;
    std::function<void()> Run;
    std::function<void()> Before;
    std::function<void()> After;
    int Step = 1;  // the move of the history's position that shows the command ran
};

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string pluginFolder = argc > 2 ? argv[2] : TestPluginFolder();

    Application->SetTitle("Commands bench");
    auto* form = new TMainForm(nullptr);
    Application->SetMainForm(form);
    ProgressForm = new TProgressForm(nullptr);
    form->Show();
    form->BuildFilterMenus({pluginFolder}, false);
    TMenuItem* passthru = form->AdvPopupMenuFilters->Items()->Find("Passthru");
    if (!passthru) {
        std::fprintf(stderr, "no Passthru filter in %s\n", pluginFolder.c_str());
        return 1;
    }
    DrainMessages();

    auto* child = new TChildForm(form);
    {
        TBitmap32& image = child->ImgView->Bitmap();
        image.SetSize(Width, Height);
        std::mt19937 rng(1);
        for (size_t i = 0; i < static_cast<size_t>(Width) * Height; ++i)
            image.Bits()[i] = rng();
    }
    child->SetBounds(0, 0, 800, 600);
    child->SetCaption("photo.jpg");
    child->SetUndoBase();
    child->ImgView->Changed();
    DrainMessages();

    const TBitmap32& image = child->ImgView->Bitmap();
    const auto rotate = [&] { form->ClickRotateRight90(nullptr); };
    const auto undo = [&] { form->ClickUndo(nullptr); };
    const auto redo = [&] { form->ClickRedo(nullptr); };
    // A history that holds the image shown alone: every command below is a first change.
    const auto reset = [&] {
        child->ClearUndo();
        child->SetUndoBase();
    };
    const auto back = [&] {
        undo();
        reset();
    };
    const auto none = [] {};
    // Undo and redo step between the opened image and the rotated one.
    const std::vector<TCommand> commands = {
        {"rotate right", rotate, none, back},
        {"undo", undo, rotate, reset, -1},
        {"redo", redo,
         [&] {
             rotate();
             undo();
         },
         back},
        {"flip left to right", [&] { form->ClickFlipLeftRight(nullptr); }, none, back},
        {"flip upside down", [&] { form->ClickFlipUpsideDown(nullptr); }, none, back},
        {"resize to half", [&] { form->ResizeImage(Width / 2, Height / 2); }, none, back},
        {"passthru filter", [&] { passthru->Click(); }, none, back},
    };

    std::printf("image %d x %d (%.0f MB), best of %d\n", Width, Height, Width * double(Height) * 4 / 1e6, repeats);
    for (const TCommand& command : commands) {
        double best = 1e30;
        double copy = 1e30;
        for (int i = 0; i < repeats; ++i) {
            copy = std::min(copy, Seconds([&] { CopyIntoNewBlock(image); }));
            RunAndRepaint(command.Before);
            const int pos = child->History().Pos();
            best = std::min(best, Seconds([&] { RunAndRepaint(command.Run); }));
            if (child->History().Pos() != pos + command.Step) {
                std::fprintf(stderr, "%s did not run\n", command.Name);
                return 1;
            }
            RunAndRepaint(command.After);
        }
        std::printf("%-18s %8.1f ms, copy into a new block %6.1f ms, %5.2f x the copy (goal at most %.0f x)\n",
                    command.Name, best * 1e3, copy * 1e3, best / copy, Goal);
    }

    delete ProgressForm;
    ProgressForm = nullptr;
    delete form;
    Application->SetMainForm(nullptr);
    DrainMessages();
    return 0;
}
