#pragma once

#include <functional>
#include <mutex>
#include <utility>

// A process-wide replacement for opening a device, installed by tests and the in-process
// simulator; while none is installed the device itself is opened.
template <typename... Args> class OpenSeam
{
public:
    using Factory = std::function<int(Args...)>;

    void Set(Factory replacement)
    {
        std::lock_guard<std::mutex> lock(mutex);
        factory = std::move(replacement);
    }

    // What the installed factory opens for `args`, or else what `device` opens.
    template <typename Device> int Open(const Device& device, Args... args)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (factory)
                return factory(args...);
        }
        return device(args...);
    }

private:
    std::mutex mutex;
    Factory factory;
};
