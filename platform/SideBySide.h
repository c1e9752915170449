#pragma once

#include <exception>
#include <system_error>
#include <thread>

// Runs first on this thread and second on a thread of its own, and returns
// once both are done. Without a second thread to be had, it runs them one
// after the other here. An exception of either is thrown here once both are
// done (first's when both throw).
template <typename First, typename Second> void RunSideBySide(const First& first, const Second& second)
{
    std::exception_ptr secondFailure;
    std::thread helper;
    try {
        helper = std::thread([&second, &secondFailure] {
            try {
                second();
            } catch (...) {
                secondFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    try {
        first();
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (secondFailure)
        std::rethrow_exception(secondFailure);
}
