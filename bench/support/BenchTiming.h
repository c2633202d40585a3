// Wall-clock timing shared by the benchmark programs: one call of a piece of work, the best of a
// few calls, and two pieces of work measured alternately.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

// Seconds that one call of Work takes.
inline double Seconds(const std::function<void()>& Work)
{
    const auto t0 = std::chrono::steady_clock::now();
    Work();
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    return d.count();
}

// The shortest of Repeats calls of Work.
inline double BestSeconds(int Repeats, const std::function<void()>& Work)
{
    double best = 1e30;
    for (int i = 0; i < Repeats; ++i)
        best = std::min(best, Seconds(Work));
    return best;
}

// Best times of A and B, measured alternately so that a change in the machine's load meets both.
inline std::pair<double, double> BestOfEach(int Repeats, const std::function<void()>& A, const std::function<void()>& B)
{
    std::pair<double, double> best{1e30, 1e30};
    for (int i = 0; i < Repeats; ++i) {
        best.first = std::min(best.first, Seconds(A));
        best.second = std::min(best.second, Seconds(B));
    }
    return best;
}
